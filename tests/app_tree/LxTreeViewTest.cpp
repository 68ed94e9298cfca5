// The layout tree over folders of its own: what it lists, the history of applied layouts,
// the remembered selection, import, delete, drops, and the style dialog's choice applied by
// the tree.
#include "TreeTestSupport.h"
#include "app/LayoutFileView.h"
#include "app/LayoutStyleDlg.h"
#include "app/LxTreeView.h"
#include "common/ModalDriver.h"
#include "layout/UserProfile.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

using namespace treetest;

namespace {

class LxTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        doc.SetMergeLink(&link);
        doc.AddView(&tree);
        tree.resize(300, 600);
    }
    void TearDown() override
    {
        doc.RemoveView(&tree);
        doc.SetMergeLink(&link);
    }
    // The root's children as "text" and each child's children as "text/child".
    QStringList Items() const
    {
        QStringList out;
        const CTreeCursor root = tree.GetRootItem();
        for (CTreeCursor folder = root.GetFirstChild(); folder; folder = folder.GetNextSibling()) {
            out << folder.GetText();
            for (CTreeCursor file = folder.GetFirstChild(); file; file = file.GetNextSibling())
                out << folder.GetText() + QLatin1Char('/') + file.GetText();
        }
        return out;
    }
    void Select(const QString& path) { tree.SelectItemByPath(path); }
    QString Current() const { return tree.GetSelectedLayoutPath(); }
    static void Settle() { QCoreApplication::processEvents(); }

    StyleFolders folders;
    RecordingShell shell;
    AttachedLink link;
    CLxDoc doc;
    CLxTreeView tree;
};

