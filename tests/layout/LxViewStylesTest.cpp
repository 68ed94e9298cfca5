// The layout view's style messages, text transform commands and the link command.
#include "ObjectTestSupport.h"
#include "resources/CnCommandIds.h"

#include "common/TestResourceLibrary.h"
#include "graphics/RectObj.h"
#include "layout/LxObjCells.h"
#include "layout/LxPanel.h"
#include "layout/LxView.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxUrlOpener.h"
#include "resources/CnMessageIds.h"
#include "text/FontPanel.h"
#include "text/TextObj.h"
#include "text/TextPanel.h"
#include "table/CableObj.h"
#include "table/TableObj.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>

#include <vector>

namespace {

// A cell object that takes fonts and keeps the style groups it was given.
class FontCell : public CLxObj {
public:
    using CLxObj::CLxObj;
    // The answer holds just those asked-for bits this cell supports. A query for 0x108 gives
    // 0x100, which is non-zero, so the cell counts as taking fonts; a plain CLxObj lacks this
    // override.
    UINT GetCapabilities(UINT mask) const override { return mask & (0x100 | LxAttr::ObjectBase); }
    int LoadStyleFromPanel(UINT group, int, CLxPanel*) override
    {
        groups.push_back(group);
        return 1;
    }
    int StoreStyleToPanel(UINT, int, CLxPanel*) override { return 1; }
    std::vector<UINT> groups;
};

// A table of two cells: one object that takes fonts, one that does not (the table's own cells
// are replaced by these two).
template <typename Base>
class CellTable : public Base {
public:
    // The order of the two cells matters: Fonts() casts the first one to FontCell without a check.
    // The vector holds raw pointers, so this class must free them itself.
    explicit CellTable(const RECT& r) : Base(r)
    {
        cells = {new FontCell(r), new CLxObj(r)};
        for (CLxObj* cell : cells)
            cell->m_pParent = this;
    }
    // The cells are freed before the Base destructor runs. By then virtual calls no longer reach
    // the overrides below, so Base cannot come back to these objects through them.
    ~CellTable() override
    {
        for (CLxObj* cell : cells)
            cell->Delete();
    }
    int GetCellCount() override { return int(cells.size()); }
    // A negative index has to be caught before the cast to size_t, which would turn -1 into a huge
    // position. Any index outside the vector gives nullptr.
    CLxObj* GetCellObject(int i) override { return i >= 0 && i < int(cells.size()) ? cells[size_t(i)] : nullptr; }
    // The cell keeps its object: the walker's hand-back is ignored.
    LxObjPtr DetachCellObject(int i) override { return LxObjPtr(cells[size_t(i)]); }
    // DetachCellObject hands out an owning pointer while the vector still holds the same object.
    // Releasing it here keeps that pointer's destructor from deleting a cell that the table goes
    // on using and later frees itself.
    void SetCellObject(int, LxObjPtr obj) override { static_cast<void>(obj.release()); }
    FontCell* Fonts() const { return static_cast<FontCell*>(cells[0]); }
    std::vector<CLxObj*> cells;
};

class LxViewStylesTest : public ObjectTest {
protected:
    // The base set-up comes first because the view is then attached to its document. The URL
    // handler records each address and reports success, so the tests can check links without
    // opening anything; the handler it replaces is kept for TearDown.
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_doc.AddView(&view);
        m_opener = LxUrlOpener::SetHandler([this](const QString& url) {
            opened.push_back(url);
            return true;
        });
    }
    // Undoes SetUp in reverse order. The handler captures this fixture, so it must be gone before
    // the fixture is destroyed. The view must leave the document too: as a member of the derived
    // class it is destroyed before the base's members.
    void TearDown() override
    {
        LxUrlOpener::SetHandler(m_opener);
        m_doc.RemoveView(&view);
        ObjectTest::TearDown();
    }
    CLxObj* AddRect(const RECT& r)
    {
        auto* obj = new CRectObj(r);
        m_doc.AddObject(obj, FALSE);
        return obj;
    }

    // Declared before the view, so the resources are constructed earlier and outlive it.
    TestResourceLibrary m_resources;
    CLxView view;
    std::vector<QString> opened;
    LxUrlOpener::Handler m_opener;
};

