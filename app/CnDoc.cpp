/*
 * Carries out the document's commands for themes, layouts, user information and page set-up. Theme
 * changes pass through ApplyTheme, which moves the layout tree before it sets the theme; printer
 * changes pass through FollowPrinterChange, which refills the tree, has the media checked and
 * redraws. The tree and the layout view may be absent, so they are tested before use, while the
 * current sheet is taken to exist.
 */
#include "app/CnDoc.h"

#include "addressbook/DBMergeEx.h"
#include "addressbook/RetAdrDlg.h"
#include "app/CnPrintSetupDlg.h"
#include "app/CnView.h"
#include "app/LayoutStyleDlg.h"
#include "app/LayoutStyleLookup.h"
#include "app/LayoutTreePane.h"
#include "app/LxTreeView.h"
#include "layout/BkgrTheme.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDocShell.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/PathHelpers.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/WinApp.h"
#include "printer/PrinterList.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include <QAction>
#include <QMenu>

#include <memory>
#include <new>

namespace {

// No string: the menu starts with the first theme.
constexpr UINT kNoFirstItem = 0;

}  // namespace

IMPLEMENT_DYNCREATE(CCnDoc, CLxDoc)

BEGIN_MESSAGE_MAP(CCnDoc, CLxDoc)
    ON_COMMAND(CnCmd::Undo, OnIgnoredUndo)
    ON_COMMAND(CnCmd::SelectLayout, OnSelectLayout)
    ON_COMMAND(CnCmd::UserInformation, OnUserInformation)
END_MESSAGE_MAP()

CCnDoc::CCnDoc()
{
    // A virtual call made in a constructor runs this class's version, so an override in a derived
    // document would not be used here.
    CreateDBMerge();
}

CCnDoc::~CCnDoc() = default;

BOOL CCnDoc::SaveModified()
{
    return TRUE;
}

LxMergeLink* CCnDoc::CreateDBMerge()
{
    // With nothrow a failed allocation yields null instead of an exception. The document owns the
    // link after the move, so callers must not delete the pointer they get back.
    std::unique_ptr<LxMergeLink> link(new (std::nothrow) CDBMergeEx);
    SetMergeLink(std::move(link));
    return GetMergeLink();
}

CDBMergeEx* CCnDoc::GetAddressBookMerge() const
{
    return dynamic_cast<CDBMergeEx*>(GetMergeLink());
}

int CCnDoc::GetThemeSet() const
{
    return GetCurrentSheet()->IsMedia04Model0or4() ? 3 : 4;
}

void CCnDoc::OnBackgroundTheme(UINT command)
{
    // 34100 gives -1 and so theme 0, which is no theme; 34101 gives index 0 of the set and 34103
    // index 2.
    const int index = int(command) - int(CnCmd::BackgroundTheme) - 1;
    ApplyTheme(index >= 0 ? BkgrTheme_GetThemeID(GetThemeSet(), index) : 0);
    CLxView* view = GetLayoutView();
    if (!view)
        view = LxDocShell::Instance().GetLayoutViewPane();
    if (view)
        ScrollToTopLeft(view);
}

void CCnDoc::OnUpdateBackgroundTheme(CCmdUI* pCmdUI)
{
    CBkgrTheme themes;
    themes.m_nThemeSet = GetThemeSet();
    QMenu* menu = pCmdUI ? pCmdUI->m_pMenu : nullptr;
    QAction* own = pCmdUI ? pCmdUI->m_pAction : nullptr;
    const int at = pCmdUI ? int(pCmdUI->m_nIndex) : 0;
    themes.FillMenu(pCmdUI, GetCurrentSheet()->backgroundTheme, kNoFirstItem);
    // If the update's own item is still in the menu after the fill, nothing has to be put back.
    if (!menu || !own || menu->actions().contains(own))
        return;
    // A Qt menu is not made again from its template at each opening: the update's own item
    // stays in it, hidden, so that the next opening finds it and lists the sheet's themes then.
    const QList<QAction*> items = menu->actions();
    // Counts the theme entries so that the update can step over them. The command for no theme is
    // outside the counted range.
    int made = 0;
    for (const QAction* item : items) {
        const UINT id = LxCommandRegistry::CommandId(item);
        if (id > CnCmd::BackgroundTheme && id <= CnCmd::BackgroundThemeLast)
            ++made;
    }
    // A null position appends at the end. With the item at 2 and five themes listed from there,
    // the item returns to 2, the themes move to 3 to 7, and the index becomes 7, the last of them.
    menu->insertAction(at < items.size() ? items.at(at) : nullptr, own);
    own->setVisible(false);
    pCmdUI->m_nIndex = UINT(at + made);
    pCmdUI->m_nIndexMax = UINT(menu->actions().size());
}

