// The Options dialog, offscreen and run modally as the main frame runs it: the camera list
// through a stand-in camera library, the direct-print choice and its user mark, the style
// folder (emptied, changed and rebuilding the layout tree) and Cancel storing nothing.
#include "SettingsFiles.h"
#include "app/CnOptionDlg.h"
#include "app/LxTreeView.h"
#include "app_tree/TreeTestSupport.h"
#include "Camera/CapDS.h"
#include "common/ModalDriver.h"
#include "layout/DataFolders.h"
#include "layout/UserProfile.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>

using namespace treetest;

namespace {

// A camera library that lists the given devices and opens none.
class StandInCamera : public CCapDS {
public:
    explicit StandInCamera(QStringList names) : m_names(std::move(names)) {}
    void SetCamera(int index) override { m_current = index; }
    int GetCameraList(QStringList& names, int capacity, int& current) override
    {
        // The list is cut to capacity, but the current index is passed on unchecked. With two
        // devices and a stored index of 3, the dialog therefore receives 3 and has to cope with
        // it.
        names = m_names.mid(0, capacity);
        current = m_current;
        return int(names.size());
    }
    // From here on every call that would open a device or fetch a picture fails, so the dialog can
    // list cameras but never gets an image.
    BOOL Initialize(QWidget*) override { return FALSE; }
    BOOL Start() override { return FALSE; }
    int GetFrameInterval() const override { return 0; }
    EBitmap2* GetSample(int) override { return nullptr; }
    BOOL GetSample(EBitmap2&, int) override { return FALSE; }
    void CleanUp() override {}

private:
    QStringList m_names;
    int m_current = 0;
};

// Installs the stand-in library with these devices, or no library at all.
class Cameras {
public:
    explicit Cameras(const QStringList& names, bool library = true)
        : m_previous(CCapDS::SetMaker(library ? CCapDS::Maker([names] { return std::make_unique<StandInCamera>(names); })
                                              : CCapDS::Maker()))
    {
    }
    ~Cameras() { CCapDS::SetMaker(std::move(m_previous)); }

private:
    CCapDS::Maker m_previous;
};

const QString kCameraSection = QStringLiteral("Layout Settings");
const QString kCameraEntry = QStringLiteral("ImpImgCameraNumber");

// Gives null when the dialog has no control with this number or when it is of another type.
template <typename T>
T* Control(CCnOptionDlg* dlg, int id)
{
    return qobject_cast<T*>(dlg->GetDlgItem(id));
}

class CnOptionDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        // The settings are shared by the whole program, so they are reset here and again in
        // TearDown to keep one test from affecting the next.
        CLayoutSheet::GetSettings() = CLayoutSheet::Settings();
        // A copy, as in the frame: the dialog edits this one, and the profile itself stays as it
        // is.
        working = GetUserProfile();
    }
    void TearDown() override { CLayoutSheet::GetSettings() = CLayoutSheet::Settings(); }

    // Runs the dialog as the frame does; `act` plays the user and ends it. After OK the
    // dialog's results are applied.
    intptr_t Run(const std::function<void(CCnOptionDlg*)>& act)
    {
        CCnOptionDlg dlg;
        dlg.SetUp(&working, &doc);
        // The dialog does not fetch this by itself in SetUp, so the caller fills it in, and it
        // must happen before DoModal for the box to show the stored state.
        dlg.m_bDirectPrint = CLayoutSheet::GetSettings().directPrint;
        // Has to be registered before DoModal, which returns only when act has ended the dialog.
        WhenModalShows<CCnOptionDlg>(act);
        const intptr_t result = dlg.DoModal();
        // Closing with OK is not the whole job: the settings change when the caller applies the
        // results. After Cancel this step is skipped.
        if (result == IDOK)
            dlg.ApplyOptions();
        // Copied out because the dialog ends with this function. It is set after Cancel too, so it
        // tells what the dialog held and not what was stored.
        folder = dlg.m_strTemplateFolder;
        return result;
    }

    StyleFolders folders;
    CLxDoc doc;
    CUserProfile working;
    QString folder;
};

}  // namespace