TEST_F(LxTreeViewTest, PopulateListsMyTemplatesThenUserThenSharedFolders)
{
    // Nothing at all: only the root, and nothing to restore.
    tree.Populate();
    EXPECT_EQ(tree.GetRootItem().GetText(), QStringLiteral("Lumarix Address Book"));
    EXPECT_TRUE(Items().isEmpty());
    tree.RestoreLastSelection();
    EXPECT_EQ(tree.GetCurrentItem(), tree.GetRootItem());
    EXPECT_TRUE(shell.applied.isEmpty());

    // Parts and old formats give no "My Templates".
    SettingsSandbox::Put(folders.User() + QStringLiteral("/part.lbp"), "x");
    SettingsSandbox::Put(folders.User() + QStringLiteral("/old.mbl"), "x");
    tree.Populate();
    EXPECT_TRUE(Items().isEmpty());

    for (const char* name : {"/Mine.LBX", "/Address/b.lbx", "/Address/A.lbl", "/Address/c.txt", "/zeta/z.lbx",
                             "/Address/deep/x.lbx"})
        SettingsSandbox::Put(folders.User() + QString::fromLatin1(name), "x");
    for (const char* name : {"/Address/s.lbx", "/Business/k.lbx", "/alpha/a.lbx"})
        SettingsSandbox::Put(folders.Shared() + QString::fromLatin1(name), "x");
    tree.Populate();
    // Root, folders and files each show their image of the strip.
    const CTreeCursor mine = tree.GetRootItem().GetFirstChild();
    EXPECT_EQ((std::vector<int>{tree.GetRootItem().GetImage(), mine.GetImage(), mine.GetFirstChild().GetImage()}),
              (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(mine.GetFirstChild().Item()->icon(0).isNull());
    EXPECT_EQ(Items(), (QStringList{"My Templates", "My Templates/Mine", "Address", "Address/A", "Address/b", "zeta",
                                    "zeta/z", "Address", "Address/s", "alpha", "alpha/a", "Business", "Business/k"}));
}

TEST_F(LxTreeViewTest, HistoryKeepsPathsThroughBackForwardRefreshAndDelete)
{
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Cat/%1.lbx").arg(QLatin1String(name))));
    tree.Populate();
    const QString a = folders.User() + QStringLiteral("/Cat/A.lbx"), b = folders.User() + QStringLiteral("/Cat/B.lbx"),
                  c = folders.User() + QStringLiteral("/Cat/C.lbx");
    Select(a);
    Select(b);
    Select(a);
    EXPECT_EQ(tree.GetHistory(), (QStringList{a, b, a}));
    EXPECT_TRUE(tree.CanGoBack());
    EXPECT_FALSE(tree.CanGoForward());
    tree.GoBack();
    EXPECT_EQ(Current(), b);
    EXPECT_TRUE(tree.CanGoForward());
    // A new selection drops the entries after the position.
    Select(c);
    EXPECT_EQ(tree.GetHistory(), (QStringList{a, b, c}));
    EXPECT_FALSE(tree.CanGoForward());
    EXPECT_EQ(shell.applied, (QStringList{a, b, a, b, c}));

    // A history move whose application fails still records the next selection.
    tree.GoBack();
    shell.fail = true;
    tree.GoBack();
    EXPECT_EQ(Current(), a);
    shell.fail = false;
    Select(c);
    EXPECT_EQ(tree.GetHistory(), (QStringList{a, c}));

    // Deleting an item takes it out of the history: Back does not stick on it.
    {
        MessageRecorder ok(IDOK);
        tree.SetContextItem(tree.FindItemByPath(c));
        tree.SendMessage(WM_COMMAND, CnCmd::DeleteLayout, 0);
        EXPECT_EQ(ok.ids(), std::vector<UINT>{6403});
        EXPECT_EQ(ok.messages.front().type & MB_DEFMASK, MB_DEFBUTTON2);
    }
    EXPECT_FALSE(QFileInfo::exists(c));
    // The current item went: the first file of its folder is selected, and recorded.
    EXPECT_EQ(Current(), a);
    EXPECT_EQ(tree.GetHistory(), (QStringList{a, a}));

    // Refresh starts the history again with the restored selection.
    Select(b);
    tree.SendMessage(WM_COMMAND, CnCmd::RefreshTree, 0);
    EXPECT_EQ(Current(), b);
    EXPECT_EQ(tree.GetHistory(), QStringList{b});
    EXPECT_FALSE(tree.CanGoBack());
    EXPECT_FALSE(tree.CanGoForward());

    // Cancel keeps the file and the item.
    MessageRecorder cancel(IDCANCEL);
    tree.SetContextItem(tree.FindItemByPath(a));
    tree.OnDeleteLayout();
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(tree.FindItemByPath(a));
}

// A main window that counts the "layout applied" messages.
class MainWindow : public QWidget, public CWnd {
public:
    MainWindow() : CWnd(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CnMsg::LayoutApplied)
            ++applied;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int applied = 0;
};

TEST_F(LxTreeViewTest, TheMainWindowHearsOfEachAppliedLayoutAndFindsTheTree)
{
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Cat/A.lbx")));
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Cat/B.lbx")));
    CWinApp app;
    EXPECT_EQ(GetTreeViewPane(), nullptr);
    MainWindow main;
    app.m_pMainWnd = &main;
    tree.setParent(&main);
    EXPECT_EQ(GetTreeViewPane(), &tree);
    tree.Populate();
    Select(folders.User() + QStringLiteral("/Cat/A.lbx"));
    shell.fail = true;
    Select(folders.User() + QStringLiteral("/Cat/B.lbx"));
    EXPECT_EQ(main.applied, 1);
    tree.setParent(nullptr);
    app.m_pMainWnd = nullptr;
}

TEST_F(LxTreeViewTest, NothingIsAppliedOrRecordedBeforeTheMergeLinkIsAttached)
{
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Cat/A.lbx")));
    link.attached = false;
    tree.Populate();
    tree.SelectFirstFile(tree.GetRootItem());
    EXPECT_TRUE(shell.applied.isEmpty());
    EXPECT_TRUE(tree.GetHistory().isEmpty());
    // The sheet is applied too unless the profile keeps the label type.
    link.attached = true;
    tree.OnRefresh();
    GetUserProfile().KeepLblTypeOnChgLay = 1;
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Cat/B.lbx")));
    tree.OnRefresh();
    Select(folders.User() + QStringLiteral("/Cat/B.lbx"));
    GetUserProfile().KeepLblTypeOnChgLay = 0;
    EXPECT_EQ(shell.modes, (std::vector<int>{1, 0, 0}));  // A, A again on refresh, B
}

TEST_F(LxTreeViewTest, LastSelectionSurvivesARestartAndFallsBackToTheFirstFile)
{
    for (const char* name : {"/a/One.lbx", "/b/Two.lbx"})
        ASSERT_TRUE(WriteLayout(folders.Shared() + QString::fromLatin1(name)));
    tree.Populate();
    Select(folders.Shared() + QStringLiteral("/b/Two.lbx"));
    EXPECT_EQ(LxProfile::Instance().GetProfileString(QStringLiteral("Settings\\LayoutTree"), QStringLiteral("LastSelItem"),
                                                     QString()),
              folders.Shared() + QStringLiteral("/b\\Two"));
    {
        // A new tree and settings read again from their files, as after a restart.
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
        LxProfile::Instance().SetRegistryKey(kRegistryKey);
        LxProfile::Instance().SetProfileName(kProfile);
        CLxTreeView again;
        doc.AddView(&again);
        again.OnInitialUpdate();
        again.RestoreLastSelection();
        EXPECT_EQ(again.GetSelectedLayoutPath(), folders.Shared() + QStringLiteral("/b/Two.lbx"));
        doc.RemoveView(&again);
    }
    // A remembered file that is gone: the first file of the tree.
    QFile::remove(folders.Shared() + QStringLiteral("/b/Two.lbx"));
    tree.Populate();
    tree.RestoreLastSelection();
    EXPECT_EQ(Current(), folders.Shared() + QStringLiteral("/a/One.lbx"));
}

TEST_F(LxTreeViewTest, AFileMissingOnDiskShowsTheMessageAndItsItemGoes)
{
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Cat/A.lbx")));
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Cat/B.lbx")));
    tree.Populate();
    Select(folders.User() + QStringLiteral("/Cat/A.lbx"));
    QFile::remove(folders.User() + QStringLiteral("/Cat/B.lbx"));
    MessageRecorder messages;
    Select(folders.User() + QStringLiteral("/Cat/B.lbx"));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{1350});
    // The item goes once the selection handler has returned.
    EXPECT_TRUE(tree.FindItemByPath(folders.User() + QStringLiteral("/Cat/B.lbx")));
    Settle();
    EXPECT_FALSE(tree.FindItemByPath(folders.User() + QStringLiteral("/Cat/B.lbx")));
    EXPECT_EQ(Items(), (QStringList{"Cat", "Cat/A"}));
    EXPECT_EQ(shell.applied.size(), 1);
}

// A right click picks the item for the shortcut menu and applies nothing: an imported layout
// that cannot be opened is deleted from its menu.
TEST_F(LxTreeViewTest, ARightClickOpensTheMenuOfAnItemWithoutApplyingIt)
{
    const QString good = folders.User() + QStringLiteral("/Cat/A.lbx");
    const QString broken = folders.User() + QStringLiteral("/Cat/Broken.lbx");
    ASSERT_TRUE(WriteLayout(good));
    ASSERT_TRUE(WriteLayout(broken));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    tree.Populate();
    tree.show();
    Select(good);
    Settle();
    tree.doItemsLayout();
    const QPoint at = tree.visualItemRect(tree.FindItemByPath(broken).Item()).center();

    const auto mouse = [this, at](QEvent::Type type) {
        QMouseEvent event(type, QPointF(at), QPointF(tree.viewport()->mapToGlobal(at)), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress);
    EXPECT_EQ(Current(), good);
    EXPECT_EQ(shell.applied, QStringList{good});

    // The menu of the item under the mouse: its Delete takes the file away.
    QStringList items;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            items << (action->isSeparator() ? QStringLiteral("|") : action->text());
            if (action->text() == u"&Delete")
                action->trigger();
        }
        menu->close();
    });
    MessageRecorder ok(IDOK);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &menu);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(items, (QStringList{"&Delete", "|", "&Refresh"}));
    EXPECT_EQ(ok.ids(), std::vector<UINT>{6403});
    EXPECT_FALSE(QFileInfo::exists(broken));
    EXPECT_EQ(Items(), (QStringList{"Cat", "Cat/A"}));
    EXPECT_EQ(Current(), good);
    EXPECT_EQ(shell.applied, QStringList{good});
}

