/*
 * Shows the user's and the program's layout files as a tree of folders and applies the file that
 * becomes current to the layout document. Populate builds the items; from then on a change of the
 * current item runs OnSelChanged, which applies the layout, records it in the back and forward
 * history and saves it in the profile. Code that rebuilds, sorts or removes items blocks the
 * widget's signals so that no layout is applied by accident, and must then set currentItem itself.
 * Menu deletion, import and file drops change the disk first and the tree afterwards.
 */
#include "app/LxTreeView.h"

#include "layout/DataFolders.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeLink.h"
#include "layout/UserProfile.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxResources.h"
#include "platform/PathHelpers.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/MultiCell.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"
#include "resources/CnStringIds.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QUrl>

#include <algorithm>

IMPLEMENT_DYNCREATE(CLxTreeView, CView)

BEGIN_MESSAGE_MAP(CLxTreeView, CView)
    ON_COMMAND(CnCmd::DeleteLayout, OnDeleteLayout)
    ON_UPDATE_COMMAND_UI(CnCmd::DeleteLayout, OnUpdateDeleteLayout)
    ON_COMMAND(CnCmd::RefreshTree, OnRefresh)
END_MESSAGE_MAP()

const QString CLxTreeView::kLastSelSection = QStringLiteral("Settings\\LayoutTree");
// The value is the folder's path, a backslash and the file item's text, written by OnSelChanged
// and taken apart again by RestoreLastSelection.
const QString CLxTreeView::kLastSelEntry = QStringLiteral("LastSelItem");

namespace {

constexpr UINT kStringNoFile = 1350;
// The message for a name already taken; the text of kStringStyle is inserted into it.
constexpr UINT kStringNameExists = 1337;
constexpr UINT kStringStyle = 1340;
constexpr UINT kStringConfirmDelete = 6403;
constexpr UINT kStringDeleteFailed = 6404;
constexpr UINT kImageStrip = 591;
constexpr UINT kTreeMenu = 207;
// Position of the popup inside menu kTreeMenu that serves as the context menu.
constexpr int kTreeSubMenu = 3;
constexpr int kImageWidth = 16, kImageCount = 4;
// Longest path, in characters, that a drop accepts.
constexpr int kMaxDropPath = 255;

// Decides by the extension alone, in upper or lower case; the file itself is not opened.
bool IsLayoutFile(const QString& name)
{
    const QString ext = GetFileExtension(name);
    return ext.compare(QLatin1String("lbx"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String("lbl"), Qt::CaseInsensitive) == 0;
}

// The one form of a path both the tree and the style dialog compare: "folder/." and
// "folder" are the same folder.
QString TreeNormalised(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

// A stable sort, so names that differ only in case keep the order in which they were listed.
void SortNoCase(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return CMultiCell::CompareTextNoCase(a, b) < 0; });
}

CTreeCursor Cursor(QTreeWidgetItem* item, QTreeWidget* tree)
{
    return CTreeCursor(item, tree);
}

}  // namespace

CLxTreeView::CLxTreeView(QWidget* parent) : QTreeWidget(parent), CView(this)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    // Fires for changes made by code as well as by the user, which is why the methods that
    // restructure the tree block signals.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { OnSelChanged(item); });
    // The strip of four 16 x 15 images, magenta transparent.
    const QImage strip = LxResources::LoadBitmap(kImageStrip);
    // Image i starts at x = i * 16, so the third one (i = 2) is cut from x = 32. Its place in
    // imageList is the image number that AddItem receives.
    for (int i = 0; i < kImageCount; ++i) {
        QImage image = strip.isNull() ? QImage() : strip.copy(i * kImageWidth, 0, kImageWidth, strip.height());
        if (!image.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(image);
            pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
            imageList.emplace_back(pixmap);
        } else {
            // An empty icon keeps the list at four entries, so image numbers still fit when the
            // strip can't be loaded.
            imageList.emplace_back();
        }
    }
}

CLxTreeView::~CLxTreeView() = default;

