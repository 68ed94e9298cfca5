// The application object: the main window, the document manager, the profile, messages
// posted to the application, the pre-translation of keys and clicks, and idle processing.
//
// Idle processing: when the event loop has nothing left to do, OnIdle runs with counts 0, 1,
// 2, ... for as long as it answers TRUE and no event arrives; input or a posted message
// starts it again at 0. Count 0 updates the main frame's toolbar commands and its delayed
// title.
#pragma once

#include "platform/framework/CmdTarget.h"

#include <QString>
#include <memory>
#include <optional>

class CDocManager;
class CDocTemplate;
class CDocument;
class CWnd;
class QByteArray;
class QObject;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // One application object at a time; it needs the Qt application to exist.
    explicit CWinApp(const QString& appName = QString());
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The application object, null when there is none.
    static CWinApp* Instance();

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the event loop until the program quits; answers ExitInstance.
    virtual int Run();

    // Offers keys and clicks to their window and its parents (WalkPreTranslateTree).
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Count 0 updates the main frame's command UI and title and answers TRUE; later counts
    // answer FALSE.
    virtual BOOL OnIdle(LONG lCount);
    // Lets a document forward its events to the framework (CDocument::OnDocumentEvent).
    virtual BOOL AllowsDocumentEvents() const;

    // Queues a message for the application's map (ON_THREAD_MESSAGE); any thread may call.
    // FALSE when there is no application.
    static BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- Profile (LxProfile) -------------------------------------------------------------------
    // Settings go under "Software\<key>\<application name>".
    void SetRegistryKey(const QString& key);
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    UINT GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry) const;
    BOOL WriteProfileString(const QString& section, const QString& entry, const QString& value);
    BOOL WriteProfileInt(const QString& section, const QString& entry, int value);
    BOOL WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);

    // ---- Documents -------------------------------------------------------------------------------
    // Takes ownership; the document manager is made on first use.
    void AddDocTemplate(CDocTemplate* pTemplate);
    CDocManager* GetDocManager();
    // Replaces the document manager (the application's own, before any template is added).
    void SetDocManager(std::unique_ptr<CDocManager> manager);
    virtual CDocument* OpenDocumentFile(const QString& path, BOOL bAddToMRU = TRUE);
    virtual void AddToRecentFileList(const QString& path);
    // Reads the recent-file list (nMaxMRU entries).
    void LoadStdProfileSettings(int nMaxMRU = 4);
    void OnFileNew();
    void OnFileOpen();
    // Closes the main window as its close button does, which ends the program.
    void OnAppExit();

    CWnd* GetMainWnd() const { return m_pMainWnd; }

    CWnd* m_pMainWnd = nullptr;
    QString m_pszAppName;
    QString m_pszRegistryKey;
    QString m_pszProfileName;

protected:
    BOOL OnOpenRecentFile(UINT nID);

private:
    class Hook;
    friend class Hook;
    void IdleTick();
    void RestartIdle();

    std::unique_ptr<CDocManager> m_pDocManager;
    std::unique_ptr<Hook> m_hook;
    LONG m_lIdleCount = 0;
    bool m_bIdle = true;
    bool m_bInIdle = false;

    DECLARE_MESSAGE_MAP()
};

// The application object, null when there is none.
inline CWinApp* AfxGetApp()
{
    return CWinApp::Instance();
}
