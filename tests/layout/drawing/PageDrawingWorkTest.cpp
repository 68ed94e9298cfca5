// A page whose objects ask for more drawing than a page may take stops where its bound is
// passed, however deep in groups and tables the objects sit: nothing after it is drawn, and
// the page drawing says that it stopped.
#include "common/PageWorkBound.h"
#include "decor/CalendarObj.h"
#include "graphics/GrpObj.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/ObjectTestSupport.h"
#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/LxString.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// An object that counts the times it is drawn and fills its frame while `fills` is set.
class CountedFill : public CLxObj {
public:
    CountedFill(const RECT& rect, int& draws) : CLxObj(rect), m_draws(draws) {}
    bool DrawContent(LxDC* dc, DWORD) override
    {
        ++m_draws;
        if (fills)
            dc->FillSolidRect(m_rect, RGB(0, 0, 0));
        return false;
    }
    static inline bool fills = true;

private:
    int& m_draws;
};

class PageDrawingWork : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        NewDocument();
    }
    void TearDown() override
    {
        doc.reset();
        ObjectTest::TearDown();
    }

    // An empty page of 3000 x 3000 units.
    void NewDocument()
    {
        doc = std::make_unique<CLxDoc>();
        ASSERT_TRUE(doc->InitNewDocument(FALSE));
        CLayoutSheet& sheet = *doc->GetCurrentSheet();
        sheet.media = 1;
        sheet.orientation = 1;
        sheet.autoLength = 0;
        sheet.width = 3000;
        sheet.height = 3000;
        sheet.margins = RECT(0, 0, 0, 0);
    }

    // The page printed at 300 dpi: whether it was drawn whole, and the steps it took.
    std::pair<bool, qint64> Print()
    {
        QImage image(1250, 1250, QImage::Format_RGB32);
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, 300, 300);
        dc.SetPrinting(true);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(300, 300);
        const bool whole = doc->DrawObjects(&dc, nullptr, nullptr, 0x20);
        EXPECT_EQ(whole, !dc.Stopped());
        return {whole, dc.PageWork()};
    }

    std::unique_ptr<CLxDoc> doc;
};

// A table of `columns` x `rows` empty cells over the page.
LxObjPtr Table(int columns, int rows)
{
    auto table = MakeLxObj<CTableObj>(RECT(0, 0, 3000, 3000));
    table->m_nColumns = columns;
    table->m_nRows = rows;
    table->InitGrid(0, 0, 0);
    table->BuildCells();
    return table;
}

}  // namespace

TEST_F(PageDrawingWork, APageStopsWhereItsBoundIsPassedInEveryContainer)
{
    // 2,000 objects on the page, in a group, in the cells of a table, and in a group in a
    // table's cell; one more object on the page after them. With what their containers draw
    // and a tenth of the objects' work allowed, at most a tenth of them are drawn and none
    // after the stop.
    constexpr int kObjects = 2000;
    struct Case {
        const char* name;
        std::function<void(CLxDoc&, int&)> fill;
    };
    const auto fills = [](int& draws, const std::function<void(LxObjPtr)>& add) {
        for (int i = 0; i < kObjects; ++i) {
            const int x = (i % 50) * 60, y = (i / 50) * 75;
            add(MakeLxObj<CountedFill>(RECT(x, y, x + 50, y + 60), draws));
        }
    };
    const Case cases[] = {
        {"on the page",
         [&](CLxDoc& d, int& draws) { fills(draws, [&](LxObjPtr o) { d.AddObject(o.release(), FALSE); }); }},
        {"in a group",
         [&](CLxDoc& d, int& draws) {
             auto group = MakeLxObj<CGrpObj>();
             fills(draws, [&](LxObjPtr o) { group->AddObject(o.release()); });
             d.AddObject(group.release(), FALSE);
         }},
        {"in a table's cells",
         [&](CLxDoc& d, int& draws) {
             LxObjPtr table = Table(50, kObjects / 50);
             auto* t = static_cast<CTableObj*>(table.get());
             int i = 0;
             fills(draws, [&](LxObjPtr o) {
                 t->GetCellAt(i % 50 + 1, i / 50 + 1)->SetContent(std::move(o));
                 ++i;
             });
             d.AddObject(table.release(), FALSE);
         }},
        {"in a group in a table's cell",
         [&](CLxDoc& d, int& draws) {
             LxObjPtr table = Table(2, 2);
             auto group = MakeLxObj<CGrpObj>();
             fills(draws, [&](LxObjPtr o) { group->AddObject(o.release()); });
             static_cast<CTableObj*>(table.get())->GetCellAt(2, 2)->SetContent(std::move(group));
             d.AddObject(table.release(), FALSE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDocument();
        int draws = 0, after = 0;
        c.fill(*doc, draws);
        doc->AddObject(MakeLxObj<CountedFill>(RECT(2900, 2900, 3000, 3000), after).release(), FALSE);
        CountedFill::fills = false;
        const qint64 containers = Print().second;
        CountedFill::fills = true;
        const auto [whole, work] = Print();
        ASSERT_TRUE(whole);
        ASSERT_EQ(draws, 2 * kObjects);

        draws = after = 0;
        const qint64 allowed = containers + (work - containers) / 10;
        const PageWorkBound bound(allowed);
        const auto [stoppedWhole, stoppedWork] = Print();
        EXPECT_FALSE(stoppedWhole);
        EXPECT_GT(draws, 0);
        EXPECT_LE(draws, kObjects / 10 + 1);
        EXPECT_EQ(after, 0);
        EXPECT_LE(stoppedWork, allowed);
    }
}

TEST_F(PageDrawingWork, CalendarsStopDrawingTheirTextsAtTheBound)
{
    // Each calendar draws its month's 70 texts; a group of 100 of them, with a tenth of the page
    // allowed, draws at most a tenth of their glyphs and one calendar's more.
    auto group = MakeLxObj<CGrpObj>();
    for (int i = 0; i < 100; ++i)
        group->AddObject(MakeLxObj<CCalendarObj>(RECT(0, 0, 3000, 1500)).release());
    doc->AddObject(group.release(), FALSE);
    const qint64 before = LxWorkProbe::Read("CLxString.DrawnGlyphCount");
    const auto [whole, work] = Print();
    ASSERT_TRUE(whole);
    const qint64 glyphs = LxWorkProbe::Read("CLxString.DrawnGlyphCount") - before;
    ASSERT_GT(glyphs, 100 * 60);

    const PageWorkBound bound(work / 10);
    const qint64 start = LxWorkProbe::Read("CLxString.DrawnGlyphCount");
    EXPECT_FALSE(Print().first);
    EXPECT_LE(LxWorkProbe::Read("CLxString.DrawnGlyphCount") - start, glyphs / 10 + glyphs / 100);
}