// Populate leaves the root current, so no layout is applied yet; that takes a later selection such
// as RestoreLastSelection.
void CLxTreeView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    Populate();
}

// Null when the view has no document or one of another class.
CLxDoc* CLxTreeView::GetLayoutDoc() const
{
    return dynamic_cast<CLxDoc*>(GetDocument());
}

// Needs a layout document, its merge link and a database document behind the link; OnSelChanged
// applies nothing until all three are there.
bool CLxTreeView::MergeLinkAttached() const
{
    const CLxDoc* doc = GetLayoutDoc();
    return doc && doc->GetDBMerge() && doc->GetDBMerge()->HasDatabaseDocument();
}

// ---- Building ------------------------------------------------------------------------------

void CLxTreeView::ResetTree()
{
    LxProfile& profile = LxProfile::Instance();
    // Read before the clearing and written back after it, so that a rebuild leaves the saved
    // selection as it was for RestoreLastSelection.
    const QString last = profile.GetProfileString(kLastSelSection, kLastSelEntry, QString());
    {
        // Clearing changes the current item, and OnSelChanged must not run on items that are being
        // destroyed. The highlight is a plain pointer to an item, so it is dropped before clear()
        // deletes that item.
        const QSignalBlocker block(this);
        dropHighlight = nullptr;
        clear();
    }
    profile.WriteProfileString(kLastSelSection, kLastSelEntry, last);
}

// A parent cursor without an item adds at the top level, as Populate does for the root. An image
// number outside the list leaves the item without an icon, and an empty path leaves it without
// data.
CTreeCursor CLxTreeView::AddItem(const CTreeCursor& parent, const QString& text, int image, const QString& path)
{
    const CTreeCursor item = CTreeCursor(parent.Item(), this).AddChild(text, image);
    if (image >= 0 && size_t(image) < imageList.size())
        item.Item()->setIcon(0, imageList[size_t(image)]);
    if (!path.isEmpty())
        item.SetData(path);
    return item;
}

void CLxTreeView::SortChildren(QTreeWidgetItem* parent)
{
    if (!parent)
        return;
    // Taking the children out can move the current item; with signals blocked this applies no
    // other layout.
    const QSignalBlocker block(this);
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return CMultiCell::CompareTextNoCase(a->text(0), b->text(0)) < 0;
    });
    parent->addChildren(children);
}

// The item shows the base name and carries the absolute path, so two files that differ only in
// extension look alike but keep different data. The caller sorts the folder afterwards.
void CLxTreeView::AddLayoutFiles(const QString& folder, const CTreeCursor& folderItem)
{
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (IsLayoutFile(file.fileName()))
            AddItem(folderItem, GetFileBaseName(file.fileName()), FileImage, file.absoluteFilePath());
    }
}

// Deletes every item, so cursors and item pointers taken earlier must not be used after it. The
// user's folder is read before the program's, which puts its groups first. The tree gets three
// levels: root, folders, files; folders inside the sub-folders are not read.
BOOL CLxTreeView::Populate()
{
    const QSignalBlocker block(this);
    ResetTree();
    // The resource string may hold several parts split by line breaks; the first is the title, so
    // "A\nB" gives "A".
    QString title = LxResources::LoadString(CnStr::DocumentTemplate).section(QLatin1Char('\n'), 0, 0);
    rootItem = AddItem(CTreeCursor(nullptr, this), title, RootImage, QString());
    // Set by hand, since the blocked signals keep OnSelChanged from doing it.
    currentItem = rootItem;
    history.clear();
    historyPosition = -1;

    const int kinds[] = {LxDataKind::LayoutStyle, LxDataKind::ProgramLayoutStyle};
    for (int kind : kinds) {
        const QString folder = GetDataFolder(kind);
        // A folder that is missing is passed over, so the tree may end up with the root alone.
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QDir dir(folder);
        if (kind == LxDataKind::LayoutStyle) {
            const QStringList own = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
            // Files lying directly in the user's folder get a group of their own, and only when
            // there is at least one. Loose files in the program's folder are not shown.
            if (std::any_of(own.begin(), own.end(), IsLayoutFile)) {
                QString name;
                if (!LxResources::LoadString(CnStr::MyTemplates, name) || name.isEmpty())
                    name = QStringLiteral("My Templates");
                const CTreeCursor mine = AddItem(rootItem, name, FolderImage, TreeNormalised(folder));
                AddLayoutFiles(folder, mine);
                SortChildren(mine.Item());
            }
        }
        QStringList subFolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        SortNoCase(subFolders);
        for (const QString& sub : subFolders) {
            const QString path = TreeNormalised(dir.filePath(sub));
            const CTreeCursor item = AddItem(rootItem, GetFileBaseName(sub), FolderImage, path);
            AddLayoutFiles(path, item);
            SortChildren(item.Item());
        }
    }
    rootItem.Item()->setExpanded(true);
    // Still under the signal block: the root becomes current without a call to OnSelChanged.
    setCurrentItem(rootItem.Item());
    return TRUE;
}