TEST_F(LxTreeViewTest, ImportCopiesIntoTheUsersFolderUnderAFreeName)
{
    const QString source = folders.Outside() + QStringLiteral("/New.lbx");
    ASSERT_TRUE(WriteLayout(source));
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Cat/A.lbx")));
    ASSERT_TRUE(WriteLayout(folders.Shared() + QStringLiteral("/Shop/S.lbx")));
    ASSERT_TRUE(WriteLayout(folders.Shared() + QStringLiteral("/Cat/T.lbx")));
    tree.Populate();
    auto folderItem = [this](int index) {
        CTreeCursor item = tree.GetRootItem().GetFirstChild();
        for (int i = 0; i < index; ++i)
            item = item.GetNextSibling();
        return item;
    };
    ASSERT_EQ(Items(), (QStringList{"Cat", "Cat/A", "Cat", "Cat/T", "Shop", "Shop/S"}));

    // A shared category with a user folder of its name: copied there, the item added.
    EXPECT_EQ(tree.ImportLayoutFile(source, folderItem(1)), folders.User() + QStringLiteral("/Cat/New.lbx"));
    EXPECT_EQ(Items(), (QStringList{"Cat", "Cat/A", "Cat", "Cat/New", "Cat/T", "Shop", "Shop/S"}));

    // A shared category without one: the user's folder, and the tree is rebuilt.
    EXPECT_EQ(tree.ImportLayoutFile(source, folderItem(2)), folders.User() + QStringLiteral("/New.lbx"));
    EXPECT_EQ(Items().first(), QStringLiteral("My Templates"));
    EXPECT_TRUE(tree.FindItemByPath(folders.User() + QStringLiteral("/New.lbx")));

    // A name in the tree (any case) is refused with 1337/1340.
    {
        MessageRecorder messages;
        EXPECT_TRUE(tree.LayoutNameExists(QStringLiteral("new"), folderItem(0)));
        ASSERT_EQ(messages.ids(), std::vector<UINT>{1337});
        EXPECT_EQ(messages.messages.front().text, QStringLiteral("A style with the same name already exists."));
        EXPECT_FALSE(tree.LayoutNameExists(QStringLiteral("Other"), folderItem(0)));
    }
    // A file on disk only gets a numbered copy.
    ASSERT_TRUE(QFile::copy(source, folders.User() + QStringLiteral("/Cat/Late.lbx")));
    const QString late = folders.Outside() + QStringLiteral("/Late.lbx");
    ASSERT_TRUE(QFile::copy(source, late));
    EXPECT_EQ(tree.ImportLayoutFile(late, folderItem(1)), folders.User() + QStringLiteral("/Cat/Late1.lbx"));
}

