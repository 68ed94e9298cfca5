// The layout tree: the top-left pane of the main frame. It lists the layout-style folders of
// the user and of the installation with their layout files; selecting a file applies it to
// the current page of the layout document and remembers it. It keeps a back and forward
// history of the applied layouts, deletes layout files, imports layout files dropped onto a
// folder or chosen with the import command, and selects the last applied layout again at
// start-up and after every rebuild.
//
// Items are told apart by their image: 0 the root, 1 a folder, 2 a layout file. Each folder
// and file item carries its path; the history keeps paths too, so that no entry outlives
// the item it names.
#pragma once

#include "app/TreeCtrlEx.h"
#include "app/TreeCursor.h"
#include "app/LayoutTreePane.h"
#include "platform/framework/View.h"

#include <QIcon>
#include <QStringList>
#include <QTreeWidget>

#include <vector>

class CCmdUI;
class CLxDoc;

class CLxTreeView : public QTreeWidget, public CView, public LxLayoutTreePane {
    DECLARE_DYNCREATE(CLxTreeView)
    DECLARE_MESSAGE_MAP()
public:
    enum Image : int { RootImage = 0, FolderImage = 1, FileImage = 2 };
    // Sent to the main window after a layout was applied.

    explicit CLxTreeView(QWidget* parent = nullptr);
    ~CLxTreeView() override;

    void OnInitialUpdate() override;

    // Rebuilds the tree: the root, "My Templates" when the user's folder holds layouts of its
    // own, the user's sub-folders, then the shared ones, each with its layout files. The
    // history starts again. TRUE.
    BOOL Populate();
    // Selects the layout stored as "LastSelItem", else the first layout file of the tree.
    void RestoreLastSelection();
    // Selects the item of the layout last applied to the page without applying it again (the
    // page may hold the user's changes since); no layout item when the tree does not list it.
    void SelectAppliedLayout();
    // Selects the first layout file below the item, depth first; FALSE when there is none.
    BOOL SelectFirstFile(const CTreeCursor& start);
    // The first layout file of the folder item of that path (the root for an empty path).
    BOOL SelectFirstFileInFolder(const QString& path) override;
    // Selects the layout file item of the path (the same file, however the path is written;
    // else ignoring case), which applies it.
    BOOL SelectItemByPath(const QString& path) override;
    // The layout file item of the path, or a null cursor.
    CTreeCursor FindItemByPath(const QString& path) const;
    // The current item's file, else the first file below the current item, else empty.
    QString GetCurrentStylePath() const override;
    // The current item's path when it is a layout file, else empty.
    QString GetSelectedLayoutPath() const override;
    // The image of the current item (RootImage, FolderImage, FileImage); -1 without one.
    int GetCurrentItemImage() const override;
    void GoBack() override;
    void GoForward() override;
    BOOL CanGoBack() const override;
    BOOL CanGoForward() const override;
    // A child of the folder item (the current folder for a null cursor) has the name, ignoring
    // case: message 1337/1340 and TRUE.
    BOOL LayoutNameExists(const QString& name, const CTreeCursor& folder);
    // The same for the current folder.
    BOOL LayoutNameExists(const QString& name) override;
    // Copies the file into the user's folder of the folder item (the current folder for a
    // null cursor), under a free name; the target path, empty when the copy failed.
    QString ImportLayoutFile(const QString& source, const CTreeCursor& folder);
    // The same into the current folder; FALSE when the copy failed.
    BOOL ImportLayoutFile(const QString& source) override;

    // The root when it is current, the current folder, or the current file's folder.
    CTreeCursor GetCurrentFolderItem() const;
    // The user's folder of the folder item: the user's layout-style folder with the item's
    // text when such a folder exists, else the user's folder itself (`*fallback` set).
    QString GetFolderPathOfItem(const CTreeCursor& folder, bool* fallback) const;

    // Commands: Delete (on the item of the last context menu) and Refresh.
    void OnDeleteLayout();
    void OnUpdateDeleteLayout(CCmdUI* pCmdUI);
    void OnRefresh();

    CTreeCursor GetRootItem() const { return rootItem; }
    CTreeCursor GetCurrentItem() const { return currentItem; }
    void SetContextItem(const CTreeCursor& item) { contextItem = item; }
    const QStringList& GetHistory() const { return history; }
    int GetHistoryPosition() const { return historyPosition; }
    // A file path that the drop would import at the point of the viewport, empty when the drop
    // is refused there.
    QString DropTargetFile(const QMimeData* data, const QPoint& point, CTreeCursor* folder) const;

    // The profile place of the last selection.
    static const QString kLastSelSection;
    static const QString kLastSelEntry;

protected:
    // The selection moved to `item`: a layout file is applied, recorded and remembered.
    void OnSelChanged(QTreeWidgetItem* item);
    // A right press picks no item: the shortcut menu acts on the item under the mouse
    // without applying it first (a broken layout could then never be deleted).
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CLxDoc* GetLayoutDoc() const;
    bool MergeLinkAttached() const;
    // Makes the item current; FALSE for a null item.
    BOOL SelectItem(QTreeWidgetItem* item);
    void ResetTree();
    void AddLayoutFiles(const QString& folder, const CTreeCursor& folderItem);
    CTreeCursor AddItem(const CTreeCursor& parent, const QString& text, int image, const QString& path);
    void SortChildren(QTreeWidgetItem* parent);
    // The item goes after the selection handler has returned.
    void RemoveItemLater(const QString& path);
    void RemoveItem(QTreeWidgetItem* item);
    void ForgetHistory(const QString& path);
    void MoveInHistory(int step);
    void ShowContextMenu(const CTreeCursor& item, const QPoint& globalPos);
    void SetDropHighlight(QTreeWidgetItem* item);

    CTreeCursor rootItem;
    CTreeCursor currentItem;
    CTreeCursor contextItem;
    std::vector<QIcon> imageList;
    bool dragAcceptable = false;
    int historyPosition = -1;
    bool recordHistory = true;
    QStringList history;
    QTreeWidgetItem* dropHighlight = nullptr;
    // The layout last applied from the tree; it outlives rebuilds.
    QString appliedPath;
    // Cleared while a selection only shows what the page holds.
    bool applySelection = true;
};