// ---- Selection -----------------------------------------------------------------------------

BOOL CLxTreeView::SelectItem(QTreeWidgetItem* item)
{
    if (!item)
        return FALSE;
    // An item that is already current raises no signal, so its layout isn't applied again. TRUE
    // therefore means that the item is current, not that its layout was applied.
    setCurrentItem(item);
    return TRUE;
}

void CLxTreeView::OnSelChanged(QTreeWidgetItem* item)
{
    // Updated before any test, so currentItem follows the widget even when nothing is to be
    // applied. The root has no parent and a folder's parent is the root, so only files get past
    // the next line.
    currentItem = Cursor(item, this);
    if (!applySelection || !item || !item->parent() || currentItem.GetParentItem() == rootItem)
        return;
    const QString path = currentItem.GetData();
    if (path.isEmpty() || !MergeLinkAttached())
        return;
    if (!QFileInfo(path).isFile()) {
        LxMessageBox::ShowId(kStringNoFile, MB_OK, this);
        // The selection handler is still running for this item.
        RemoveItemLater(path);
        return;
    }
    CLxDoc* doc = GetLayoutDoc();
    // With the user's KeepLblTypeOnChgLay setting on, 0 is passed and otherwise 1.
    const int applySheet = GetUserProfile().KeepLblTypeOnChgLay ? 0 : 1;
    // A layout that couldn't be applied leaves appliedPath, the history and the saved selection as
    // they were.
    if (!doc->ApplyLayoutStyle(path, applySheet))
        return;
    // Set before the main window is told, so code run by that message already finds the new path.
    appliedPath = path;
    if (CWinApp* app = AfxGetApp()) {
        if (CWnd* main = app->GetMainWnd())
            main->SendMessage(CnMsg::LayoutApplied, 0, 0);
    }
    if (recordHistory) {
        // A new choice after going back drops the entries ahead: with A, B, C and position 0,
        // choosing D leaves A, D and position 1.
        if (!history.isEmpty() && historyPosition != history.size() - 1)
            history.erase(history.begin() + (historyPosition + 1), history.end());
        history.append(path);
        historyPosition = int(history.size()) - 1;
    } else {
        // MoveInHistory switched recording off for this one selection; the list stays whole so
        // that going forward still works.
        recordHistory = true;
    }
    const CTreeCursor folder = currentItem.GetParentItem();
    if (!folder.GetData().isEmpty()) {
        LxProfile::Instance().WriteProfileString(kLastSelSection, kLastSelEntry,
                                                 folder.GetData() + QLatin1Char('\\') + currentItem.GetText());
    }
}

// Moves by selecting the item, which applies its layout through OnSelChanged. The position changes
// only when the path still has an item in the tree; otherwise the user gets a message and the
// position stays.
void CLxTreeView::MoveInHistory(int step)
{
    const int target = historyPosition + step;
    if (history.isEmpty() || target < 0 || target >= history.size())
        return;
    recordHistory = false;
    const CTreeCursor item = FindItemByPath(history.at(target));
    if (item && SelectItem(item.Item())) {
        historyPosition = target;
    } else {
        LxMessageBox::ShowId(kStringNoFile, MB_OK, this);
    }
    // Whatever the selection did (a failed application, the item already current), the next
    // selection by the user is recorded again.
    recordHistory = true;
}

