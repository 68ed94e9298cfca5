// The progress window of a long contact import, backup or restore, or of deleting the contacts
// chosen in the grid (template 372, modeless).
// The work runs on the window's thread and calls Pump() as it goes. Once half a second has
// passed, the window shows over the main window, application-modal: no other window takes
// commands or edits until the work ends, and every later pump lets the windows paint. Work
// that ends sooner shows nothing and pumps nothing.
#pragma once

#include "platform/framework/Dialog.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <future>
#include <utility>

class CContactWorkProgress : public CDialog {
    DECLARE_DYNAMIC(CContactWorkProgress)
public:
    static constexpr UINT kTemplate = 372;
    static constexpr int kText = 3490;
    static constexpr int kBar = 3491;
    static constexpr qint64 kShowAfterMs = 500;
    // How long work runs before the window shows (kShowAfterMs unless changed); returns the
    // value it replaces. Tests that watch the window set it short.
    static qint64 SetShowAfterMs(qint64 ms) { return std::exchange(s_showAfterMs, ms); }

    // `textId` is a message with %1 for the file's name (the book's, when deleting); 0 takes
    // the template's own text ("%1 \nNow Importing..."). The object becomes the current one
    // while it lives.
    CContactWorkProgress(UINT textId, const QString& fileName);
    ~CContactWorkProgress() override;
    CContactWorkProgress(const CContactWorkProgress&) = delete;
    CContactWorkProgress& operator=(const CContactWorkProgress&) = delete;

    // The current work has done `done` of `total` (any unit; a total of 0 keeps the bar, which
    // is busy until a first total comes).
    // Cheap when called often: it looks at the clock at most every few milliseconds. Does
    // nothing without current work.
    static void Pump(qint64 done = 0, qint64 total = 0);

    // Runs work that touches nothing of the windows or the database (reading and splitting a
    // file) on a thread of its own while this thread pumps; without current work, here.
    template <class Work>
    static void RunAside(Work&& work)
    {
        if (!s_current) {
            work();
            return;
        }
        std::future<void> done = std::async(std::launch::async, std::forward<Work>(work));
        while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            Pump();
        done.get();
    }

    BOOL OnInitDialog() override;
    // The work cannot stop half way: Cancel, Escape and the close box do nothing.
    void OnCancel() override;

private:
    void Step(qint64 done, qint64 total);
    void ShowWindow();

    UINT m_textId = 0;
    QString m_fileName;
    QElapsedTimer m_clock;
    qint64 m_lastPumpMs = -1;
    int m_position = -1;  // per cent; unknown until the work gives a total
    bool m_shown = false;
    CContactWorkProgress* m_previous = nullptr;

    static inline CContactWorkProgress* s_current = nullptr;
    static inline qint64 s_showAfterMs = kShowAfterMs;
};
