// Keeps one running program per user. The first start takes a lock file in the user's runtime
// folder and listens on a local socket beside it; a later start that cannot take the lock hands
// its command line to the first through that socket and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class LxInstanceGuard {
public:
    enum class Result {
        First,  // this process holds the lock and listens for later starts
        Handed, // a running instance took the command line: end without a window
        Failed  // no runtime folder, or the lock stayed held with nobody answering
    };
    using ActivateHandler = std::function<void(const QStringList& arguments)>;

    LxInstanceGuard();
    ~LxInstanceGuard();
    LxInstanceGuard(const LxInstanceGuard&) = delete;
    LxInstanceGuard& operator=(const LxInstanceGuard&) = delete;

    // Called, in the first instance, with the arguments of each later start.
    void SetActivateHandler(ActivateHandler handler) { m_onActivate = std::move(handler); }

    // How long a later start waits for the running one to answer before it tries the lock
    // again (5 s; tests shorten it), and how often it tries the lock in all.
    void SetAnswerTimeout(int msecs) { m_answerTimeout = msecs; }
    void SetLockAttempts(int attempts) { m_lockAttempts = attempts; }

    Result Acquire(const QStringList& arguments);
    // Tries the lock on a thread of its own, so that a start writes and syncs its lock file
    // while it makes its application; the next Acquire takes that try as its first. A start
    // that ends or waits on the user before it acquires drops the try.
    static void TryLockAhead();
    static void DropLockAhead();
    // Stops listening and gives up the lock (also done on destruction).
    void Release();

    // The user's runtime folder: $XDG_RUNTIME_DIR, else the per-user folder Qt makes with
    // mode 0700. Empty when neither is usable.
    static QString Folder();
    static QString LockPath();
    static QString ServerPath();

private:
    bool Listen();
    bool HandOver(const QStringList& arguments) const;
    void OnConnection();

    ActivateHandler m_onActivate;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    int m_answerTimeout = 5000;
    int m_lockAttempts = 3;
};