void CLxTreeView::GoBack()
{
    MoveInHistory(-1);
}

void CLxTreeView::GoForward()
{
    MoveInHistory(1);
}

BOOL CLxTreeView::CanGoBack() const
{
    // Position 0 is the oldest entry, so a history of one entry allows neither back nor forward.
    return !history.isEmpty() && historyPosition > 0;
}

BOOL CLxTreeView::CanGoForward() const
{
    return !history.isEmpty() && historyPosition < history.size() - 1;
}

void CLxTreeView::RestoreLastSelection()
{
    const QString value = LxProfile::Instance().GetProfileString(kLastSelSection, kLastSelEntry, QString());
    // Cuts at the last backslash: "/a/b\Card" gives folder "/a/b" and name "Card". Without a
    // backslash the folder is empty and the whole value is the name.
    const qsizetype cut = value.lastIndexOf(QLatin1Char('\\'));
    const QString folder = cut < 0 ? QString() : value.left(cut);
    const QString name = cut < 0 ? value : value.mid(cut + 1);
    QTreeWidgetItem* found = nullptr;
    if (rootItem) {
        for (int i = 0; i < rootItem.Item()->childCount(); ++i) {
            QTreeWidgetItem* folderItem = rootItem.Item()->child(i);
            if (Cursor(folderItem, this).GetData() != folder)
                continue;
            for (int j = 0; j < folderItem->childCount(); ++j) {
                if (folderItem->child(j)->text(0) == name)
                    found = folderItem->child(j);
            }
        }
    }
    // With nothing saved, or the saved file gone, the first file in the tree is selected and so
    // applied instead.
    if (!found || !SelectItem(found))
        SelectFirstFile(rootItem);
}

void CLxTreeView::SelectAppliedLayout()
{
    const CTreeCursor item = FindItemByPath(appliedPath);
    // Puts the selection back on the layout in use without applying it again: OnSelChanged still
    // updates currentItem but stops there. If no layout was applied yet, or its item is gone, the
    // root is selected.
    applySelection = false;
    setCurrentItem(item ? item.Item() : rootItem.Item());
    applySelection = true;
}

// Searches depth first in the order shown and selects the first file, which also applies it. An
// empty folder is passed over; FALSE means there is no file below start.
BOOL CLxTreeView::SelectFirstFile(const CTreeCursor& start)
{
    for (CTreeCursor child = Cursor(start.Item(), this).GetFirstChild(); child; child = child.GetNextSibling()) {
        if (child.GetImage() == FileImage)
            return SelectItem(child.Item());
        if (child.GetImage() == FolderImage && SelectFirstFile(child))
            return TRUE;
    }
    return FALSE;
}

BOOL CLxTreeView::SelectFirstFileInFolder(const QString& path)
{
    // An empty path means the whole tree. A folder that isn't in the tree, or holds no file, gives
    // FALSE and leaves the selection alone.
    if (path.isEmpty())
        return SelectFirstFile(rootItem);
    const QString wanted = TreeNormalised(path);
    for (CTreeCursor item = rootItem.GetFirstChild(); item; item = item.GetNextSibling()) {
        if (item.GetImage() == FolderImage && item.GetData() == wanted)
            return SelectFirstFile(item);
    }
    return FALSE;
}

CTreeCursor CLxTreeView::FindItemByPath(const QString& path) const
{
    if (path.isEmpty() || !rootItem)
        return {};
    const QString wanted = TreeNormalised(path);
    CTreeCursor noCase;
    for (CTreeCursor folder = rootItem.GetFirstChild(); folder; folder = folder.GetNextSibling()) {
        for (CTreeCursor file = folder.GetFirstChild(); file; file = file.GetNextSibling()) {
            if (file.GetImage() != FileImage)
                continue;
            const QString itemPath = TreeNormalised(file.GetData());
            // An exact match wins wherever it stands. The first match that ignores case is kept
            // aside and returned only when the whole tree has no exact one.
            if (itemPath == wanted)
                return file;
            if (!noCase && itemPath.compare(wanted, Qt::CaseInsensitive) == 0)
                noCase = file;
        }
    }
    return noCase;
}