TEST_F(LxViewStylesTest, ColourMessageChangesTheSelectionInOneStepAndEveryPanel)
{
    std::vector<CLxObj*> objects;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(AddRect(RECT(100 * i, 0, 100 * i + 80, 80)));
        // TRUE adds to the selection, so after the loop all three objects are selected, with left
        // edges at 0, 100 and 200.
        view.Select(objects.back(), TRUE);
    }
    CUndoManager* undo = m_doc.GetCurrentUndoManager();
    // Steps are counted relative to this point, so whatever the set-up put on the undo list does
    // not matter.
    const int steps = undo->GetStepCount();
    // The first parameter picks the pen as the colour to change, and the second carries the colour
    // itself rather than a pointer.
    view.SendMessage(CnMsg::ColorStyle, LxColorKind::Pen, LPARAM(RGB(1, 2, 3)));
    ASSERT_EQ(undo->GetStepCount(), steps + 1);
    EXPECT_EQ(undo->GetNewestStep()->tag, UINT(1206));
    EXPECT_EQ(undo->GetNewestStep()->records.size(), 3u);
    for (CLxObj* obj : objects)
        EXPECT_EQ(obj->m_pen.lopnColor, RGB(1, 2, 3));
    EXPECT_TRUE(m_doc.IsModified());
    const std::vector<CLxPanel*>& panels = CLxPanelList::Instance().Panels();
    // Without this check an empty panel list would let the loop below pass without testing
    // anything.
    ASSERT_FALSE(panels.empty());
    for (CLxPanel* panel : panels) {
        if (panel->GetSupportedMask(LxAttr::Colors)) {
            EXPECT_EQ(panel->m_pen.lopnColor, RGB(1, 2, 3));
        }
    }
}

TEST_F(LxViewStylesTest, FontStyleReachesTableCellsOnceAndTheTextDefaults)
{
    // Table and cable get the same kind of cells, so a difference in the result comes from the
    // container's type and not from what its cells accept.
    auto* table = new CellTable<CTableObj>(RECT(0, 0, 500, 500));
    auto* cable = new CellTable<CCableObj>(RECT(600, 0, 900, 500));
    m_doc.AddObject(table, FALSE);
    m_doc.AddObject(cable, FALSE);
    view.Select(table, FALSE);
    view.Select(cable, TRUE);
    CFontPanel style;
    CLxFontInfo face;
    // The panel's own default font is read, given another face and stored back, so the other font
    // attributes stay as they were.
    style.GetDefaultFont(face);
    face.SetFaceName(u"DejaVu Serif");
    style.StoreFont(face);

    CUndoManager* undo = m_doc.GetCurrentUndoManager();
    const int steps = undo->GetStepCount();
    // The message carries the address of a local panel. This works because SendMessage returns
    // after the message has been handled, while the panel still exists.
    view.SendMessage(CnMsg::FontStyle, 1, reinterpret_cast<LPARAM>(&style));
    ASSERT_EQ(undo->GetStepCount(), steps + 1);
    EXPECT_EQ(undo->GetNewestStep()->tag, UINT(1204));
    EXPECT_EQ(undo->GetNewestStep()->records.size(), 1u) << "the table once";
    // Comparing the whole vector checks the count as well as the group: a second delivery would
    // leave {0x108, 0x108} and fail.
    EXPECT_EQ(table->Fonts()->groups, std::vector<UINT>{0x108});
    EXPECT_TRUE(cable->Fonts()->groups.empty()) << "a cable label keeps its fonts";
    CLxFontInfo defaults;
    CTextObj::TextPanel()->GetDefaultFont(defaults);
    EXPECT_EQ(defaults.FaceName(), QStringLiteral("DejaVu Serif"));
}

// An object that takes paragraph styles and keeps what it was given.
class ParagraphObj : public CRectObj {
public:
    using CRectObj::CRectObj;
    UINT GetCapabilities(UINT mask) const override { return mask & (0x200 | LxAttr::ObjectBase); }
    // The panel pointer is kept along with the group and flags, so that a test can tell whether
    // the selection was handed the sender's panel or none.
    int LoadStyleFromPanel(UINT group, int flags, CLxPanel* panel) override
    {
        given.push_back({group, flags, panel});
        return 1;
    }
    struct Given {
        UINT group;
        int flags;
        CLxPanel* panel;
        // Lets the vectors of records be compared as a whole with EXPECT_EQ.
        bool operator==(const Given&) const = default;
    };
    std::vector<Given> given;
};