void CCnDoc::ApplyTheme(int id)
{
    CLayoutSheet* sheet = GetCurrentSheet();
    if (id != sheet->backgroundTheme) {
        // The style is looked up with a copy that already has the new theme, so the current sheet
        // stays as it is until SetBackgroundTheme.
        CLayoutSheet themed;
        themed.CopyFrom(*sheet);
        themed.backgroundTheme = id;
        // The tree applies the first layout of the style's folder before the theme is set.
        if (LxLayoutTreePane* tree = GetTreeViewPane())
            tree->SelectFirstFileInFolder(GetFolderPart(FindLayoutStyleFile(&themed)));
        SetBackgroundTheme(id);
    }
    RefreshViews();
}

void CCnDoc::ApplySheetTheme(int value)
{
    ApplyTheme(BkgrTheme_GetSheetThemeID(GetThemeSet(), value));
}

void CCnDoc::OnSelectLayout()
{
    LxLayoutTreePane* tree = GetTreeViewPane();
    CLayoutStyleDlg dialog;
    if (tree)
        dialog.selectedPath = tree->GetCurrentStylePath();
    // Without a tree the dialog still opens, but its choice has nowhere to go.
    if (dialog.DoModal() == IDOK && tree)
        tree->SelectItemByPath(dialog.selectedPath);
}

void CCnDoc::OnUserInformation()
{
    CRetAdrDlg dialog;
    if (dialog.DoModal() == IDOK)
        ReinsertUserInfo();
}

BOOL CCnDoc::OnPageSetup(UINT)
{
    CCnPrintSetupDlg dialog;
    CLayoutSheet* current = GetCurrentSheet();
    // The dialog works on a copy, so cancelling leaves the current sheet untouched.
    dialog.m_sheet.CopyFrom(*current);
    dialog.m_pDoc = this;
    // Read before the dialog runs, because the dialog is also given the document.
    const QString before = current->GetPrinterName();
    if (dialog.DoModal() != IDOK || dialog.m_sheet.GetPrinterName() == before)
        return TRUE;
    CLxView* view = GetLayoutView();
    if (!view)
        view = LxDocShell::Instance().GetLayoutViewPane();
    if (view) {
        // The theme the new sheet brings becomes the default for new layouts.
        if (dialog.m_sheet.backgroundTheme != current->backgroundTheme)
            CLayoutSheet::GetSettings().bkgrTheme = dialog.m_sheet.backgroundTheme;
        // The message carries the address of a local sheet. SendMessage returns only after the
        // view has handled it, so the pointer holds for that call and no longer.
        view->SendMessage(CnMsg::SheetChange, WPARAM(-1), LPARAM(&dialog.m_sheet));
    }
    // Must come before FollowPrinterChange, which lists the layouts of whatever printer is
    // current.
    CPrinterList::Instance().SetCurrentPrinter(dialog.m_sheet.printer);
    FollowPrinterChange();
    return TRUE;
}

bool CCnDoc::IsUntouched() const
{
    return !IsModified() && !CanUndo();
}

void CCnDoc::FollowPrinterChange(bool applyLastLayout)
{
    // The tree's folders are those of the current printer's media.
    if (auto* tree = dynamic_cast<CLxTreeView*>(GetTreeViewPane()); tree && tree->Populate()) {
        // Reached only when Populate reports success; otherwise the selection is left alone.
        if (applyLastLayout)
            tree->RestoreLastSelection();
        else
            tree->SelectAppliedLayout();
    }
    // The view checks the media itself. Without such a view the main window is sent the detection
    // command instead.
    if (auto* view = dynamic_cast<CCnView*>(GetLayoutView()))
        view->CheckMediaWhenFree();
    else if (CWinApp* app = AfxGetApp(); app && app->GetMainWnd())
        app->GetMainWnd()->SendMessage(WM_COMMAND, CnCmd::DetectMedia, 0);
    RefreshViews();
}