BOOL CLxTreeView::SelectItemByPath(const QString& path)
{
    const CTreeCursor item = FindItemByPath(path);
    if (!item)
        return FALSE;
    SelectItem(item.Item());
    return TRUE;
}

int CLxTreeView::GetCurrentItemImage() const
{
    // -1 stands for no current item.
    return currentItem ? currentItem.GetImage() : -1;
}

BOOL CLxTreeView::LayoutNameExists(const QString& name)
{
    return LayoutNameExists(name, CTreeCursor());
}

BOOL CLxTreeView::ImportLayoutFile(const QString& source)
{
    return ImportLayoutFile(source, CTreeCursor()).isEmpty() ? FALSE : TRUE;
}

QString CLxTreeView::GetCurrentStylePath() const
{
    if (currentItem.GetImage() == FileImage)
        return currentItem.GetData();
    // The first file below the current item, depth first.
    std::vector<CTreeCursor> stack{currentItem.GetFirstChild()};
    while (!stack.empty()) {
        CTreeCursor item = stack.back();
        stack.pop_back();
        if (!item)
            continue;
        // The sibling goes on the stack before the child, so the child is taken first and the
        // search follows the order shown. Empty cursors may be pushed; the test above drops them.
        stack.push_back(item.GetNextSibling());
        if (item.GetImage() == FileImage)
            return item.GetData();
        stack.push_back(item.GetFirstChild());
    }
    return QString();
}

QString CLxTreeView::GetSelectedLayoutPath() const
{
    // Unlike GetCurrentStylePath, a current folder or root gives an empty string, not the first
    // file below it.
    return currentItem.GetImage() == FileImage ? currentItem.GetData() : QString();
}

// ---- Import --------------------------------------------------------------------------------

CTreeCursor CLxTreeView::GetCurrentFolderItem() const
{
    if (currentItem == rootItem || currentItem.GetImage() == FolderImage)
        return currentItem;
    return currentItem.GetParentItem();
}

QString CLxTreeView::GetFolderPathOfItem(const CTreeCursor& folder, bool* fallback) const
{
    const CTreeCursor item = folder ? folder : GetCurrentFolderItem();
    const QString user = GetDataFolder(LxDataKind::LayoutStyle);
    // Built from the item's text below the user's folder, not from the path stored in the item.
    // For a user folder "/u" and an item "Cards" the result is "/u/Cards" if that directory
    // exists; otherwise it is "/u" and *fallback becomes true.
    const QString path = MakePath(user, item.GetText());
    const bool missing = path.isEmpty() || !QFileInfo(path).isDir();
    if (fallback)
        *fallback = missing;
    return missing ? user : path;
}

// Compares the folder's direct children without regard to case and shows the message itself, so a
// caller need only stop on TRUE.
BOOL CLxTreeView::LayoutNameExists(const QString& name, const CTreeCursor& folder)
{
    const CTreeCursor item = folder ? folder : GetCurrentFolderItem();
    for (CTreeCursor child = item.GetFirstChild(); child; child = child.GetNextSibling()) {
        if (child.GetText().compare(name, Qt::CaseInsensitive) == 0) {
            LxMessageBox::ShowFormat(kStringNameExists, {LxResources::LoadString(kStringStyle)}, MB_OK, this);
            return TRUE;
        }
    }
    return FALSE;
}