TEST_F(LxTreeViewTest, DropsImportLayoutsOntoFoldersOnly)
{
    const QString layout = folders.Outside() + QStringLiteral("/Dropped.lbx");
    ASSERT_TRUE(WriteLayout(layout));
    SettingsSandbox::Put(folders.Outside() + QStringLiteral("/notes.txt"), "x");
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Cat/A.lbx")));
    tree.Populate();
    tree.show();
    const CTreeCursor folder = tree.GetRootItem().GetFirstChild();
    const CTreeCursor file = folder.GetFirstChild();
    folder.Item()->setExpanded(true);
    Settle();
    tree.doItemsLayout();
    const QPoint onFolder = tree.visualItemRect(folder.Item()).center();
    const QPoint onFile = tree.visualItemRect(file.Item()).center();
    // As a drag does it: enter, move over the point (which answers whether a drop is
    // taken there), then the drop.
    auto drop = [this](const QString& path, QPoint at) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &event);
        EXPECT_EQ(move.isAccepted(), event.isAccepted());
        return event.isAccepted();
    };
    ASSERT_EQ(tree.itemAt(onFolder), folder.Item());
    ASSERT_EQ(tree.itemAt(onFile), file.Item());
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(layout)});
        EXPECT_EQ(tree.DropTargetFile(&data, onFolder, nullptr), layout);
    }
    EXPECT_FALSE(drop(layout, onFile));
    EXPECT_FALSE(drop(folders.Outside() + QStringLiteral("/notes.txt"), onFolder));
    EXPECT_EQ(Items(), (QStringList{"Cat", "Cat/A"}));
    EXPECT_TRUE(drop(layout, onFolder));
    EXPECT_EQ(Items(), (QStringList{"Cat", "Cat/A", "Cat/Dropped"}));
    EXPECT_TRUE(QFileInfo::exists(folders.User() + QStringLiteral("/Cat/Dropped.lbx")));
    // The same name again is refused.
    MessageRecorder messages;
    EXPECT_TRUE(drop(layout, onFolder));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{1337});
    EXPECT_FALSE(QFileInfo::exists(folders.User() + QStringLiteral("/Cat/Dropped1.lbx")));
}