TEST_F(LxViewStylesTest, ParagraphStyleReachesTheObjectsThatTakeIt)
{
    auto* paragraph = new ParagraphObj(RECT(0, 0, 100, 100));
    m_doc.AddObject(paragraph, FALSE);
    CLxObj* plain = AddRect(RECT(200, 0, 300, 100));
    view.Select(paragraph, FALSE);
    view.Select(plain, TRUE);
    CTextPanel style;
    CUndoManager* undo = m_doc.GetCurrentUndoManager();
    const int steps = undo->GetStepCount();
    // The 3 sent here comes back as the flags in the record checked below, whereas the panel's
    // address does not: the object sees nullptr.
    EXPECT_TRUE(view.SendMessage(CnMsg::ParagraphStyle, 3, reinterpret_cast<LPARAM>(&style)));
    ASSERT_EQ(undo->GetStepCount(), steps + 1);
    EXPECT_EQ(undo->GetNewestStep()->tag, UINT(1204));
    EXPECT_EQ(undo->GetNewestStep()->records.size(), 1u) << "only the object that takes paragraphs";
    // The selection takes the group with the flags; its data stays with the edited text.
    EXPECT_EQ(paragraph->given, (std::vector<ParagraphObj::Given>{{0x200, 3, nullptr}}));
    EXPECT_TRUE(m_doc.IsModified());

    // Nothing that takes paragraphs: no step.
    view.Select(plain, FALSE);
    // Replacing the selection with the plain object leaves no taker, so the message answers FALSE
    // and the step count stays at the one step made above.
    EXPECT_FALSE(view.SendMessage(CnMsg::ParagraphStyle, 3, reinterpret_cast<LPARAM>(&style)));
    EXPECT_EQ(undo->GetStepCount(), steps + 1);
}

TEST_F(LxViewStylesTest, TextTransformChangesNothingAndTranslationCommandsLeaveTheMenu)
{
    CLxObj* obj = AddRect(RECT(0, 0, 100, 100));
    view.Select(obj, FALSE);
    const int steps = m_doc.GetCurrentUndoManager()->GetStepCount();
    // Adding the object may have marked the document as modified, so the flag is cleared to make
    // the later check speak for the command alone.
    m_doc.SetModifiedFlag(FALSE);
    view.SendMessage(WM_COMMAND, CnCmd::TextTransform, 0);
    EXPECT_EQ(m_doc.GetCurrentUndoManager()->GetStepCount(), steps);
    EXPECT_FALSE(m_doc.IsModified());

    QMenu menu;
    for (UINT id : {UINT(CnCmd::Translate1), UINT(CnCmd::Translate2)}) {
        QAction* action = menu.addAction(QString::number(id));
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_pAction = action;
        EXPECT_TRUE(ui.DoUpdate(&view, TRUE));
        // The action can still be read after it has left the menu, since removing a QAction from a
        // widget does not delete it.
        EXPECT_FALSE(action->isEnabled());
        EXPECT_FALSE(menu.actions().contains(action));
    }
    // A contrast to the loop above: the transform command changes nothing when sent, yet its entry
    // must stay in the menu.
    QAction* transform = menu.addAction(QStringLiteral("transform"));
    CCmdUI ui;
    ui.m_nID = CnCmd::TextTransform;
    ui.m_pAction = transform;
    EXPECT_TRUE(ui.DoUpdate(&view, TRUE));
    EXPECT_TRUE(menu.actions().contains(transform));
}

TEST_F(LxViewStylesTest, LinksOpenOnlyWebAddressesAndDocuments)
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("notes.txt"));
    const QString program = dir.filePath(QStringLiteral("run.sh"));
    for (const QString& path : {document, program}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Adds the owner's execute bit to the existing permissions. Both files hold the same single
    // byte, so the program differs from the document in its name and this bit.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QString documentUrl = QUrl::fromLocalFile(document).toString();
    struct Case {
        QString text;
        QString opened;  // empty: nothing opens
    };
    const Case cases[] = {
        {QStringLiteral("http://example.org/a"), QStringLiteral("http://example.org/a")},
        {QStringLiteral("  HTTPS://example.org"), QStringLiteral("HTTPS://example.org")},
        {QStringLiteral("www.example.org"), QStringLiteral("http://www.example.org")},
        {documentUrl, documentUrl},
        {QUrl::fromLocalFile(program).toString(), QString()},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.txt"))).toString(), QString()},
        {QUrl::fromLocalFile(dir.path()).toString(), QString()},
        {QStringLiteral("/bin/sh"), QString()},
        {QStringLiteral("mailto:someone@example.org"), QString()},
    };
    for (const Case& c : cases) {
        // Clearing first means that each case is judged by its own result; the comparison then
        // demands exactly one opened address, or none where the expected text is empty.
        opened.clear();
        CLxView::OpenLink(c.text);
        EXPECT_EQ(opened, c.opened.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.opened}) << c.text.toStdString();
    }

    // Nothing to take the link from: the support address.
    opened.clear();
    view.SendMessage(WM_COMMAND, CnCmd::OpenLink, 0);
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("http://support.quenral.example/")});
}

}  // namespace