QString CLxTreeView::ImportLayoutFile(const QString& source, const CTreeCursor& folder)
{
    const CTreeCursor item = folder ? folder : GetCurrentFolderItem();
    bool rebuild = false;
    const QString destination = GetFolderPathOfItem(item, &rebuild);
    if (destination.isEmpty() || !QDir().mkpath(destination))
        return QString();
    const QString name = source.mid(FindFileName(source));
    const QString target = MakeUniquePath(MakePath(destination, name), GetFileExtension(name));
    // QFile::copy doesn't overwrite: it fails if the target exists, and the import then returns an
    // empty string with the tree unchanged.
    if (target.isEmpty() || !QFile::copy(source, target))
        return QString();
    // The file went to the user's folder instead of the item's own, so adding it below that item
    // would show it in the wrong place. The tree is rebuilt instead, and the last selection
    // restored because Populate leaves the root current.
    if (rebuild) {
        Populate();
        RestoreLastSelection();
    } else {
        AddItem(item, GetFileBaseName(target), FileImage, QFileInfo(target).absoluteFilePath());
        SortChildren(item.Item());
    }
    return target;
}

// ---- Removing items ------------------------------------------------------------------------

void CLxTreeView::ForgetHistory(const QString& path)
{
    // Runs backwards so that a removal doesn't shift the entries still to be tested. Forgetting A
    // in A, B, A at position 2 first gives position 1, then 0, which leaves B as the current
    // entry.
    for (int i = int(history.size()) - 1; i >= 0; --i) {
        if (history.at(i) != path)
            continue;
        history.removeAt(i);
        if (historyPosition >= i)
            --historyPosition;
    }
    // The entry at the start was removed while it was the current one; the position moves to the
    // entry that took its place.
    if (historyPosition < 0 && !history.isEmpty())
        historyPosition = 0;
}

// Takes the item out of the tree, not the file off the disk. The history, the highlight and
// contextItem let go of it first, since the delete below would leave them pointing at freed
// memory.
void CLxTreeView::RemoveItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    ForgetHistory(Cursor(item, this).GetData());
    if (dropHighlight == item)
        dropHighlight = nullptr;
    const bool wasCurrent = currentItem.Item() == item;
    if (contextItem.Item() == item)
        contextItem = CTreeCursor();
    QTreeWidgetItem* parent = item->parent();
    {
        // Deleting the current item makes Qt choose another one; unblocked, OnSelChanged would
        // apply that layout. The parent becomes current instead.
        const QSignalBlocker block(this);
        delete item;
        if (wasCurrent && parent)
            setCurrentItem(parent);
    }
    if (wasCurrent)
        currentItem = Cursor(parent, this);
}

void CLxTreeView::RemoveItemLater(const QString& path)
{
    // Runs from the event loop once the selection handler has returned, and not at all if the view
    // is destroyed first. The path is kept rather than the item, because the tree may be rebuilt
    // in between.
    QTimer::singleShot(0, this, [this, path] {
        const CTreeCursor item = FindItemByPath(path);
        // FindItemByPath may return a file whose path differs in case; the exact comparison keeps
        // that one in the tree.
        if (item && TreeNormalised(item.GetData()) == TreeNormalised(path))
            RemoveItem(item.Item());
    });
}

void CLxTreeView::OnDeleteLayout()
{
    // The item the menu was opened on, which need not be the current one.
    const CTreeCursor item = contextItem;
    if (!item || item.GetImage() != FileImage)
        return;
    if (LxMessageBox::ShowId(kStringConfirmDelete, MB_OKCANCEL | MB_DEFBUTTON2, this) != IDOK)
        return;
    // The file goes first, so a failed deletion leaves its item in the tree.
    if (!QFile::remove(item.GetData())) {
        LxMessageBox::ShowId(kStringDeleteFailed, MB_OK, this);
        return;
    }
    // Both are read before RemoveItem, which deletes the item and changes currentItem. If the
    // deleted layout was current, the first file of its folder is selected and applied, or else
    // the first in the tree.
    const bool wasCurrent = currentItem == item;
    const CTreeCursor folder = item.GetParentItem();
    RemoveItem(item.Item());
    if (wasCurrent && !SelectFirstFile(folder))
        SelectFirstFile(rootItem);
}

void CLxTreeView::OnUpdateDeleteLayout(CCmdUI*)
{
}

void CLxTreeView::OnRefresh()
{
    // Also empties the history; the last selection is then found again by its saved path and name,
    // not by its old item.
    Populate();
    RestoreLastSelection();
}

