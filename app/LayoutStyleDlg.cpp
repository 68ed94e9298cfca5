/*
 * The category tree and the thumbnail list are joined by folder paths: each item below the top
 * carries its folder as data, and a change of the current item refills the list from that folder.
 * OnInitDialog puts the list in place, attaches and fills the tree, then selects a category, which
 * fills the list for the first time. Within the dialog selectedPath is read as the starting point
 * and written only by OnOK, so leaving any other way keeps the caller's value.
 */
#include "app/LayoutStyleDlg.h"

#include "app/LayoutFileView.h"
#include "layout/DataFolders.h"
#include "platform/LxControlId.h"
#include "platform/LxResourceStrings.h"
#include "platform/PathHelpers.h"
#include "platform/framework/DialogHelpers.h"
#include "resources/CnStringIds.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CLayoutStyleDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CLayoutStyleDlg, CDialogHelp)
    ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
    ON_CONTROL(LBN_SELCHANGE, CLayoutStyleDlg::kStyleList, OnStyleChanged)
    ON_CONTROL(LBN_DBLCLK, CLayoutStyleDlg::kStyleList, OnStyleDoubleClick)
END_MESSAGE_MAP()

namespace {

// The form of a folder path the tree compares too: "folder/." is "folder".
QString StyleDlgNormalised(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

}  // namespace

CLayoutStyleDlg::CLayoutStyleDlg(QWidget* parent) : CDialogHelp(kTemplate, parent) {}

CLayoutStyleDlg::~CLayoutStyleDlg() = default;

BOOL CLayoutStyleDlg::OnInitDialog()
{
    // The test keeps a second initialisation from replacing the control again. If the replacement
    // fails, the new list is deleted and styleList stays null, which is why the handlers test it
    // first.
    if (!styleList) {
        auto* list = new CLayoutFileView;
        if (list->ReplaceDlgItem(this, kStyleList)) {
            styleList = list;
            styleList->m_bSelFrame = TRUE;
            styleList->kindMask = CLayoutFileView::kStyleMask;
        } else {
            delete list;
        }
    }
    CDialogHelp::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    categoryTree.Attach(qobject_cast<QTreeWidget*>(GetDlgItem(kCategoryTree)));
    if (QTreeWidget* tree = categoryTree.Tree())
        connect(tree, &QTreeWidget::currentItemChanged, this, [this] { OnCategoryChanged(); });
    FillCategories();
    SelectCategory(selectedPath.isEmpty() ? QString() : GetFolderPart(selectedPath));
    if (styleList)
        styleList->setFocus();
    return FALSE;
}

void CLayoutStyleDlg::FillCategories()
{
    QTreeWidget* tree = categoryTree.Tree();
    if (!tree)
        return;
    // Clearing and refilling would otherwise report current-item changes and fill the thumbnails
    // from a half-built tree; SelectCategory does that once afterwards.
    const QSignalBlocker block(tree);
    tree->clear();
    const CTreeCursor top = categoryTree.InsertItemCursor(CTreeCursor(), GetLayoutStyleCaption(), -1);
    // The user's folder comes first, so its categories stand above the shared ones. Only the
    // user's folder can get an item of its own; layouts lying directly in the shared folder give
    // no category.
    const int kinds[] = {LxDataKind::LayoutStyle, LxDataKind::ProgramLayoutStyle};
    for (int kind : kinds) {
        const QString folder = GetDataFolder(kind);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        if (kind == LxDataKind::LayoutStyle && CountLayoutFiles(folder, CLayoutFileView::kStyleMask) > 0) {
            QString name;
            if (!LxResourceStrings::LoadString(CnStr::MyTemplates, name) || name.isEmpty())
                name = QStringLiteral("My Templates");
            top.AddChild(name, -1).SetData(StyleDlgNormalised(folder));
        }
        const QDir dir(folder);
        QStringList subFolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        // Names that differ only in case keep the order entryList gave them.
        std::stable_sort(subFolders.begin(), subFolders.end(),
                         [](const QString& a, const QString& b) { return CMultiCell::CompareTextNoCase(a, b) < 0; });
        for (const QString& sub : subFolders) {
            const QString path = StyleDlgNormalised(dir.filePath(sub));
            top.AddChild(path.mid(FindFileName(path)), -1).SetData(path);
        }
    }
    top.Item()->setExpanded(true);
}

void CLayoutStyleDlg::SelectCategory(const QString& folder)
{
    QTreeWidget* tree = categoryTree.Tree();
    if (!tree)
        return;
    const CTreeCursor top = categoryTree.GetRootCursor();
    CTreeCursor wanted = top;
    const QString path = StyleDlgNormalised(folder);
    // Only the top's direct children are compared, by exact text, so both sides must have gone
    // through StyleDlgNormalised. An empty or unknown folder leaves the top item wanted.
    for (CTreeCursor item = top.GetFirstChild(); item && !path.isEmpty(); item = item.GetNextSibling()) {
        if (item.GetData() == path) {
            wanted = item;
            break;
        }
    }
    // Qt sends no signal when the current item is set again, so the list has to be filled by a
    // direct call.
    if (tree->currentItem() == wanted.Item())
        OnCategoryChanged();
    else
        tree->setCurrentItem(wanted.Item());
}

QString CLayoutStyleDlg::GetCategoryFolder() const
{
    const CTreeCursor selected = categoryTree.GetSelectedCursor();
    if (!selected || selected == categoryTree.GetRootCursor())
        return QString();
    return selected.GetData();
}

void CLayoutStyleDlg::OnCategoryChanged()
{
    if (!styleList)
        return;
    const QString folder = GetCategoryFolder();
    const QString name = selectedPath.mid(FindFileName(selectedPath));
    const int count = styleList->FillFromFolder(&folder, &name);
    // The count alone enables OK here, whatever the state of the current thumbnail; OnOK therefore
    // checks the cell again.
    EnableOkButton(this, count > 0);
    styleList->update();
}

void CLayoutStyleDlg::OnStyleChanged()
{
    if (!styleList)
        return;
    EnableOkButton(this, styleList->GetThumbState(styleList->GetCurSel()) == CLayoutFileView::ThumbState::Rendered);
}

// Goes through OnOK's checks, so a double-click on a cell without a drawn thumbnail leaves the
// dialog open.
void CLayoutStyleDlg::OnStyleDoubleClick()
{
    OnOK();
}

void CLayoutStyleDlg::OnOK()
{
    if (!styleList)
        return;
    const int current = styleList->GetCurSel();
    const QString text = styleList->GetItemText(current);
    if (current < 0 || text.isEmpty() || styleList->GetThumbState(current) != CLayoutFileView::ThumbState::Rendered)
        return;
    selectedPath = MakePath(GetCategoryFolder(), text);
    EndDialog(IDOK);
}

LRESULT CLayoutStyleDlg::OnDrawItem(WPARAM wParam, LPARAM lParam)
{
    // The message's wParam is the control's id; FALSE leaves the drawing of other controls
    // unhandled.
    if (int(wParam) != kStyleList || !styleList)
        return FALSE;
    return styleList->OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
}