TEST_F(CnOptionDlgTest, CameraListAndTheIndexOkWrites)
{
    const QStringList two = {QStringLiteral("Desk Camera"), QStringLiteral("USB Video")};
    const QString none = QStringLiteral("(None)");
    // The stored number goes in, and the number found after OK comes out. 3 with two devices
    // selects nothing and stays 3, unless the user picks entry 0, which writes 0. Without a
    // library or a device, "(None)" is selected at index 0, and OK replaces the stored number with
    // 0.
    const struct {
        const char* what;
        QStringList devices;
        bool library;
        int stored;
        int pick;  // the entry the user picks, -1 none
        QStringList entries;
        int selected;
        int written;
    } cases[] = {
        {"stored index selects its camera", two, true, 1, -1, two, 1, 1},
        {"index past the list selects nothing and stays", two, true, 3, -1, two, -1, 3},
        {"the user's pick is written", two, true, 3, 0, two, -1, 0},
        {"no camera library", {}, false, 2, -1, {none}, 0, 0},
        {"no device", {}, true, 1, -1, {none}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Cameras cameras(c.devices, c.library);
        LxProfile::Instance().WriteProfileInt(kCameraSection, kCameraEntry, c.stored);
        QStringList entries;
        // currentIndex never gives -2, so a callback that did not run cannot pass for an empty
        // selection, which is -1.
        int selected = -2;
        EXPECT_EQ(Run([&](CCnOptionDlg* dlg) {
                      auto* combo = Control<QComboBox>(dlg, CCnOptionDlg::kCamera);
                      ASSERT_NE(combo, nullptr);
                      for (int i = 0; i < combo->count(); ++i)
                          entries << combo->itemText(i);
                      selected = combo->currentIndex();
                      if (c.pick >= 0) {
                          combo->setCurrentIndex(c.pick);
                          // Qt sends activated only when the user makes the choice and not for
                          // setCurrentIndex, so the signal is sent by hand to stand for the user.
                          emit combo->activated(c.pick);
                      }
                      dlg->OnOK();
                  }),
                  IDOK);
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(selected, c.selected);
        // The default of -1 appears in no row's written column, so a missing entry fails the
        // check.
        EXPECT_EQ(LxProfile::Instance().GetProfileInt(kCameraSection, kCameraEntry, -1), c.written);
    }
}

TEST_F(CnOptionDlgTest, DirectPrintMarkedAsChosenOnlyWhenItChanged)
{
    // The mark is set when the value after OK differs from the one at the start, and it is not
    // taken away again. One click on 0 gives 1 and sets the mark, while two clicks end at 0 and
    // leave the mark as it was.
    const struct {
        int value;
        BOOL chosen;
        int clicks;
        int valueAfter;
        BOOL chosenAfter;
    } cases[] = {
        {0, FALSE, 2, 0, FALSE},  // toggled and back: not the user's choice yet
        {1, TRUE, 2, 1, TRUE},    // toggled and back: still the user's choice
        {0, FALSE, 1, 1, TRUE},
        {1, TRUE, 1, 0, TRUE},
        {1, FALSE, 0, 1, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.chosen << " " << c.clicks);
        // A reference to the shared settings and not a copy, so the checks after Run see what
        // ApplyOptions wrote.
        CLayoutSheet::Settings& s = CLayoutSheet::GetSettings();
        s.directPrint = c.value;
        s.directPrintChosen = c.chosen;
        EXPECT_EQ(Run([&](CCnOptionDlg* dlg) {
                      auto* box = Control<QAbstractButton>(dlg, CCnOptionDlg::kDirectPrint);
                      ASSERT_NE(box, nullptr);
                      EXPECT_EQ(box->isChecked(), c.value != 0);
                      for (int i = 0; i < c.clicks; ++i)
                          box->click();
                      dlg->OnOK();
                  }),
                  IDOK);
        EXPECT_EQ(s.directPrint, c.valueAfter);
        EXPECT_EQ(s.directPrintChosen, c.chosenAfter);
    }
}

TEST_F(CnOptionDlgTest, FolderShownAndAnEmptiedFolderKeepsTheStoredOne)
{
    QString shown;
    EXPECT_EQ(Run([&](CCnOptionDlg* dlg) {
                  auto* edit = Control<QLineEdit>(dlg, CCnOptionDlg::kFolder);
                  ASSERT_NE(edit, nullptr);
                  shown = edit->text();
                  // Clearing the field empties the dialog's own folder, but after OK the stored
                  // folder must still be the user's one.
                  edit->clear();
                  dlg->OnOK();
              }),
              IDOK);
    EXPECT_EQ(shown, folders.User());
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(GetDataFolder(LxDataKind::LayoutStyle), folders.User());
}

TEST_F(CnOptionDlgTest, ModifyBrowsesFromTheShownFolder)
{
    // The browser's file model finds only folders that exist, so the one to be picked is created
    // first.
    QDir().mkpath(folders.Outside());
    const struct {
        bool accept;
        QString expected;
    } cases[] = {{false, folders.User()}, {true, folders.Outside()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept);
        QString title, shownAfter;
        Run([&](CCnOptionDlg* dlg) {
            // Registered before the click, because the click opens the browser modally and returns
            // only when it has closed. The callback thus runs inside two nested modal loops.
            WhenModalShows<QFileDialog>([&](QFileDialog* browser) {
                title = browser->windowTitle();
                if (!c.accept) {
                    browser->reject();
                    return;
                }
                // The user picks the folder in the list. (selectFile would leave the name field
                // alone once the window is active and the field has the focus: the start folder
                // stayed typed there and was taken, as soon as the window came up before this ran.)
                auto* list = browser->findChild<QListView*>(QStringLiteral("listView"));
                // A missing list view leads to a null model, so the one check below covers both.
                auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
                ASSERT_NE(model, nullptr);
                // The folder to pick has to appear as a row in the list, so its parent is opened
                // first.
                browser->setDirectory(folders.Root());
                const QModelIndex row = model->index(folders.Outside());
                ASSERT_TRUE(row.isValid());
                list->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                // accept is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog*>(browser)->accept();
            });
            Control<QAbstractButton>(dlg, CCnOptionDlg::kModify)->click();
            shownAfter = Control<QLineEdit>(dlg, CCnOptionDlg::kFolder)->text();
            // The box is cancelled even in the row where a folder was accepted. The picked folder
            // must be in the field and in the dialog's member by then, without any OK.
            dlg->OnCancel();
        });
        EXPECT_EQ(title, QStringLiteral("Default Layout Style Folder:"));
        EXPECT_EQ(shownAfter, c.expected);
        EXPECT_EQ(folder, c.expected);
    }
}

TEST_F(CnOptionDlgTest, OkTakesTheLabelTypeChoiceIntoTheWorkingCopyOnly)
{
    // Set to 0 so that the single click has a known result of 1, whatever the profile holds.
    working.KeepLblTypeOnChgLay = 0;
    const int before = GetUserProfile().KeepLblTypeOnChgLay;
    EXPECT_EQ(Run([](CCnOptionDlg* dlg) {
                  Control<QAbstractButton>(dlg, CCnOptionDlg::kKeepLabelType)->click();
                  dlg->OnOK();
              }),
              IDOK);
    EXPECT_EQ(working.KeepLblTypeOnChgLay, 1);
    EXPECT_EQ(GetUserProfile().KeepLblTypeOnChgLay, before) << "the owner copies it back";
}

TEST_F(CnOptionDlgTest, CancelStoresNothing)
{
    Cameras cameras({QStringLiteral("Desk Camera"), QStringLiteral("USB Video")});
    LxProfile::Instance().WriteProfileInt(kCameraSection, kCameraEntry, 1);
    CLayoutSheet::GetSettings().directPrint = 0;
    working.KeepLblTypeOnChgLay = 0;
    // Taken after the camera number has been written, so that entry is part of the comparison. An
    // empty snapshot is refused, as two empty ones would match and prove nothing.
    const auto files = SettingsFiles();
    ASSERT_FALSE(files.isEmpty());

    EXPECT_EQ(Run([&](CCnOptionDlg* dlg) {
                  // Each setting is given a value that differs from the stored one, for example
                  // camera 0 against the stored 1. A write that slipped through on Cancel would
                  // show up in the checks below.
                  Control<QLineEdit>(dlg, CCnOptionDlg::kFolder)->setText(folders.Outside());
                  Control<QAbstractButton>(dlg, CCnOptionDlg::kKeepLabelType)->click();
                  Control<QAbstractButton>(dlg, CCnOptionDlg::kDirectPrint)->click();
                  auto* combo = Control<QComboBox>(dlg, CCnOptionDlg::kCamera);
                  combo->setCurrentIndex(0);
                  emit combo->activated(0);
                  dlg->OnCancel();
              }),
              IDCANCEL);
    EXPECT_EQ(SettingsFiles(), files);
    EXPECT_EQ(working.KeepLblTypeOnChgLay, 0);
    EXPECT_EQ(CLayoutSheet::GetSettings().directPrint, 0);
    EXPECT_FALSE(CLayoutSheet::GetSettings().directPrintChosen);
    EXPECT_EQ(GetDataFolder(LxDataKind::LayoutStyle), folders.User());
}

TEST_F(CnOptionDlgTest, ChangedStyleFolderRebuildsTheTree)
{
    RecordingShell shell;
    AttachedLink link;
    CLxTreeView tree;
    doc.SetMergeLink(&link);
    doc.AddView(&tree);
    // Each style folder gets one layout file in a subfolder with a different name, so a selected
    // path tells which folder the tree was built from.
    ASSERT_TRUE(SettingsSandbox::Put(folders.User() + QStringLiteral("/Address/mine.lbx"), "x"));
    ASSERT_TRUE(SettingsSandbox::Put(folders.Outside() + QStringLiteral("/Moved/other.lbx"), "x"));
    ASSERT_TRUE(tree.Populate());

    // What the frame does around the dialog.
    const auto runOptions = [&](const QString& typed) {
        // Read before the dialog runs, because Run already applies the new folder on OK and the
        // two could not be told apart afterwards.
        const QString before = GetDataFolder(LxDataKind::LayoutStyle);
        const intptr_t result = Run([&](CCnOptionDlg* dlg) {
            Control<QLineEdit>(dlg, CCnOptionDlg::kFolder)->setText(typed);
            dlg->OnOK();
        });
        // The tree is rebuilt only after OK and only if the folder really changed. The first file
        // is selected only if the rebuild succeeded.
        if (result == IDOK && folder != before && tree.Populate())
            tree.SelectFirstFile(tree.GetRootItem());
    };

    runOptions(folders.User());
    EXPECT_TRUE(shell.applied.isEmpty()) << "the same folder leaves the tree alone";

    runOptions(folders.Outside());
    EXPECT_EQ(GetDataFolder(LxDataKind::LayoutStyle), folders.Outside());
    ASSERT_FALSE(shell.applied.isEmpty());
    // The first file lies one level down, in Moved, so the selection has to go past the folder to
    // the file and apply it.
    EXPECT_EQ(shell.applied.last(), folders.Outside() + QStringLiteral("/Moved/other.lbx"));
    EXPECT_EQ(tree.GetSelectedLayoutPath(), folders.Outside() + QStringLiteral("/Moved/other.lbx"));
    // The tree is local while the document belongs to the fixture and lives longer, so the view is
    // taken out before the tree is destroyed.
    doc.RemoveView(&tree);
}