// ---- Context menu --------------------------------------------------------------------------

void CLxTreeView::mousePressEvent(QMouseEvent* event)
{
    // The press is kept from the base class, which would make the item current and so apply its
    // layout just because its menu was opened.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void CLxTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        // The item under the pointer; a menu opened by the keyboard uses the current item and
        // appears at the middle of its row.
        contextItem = Cursor(itemAt(event->pos()), this);
        ShowContextMenu(contextItem, event->globalPos());
    } else {
        contextItem = currentItem;
        const QRect text = currentItem ? visualItemRect(currentItem.Item()) : QRect();
        ShowContextMenu(contextItem, viewport()->mapToGlobal(text.center()));
    }
}

void CLxTreeView::ShowContextMenu(const CTreeCursor& item, const QPoint& globalPos)
{
    if (item.GetImage() != FileImage)
        return;
    LxMenuTemplate menuTemplate;
    if (!LxResources::LoadMenu(kTreeMenu, menuTemplate))
        return;
    const LxMenuTemplate::Item* popup = menuTemplate.Popup(kTreeSubMenu);
    if (!popup)
        return;
    CWinApp* app = AfxGetApp();
    // Commands go to the main window when there is one, otherwise to this view.
    CCmdTarget* target = app && app->GetMainWnd() ? static_cast<CCmdTarget*>(app->GetMainWnd()) : this;
    QMenu menu(this);
    for (const LxMenuTemplate::Item& entry : popup->items) {
        if (entry.IsSeparator())
            menu.addSeparator();
        else if (!entry.IsPopup())
            menu.addAction(LxCommandRegistry::MenuCommand(&menu, entry.id, entry.text, target));
    }
    menu.exec(globalPos);
}

// ---- Drag and drop -------------------------------------------------------------------------

QString CLxTreeView::DropTargetFile(const QMimeData* data, const QPoint& point, CTreeCursor* folder) const
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return QString();
    // Only the first of several dropped files counts; an address that isn't a local file gives an
    // empty path and is refused.
    const QString path = data->urls().first().toLocalFile();
    const CTreeCursor item = Cursor(itemAt(point), const_cast<CLxTreeView*>(this));
    // The pointer must be over a folder; the root and file items take no drop. The folder argument
    // is written only on success.
    if (path.isEmpty() || path.size() > kMaxDropPath || !IsLayoutFile(path) || item.GetImage() != FolderImage)
        return QString();
    if (folder)
        *folder = item;
    return path;
}

void CLxTreeView::SetDropHighlight(QTreeWidgetItem* item)
{
    if (dropHighlight == item)
        return;
    // The old item is still touched here, so whoever deletes an item must clear dropHighlight
    // first, as ResetTree and RemoveItem do.
    if (dropHighlight)
        dropHighlight->setBackground(0, QBrush());
    dropHighlight = item;
    if (dropHighlight)
        dropHighlight->setBackground(0, palette().highlight());
}

void CLxTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Checks only that there are URLs; whether the file and the folder under the pointer fit is
    // tested on each move.
    dragAcceptable = event->mimeData() && event->mimeData()->hasUrls();
    if (dragAcceptable)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CLxTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    CTreeCursor folder;
    const QPoint point = event->position().toPoint();
    if (dragAcceptable && !DropTargetFile(event->mimeData(), point, &folder).isEmpty()) {
        SetDropHighlight(folder.Item());
        // Forced to copy, whatever the source proposes, so that the source has no reason to remove
        // its file as after a move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CLxTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    SetDropHighlight(nullptr);
    event->accept();
}

void CLxTreeView::dropEvent(QDropEvent* event)
{
    SetDropHighlight(nullptr);
    CTreeCursor folder;
    // Tested again at the point of release, which also yields the folder to import into.
    const QString path = DropTargetFile(event->mimeData(), event->position().toPoint(), &folder);
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    // If the name is taken, LayoutNameExists has already told the user and nothing is copied; the
    // drop still counts as handled.
    if (!LayoutNameExists(GetFileBaseName(path), folder))
        ImportLayoutFile(path, folder);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