TEST_F(LxTreeViewTest, AStyleChosenFromMyTemplatesIsAppliedByTheTree)
{
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Mine.lbx")));
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Other.lbx")));
    tree.Populate();
    tree.RestoreLastSelection();
    const QString start = tree.GetCurrentStylePath();
    EXPECT_EQ(start, folders.User() + QStringLiteral("/Mine.lbx"));

    CLayoutStyleDlg dlg;
    dlg.selectedPath = start;
    WhenModalShows<CLayoutStyleDlg>([](CLayoutStyleDlg* d) {
        CLayoutFileView* list = d->GetStyleList();
        // The dialog starts on "My Templates" with the tree's file current.
        EXPECT_EQ(d->GetCategoryTree().GetSelectedCursor().GetText(), QStringLiteral("My Templates"));
        EXPECT_EQ(list->GetItemText(list->GetCurSel()), QStringLiteral("Mine.lbx"));
        list->grab();  // draws the thumbnails
        list->SetCurSel(1);
        d->OnStyleChanged();
        d->OnOK();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    tree.SelectItemByPath(dlg.selectedPath);
    EXPECT_EQ(Current(), folders.User() + QStringLiteral("/Other.lbx"));
    EXPECT_EQ(shell.applied.back(), folders.User() + QStringLiteral("/Other.lbx"));
}

TEST_F(LxTreeViewTest, TheStyleDialogStartsOnTheCategoryAndCellOfTheFile)
{
    ASSERT_TRUE(WriteLayout(folders.User() + QStringLiteral("/Shop/One.lbx")));
    for (const char* name : {"/Shop/b.lbx", "/Shop/A.lbx", "/Shop/c.mbl"})
        ASSERT_TRUE(WriteLayout(folders.Shared() + QString::fromLatin1(name)));
    CLayoutStyleDlg dlg;
    dlg.selectedPath = folders.Shared() + QStringLiteral("/Shop/b.lbx");
    WhenModalShows<CLayoutStyleDlg>([&](CLayoutStyleDlg* d) {
        // Categories: the top item, the user's "Shop", then the shared "Shop".
        const CTreeCursor top = d->GetCategoryTree().GetRootCursor();
        EXPECT_EQ(top.GetText(), QStringLiteral("Layout Style"));
        EXPECT_EQ(d->GetCategoryFolder(), folders.Shared() + QStringLiteral("/Shop"));
        EXPECT_EQ(d->GetCategoryTree().GetSelectedCursor(), top.GetFirstChild().GetNextSibling());
        // The dialog shows ".mbl" files too; the file started from is current.
        CLayoutFileView* list = d->GetStyleList();
        EXPECT_EQ(list->GetCount(), 3);
        EXPECT_EQ(list->GetItemText(list->GetCurSel()), QStringLiteral("b.lbx"));
        d->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(LxTreeViewTest, TheStyleDialogKeepsOkDisabledForEmptyAndBrokenChoices)
{
    SettingsSandbox::Put(folders.Shared() + QStringLiteral("/Broken/bad.lbx"), "not a layout");
    CLayoutStyleDlg dlg;
    WhenModalShows<CLayoutStyleDlg>([&](CLayoutStyleDlg* d) {
        QWidget* ok = d->GetDlgItem(IDOK);
        // An empty path: the top item, no items, OK disabled.
        EXPECT_EQ(d->GetCategoryFolder(), QString());
        EXPECT_EQ(d->GetStyleList()->GetCurSel(), -1);
        EXPECT_FALSE(ok->isEnabled());
        d->SelectCategory(folders.Shared() + QStringLiteral("/Broken"));
        d->GetStyleList()->grab();
        d->OnStyleChanged();
        EXPECT_EQ(d->GetStyleList()->GetThumbState(0), CLayoutFileView::ThumbState::Failed);
        EXPECT_FALSE(ok->isEnabled());
        d->OnOK();
        EXPECT_TRUE(d->isVisible());
        d->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

}  // namespace
