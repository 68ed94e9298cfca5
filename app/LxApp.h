// The application object: start-up and exit, the single running instance, the resource
// library, the profile, printers at start-up, help pages, web links, the opening dialog and
// the application-level commands. Free helpers give every part of the program the main
// frame's panes.
#pragma once

#include "layout/LxDocShell.h"
#include "platform/LxImageList.h"
#include "platform/framework/WinApp.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CCnDoc;
class CDocTemplate;
class CDocument;
class CLxPanel;
class CLxView;
class CLxCommandLineInfo;
class LxInstanceGuard;
class LxResourceLibrary;
class LxResourceSource;
struct CRuntimeClass;

class CLxApp : public CWinApp, public LxDocShell {
    DECLARE_DYNAMIC(CLxApp)
    DECLARE_MESSAGE_MAP()
public:
    // The program's arguments without the program name.
    explicit CLxApp(const QStringList& arguments = QStringList());
    ~CLxApp() override;

    static CLxApp* Instance();

    BOOL InitInstance() override;
    // The Qt translation of the design's pre-translation: a key typed into an edit, a spin
    // box or an editable combo stays there, so that the main accelerators do not act on it;
    // Tab, Escape and Enter in a single-line edit go on as usual.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;
    // Command 11 opens a help page (data: the page name, empty for the contents); other
    // commands go to the framework.
    virtual void WinHelp(const QString& data, UINT command);

    // Opens the label printer and everything printing needs at start-up; FALSE (after
    // message 1310) when no printer opens at all.
    BOOL InitPrinters();
    // Reads the right-to-left keyboard flag and the default of "RTLMode" from the input
    // method's and the system locale's languages.
    void DetectRightToLeft();
    // TRUE when the SQLite library in use is not older than the one the program was built with.
    static BOOL CheckJetVersion();

    // What the layout document asks of the shell: layout styles, the panes, the merge link's
    // attachment to the contact database, the tree's last selection.
    std::unique_ptr<LxLayoutStyleApplier> CreateLayoutStyle() override;
    CLxView* GetLayoutViewPane() override;
    CLxDoc* GetActiveLayoutDocument() override;
    BOOL AttachMergeLink(CLxDoc* document) override;
    void RestoreLastSelection() override;
    // Message 1325 in the box that offers not to show it again.
    void ShowTipMessage(CLxView* view) override;
    DWORD GetColourFollow() override;

    // Everything the layout reaches above it: the families' and printing's part
    // (LxFamilyHooks::Install) and this shell. The constructor calls it.
    void InstallHooks();

    // The first panel of the process-wide list that is of the class.
    static CLxPanel* FindPanel(const CRuntimeClass* panelClass);

    // The folder of the help pages.
    static QString HelpFolder();

    // Tests replace what the start-up reads from the system.
    static std::function<int()>& SqliteVersionSource();
    static std::function<QString()>& InputLanguageSource();

    LxImageList m_imgSmall;
    LxImageList m_imgNarrow;
    CDocTemplate* m_pTemplate = nullptr;
    // Set while InitInstance runs when a running instance took the command line.
    BOOL m_bHandedOver = FALSE;

protected:
    void OnAppAbout();
    void OnOpeningDialog();
    void OnUseLabelList();
    BOOL OnWebLink(UINT nID);
    void OnUpdateProductWebPage(CCmdUI* pCmdUI);
    BOOL OnHowToPage(UINT nID);
    void OnIgnoredCommand();
    void OnUpdateAlwaysDisabled(CCmdUI* pCmdUI);
    LRESULT OnThreadMediaDetected(WPARAM wParam, LPARAM lParam);
    LRESULT OnThreadCommand(WPARAM wParam, LPARAM lParam);
    // A queue's printer said what it is: the printers it binds open again, the page moves to
    // its printer bound and the title follows.
    LRESULT OnThreadQueueAnswered(WPARAM wParam, LPARAM lParam);

    // The running instance was started again: its window comes to the front.
    void OnActivatedByAnotherStart(const QStringList& arguments);

private:
    QStringList m_arguments;
    BOOL m_bProfileLoaded = FALSE;
    BOOL m_bIdleReached = FALSE;
    std::unique_ptr<LxResourceLibrary> m_resources;
    // What answered resource look-ups before the library was loaded; back at exit.
    const LxResourceSource* m_pPreviousResources = nullptr;
    std::unique_ptr<LxInstanceGuard> m_guard;
    std::unique_ptr<CLxCommandLineInfo> m_cmdInfo;
};

// The main frame's layout view (inner pane 0, 1); null without a main frame. The layout tree
// pane is GetTreeViewPane (app/LxTreeView.h).
CLxView* GetLayoutViewPane();
// The layout view's document; without a main frame or that pane, the active document when it
// is a layout document.
CCnDoc* GetLayoutDoc();
// The main frame's active document when it is of the class (or derives from it); else null.
CDocument* GetActiveDocOfKind(const CRuntimeClass* documentClass);
