// Packages built to exhaust the reader: each fails with the package's message (or, where
// nothing in it is ever read, loads), quickly and without leaving its working folder; the
// limits themselves hold at their edges, the object, cell, element and body size bounds set
// small and reached with small layouts. Time and memory are measured in the package benchmark.
#include "HostilePackages.h"
#include "PackageBound.h"
#include "layout/PageTestSupport.h"
#include "common/MessageRecorder.h"
#include "common/WorkingFolders.h"
#include "platform/LxWorkProbe.h"
#include "resources/CnStringIds.h"

#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxObjGroup.h"
#include "graphics/RectObj.h"
#include "layout/files/PackageLimits.h"
#include "platform/LxResourceStrings.h"
#include "platform/RuntimeClass.h"
#include "table/TableCell.h"
#include "table/TableObj.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// The bounds of the tests that reach them: objects over two tables of kLimitSide x kLimitSide cells, each
// with a rectangle, pass the object bound where one such table does not.
constexpr int kLimitSide = 10;
constexpr int kLimitObjects = 200;
constexpr int64_t kLimitCells = 1000;
constexpr int64_t kLimitElements = 10000;
constexpr int64_t kLimitXmlBytes = 1 << 20;
static_assert(1 + kLimitSide * kLimitSide <= kLimitObjects && 2 * (1 + kLimitSide * kLimitSide) > kLimitObjects);

class PackageLimitsTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Opens the package: the result, and the messages shown.
    std::pair<BOOL, QStringList> Open(CLxDoc& d, const QString& path)
    {
        d.InitNewDocument(FALSE);
        MessageRecorder messages;
        const BOOL ok = d.OnOpenDocument(path);
        d.CloseLockFile();
        QStringList texts;
        for (const LxMessage& m : messages.messages)
            texts << m.text;
        return {ok, texts};
    }
    // The message of a load that loads (none), or that fails having passed `bound`: the one
    // naming the bound, or the package's own.
    static QStringList Refusal(bool loads, PackageLimits::Passed bound = PackageLimits::Passed::None)
    {
        if (loads)
            return {};
        if (bound != PackageLimits::Passed::None)
            return {PackageLimits::Message(bound)};
        return {LxResourceStrings::LoadString(CnStr::FailedToOpen)};
    }

    QTemporaryDir dir;
};

TEST_F(PackageLimitsTest, EachHostilePackageFailsWithThePackageMessageOrLoads)
{
    // The inputs past the body bound are sized by it; the ordinary layout among them (1.7 MB)
    // fits it still.
    const PackageBound bound({.xmlBytes = 2 * kLimitXmlBytes});
    for (const HostilePackages::Input& input : HostilePackages::All()) {
        const QString path = Path("hostile.lbx");
        ASSERT_TRUE(input.write(path, Path("scratch.zip"))) << input.name;
        CLxDoc d;
        const auto [ok, messages] = Open(d, path);
        EXPECT_EQ(ok, input.loads ? TRUE : FALSE) << input.name;
        EXPECT_EQ(messages, Refusal(input.loads, input.passes)) << input.name;
        // Nothing of a failed load stays; a document that failed is one empty page.
        EXPECT_EQ(WorkingFolders(), QStringList()) << input.name;
        if (!input.loads) {
            EXPECT_EQ(d.GetPageList()->GetCount(), 1) << input.name;
            EXPECT_EQ(d.GetCurrentPageObjList()->GetCount(), 0) << input.name;
        }
        QFile::remove(path);
        QFile::remove(Path("scratch.zip"));
    }
}

TEST_F(PackageLimitsTest, AnOrdinaryLargeLayoutLoadsWhole)
{
    const QString path = Path("large.lbx");
    ASSERT_TRUE(HostilePackages::WriteZip(path, {{"label.xml", HostilePackages::LayoutOf(50, 5000)}}));
    CLxDoc d;
    const auto [ok, messages] = Open(d, path);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(d.GetPageList()->GetCount(), 50);
    int objects = 0;
    for (int i = 0; i < 50; ++i)
        objects += d.GetPageList()->GetAt(i)->objects.GetCount();
    EXPECT_EQ(objects, 5000);
    EXPECT_EQ(d.GetPageList()->GetAt(49)->objects.GetAt(99)->m_strName, QStringLiteral("Rect4999"));
}

TEST_F(PackageLimitsTest, LimitsHoldAtTheirEdges)
{
    using namespace HostilePackages;
    const PackageBound bound({.objects = kLimitObjects, .elements = kLimitElements});
    // Quoted values may hold "=" and ">", which are no attributes and end no tag.
    auto attributes = [](int n) {
        QByteArray a;
        for (int i = 0; i < n; ++i)
            a += " a" + QByteArray::number(i) + (i % 2 ? "=\"x=>y\"" : "='=>='");
        return LabelXml("<lx:x" + a + "/>" + Sheet(1, {}));
    };
    // Attributes in all, on elements of 1,000 each.
    auto attributesInAll = [](int64_t n) {
        QByteArray a;
        for (int i = 0; i < 1000; ++i)
            a += " a" + QByteArray::number(i) + "=\"\"";
        const QByteArray full = "<lx:x" + a + "/>";
        return LabelXml(Sheet(1, {}) + full.repeated(int(n / 1000)) + "<lx:x b=\"\"/>");
    };
    auto fields = [](int n) {
        return LabelXml("<lx:UseDefFields>" + QByteArray(n - 1, ',') + "</lx:UseDefFields>" + Sheet(1, {}));
    };
    // The root carries three declarations and "version": four attributes of its own.
    auto rootAttributes = [](int n) {
        QByteArray a;
        for (int i = 0; i < n - 4; ++i)
            a += " a" + QByteArray::number(i) + "=\"\"";
        QByteArray xml = LabelXml(Sheet(1, {}));
        return xml.replace("version=\"1.4\"", "version=\"1.4\"" + a);
    };
    auto sheets = [](int n) {
        QByteArray body;
        for (int i = 0; i < n; ++i)
            body += Sheet(i + 1, {});
        return LabelXml(body);
    };
    // Elements: a document of n elements in all (root, body, one sheet, its object list and
    // the rest empty elements in the body); tags inside comments and character data count
    // for nothing.
    auto elements = [](int64_t n) {
        return LabelXml(Sheet(1, {}) + QByteArray("<a/>").repeated(int(n - 4)) + "<!--<a/><a/>--><![CDATA[<a/><a/>]]>");
    };
    // Objects: bare elements over two sheets, so that the count is the layout's.
    auto objects = [](int n) {
        return LabelXml(Sheet(1, QByteArray("<draw:rect/>").repeated(n / 2)) +
                        Sheet(2, QByteArray("<draw:rect/>").repeated(n - n / 2)));
    };
    // The same count with all but `onPage` of them members of the page's last group, or the
    // contents of the cells of kLimitSide x kLimitSide tables: every object a layout holds counts, in
    // whatever container, and the container too.
    auto inGroup = [](int n, int onPage) {
        return LabelXml(Sheet(1, QByteArray("<draw:rect/>").repeated(onPage) + "<lx:group><lx:objects>" +
                                     QByteArray("<draw:rect/>").repeated(n - onPage - 1) + "</lx:objects></lx:group>"));
    };
    auto inCells = [](int n, int tables) {
        QByteArray cells;
        for (int row = 1; row <= kLimitSide; ++row) {
            for (int column = 1; column <= kLimitSide; ++column)
                cells += "<table:cell addressX=\"" + QByteArray::number(column) + "\" addressY=\"" +
                         QByteArray::number(row) + "\"><draw:rect/></table:cell>";
        }
        const QByteArray table = QByteArray("<table:table xmlns:table=\"") +
                                 QByteArray(HostilePackages::kMain).chopped(4) + "table\"><table:tableStyle row=\"" +
                                 QByteArray::number(kLimitSide) + "\" column=\"" + QByteArray::number(kLimitSide) +
                                 "\"/><table:cells>" + cells + "</table:cells></table:table>";
        return LabelXml(Sheet(1, table.repeated(tables) +
                                     QByteArray("<draw:rect/>").repeated(n - tables * (1 + kLimitSide * kLimitSide))));
    };
    // A parent and its linked children, all on the page.
    auto linked = [](int children) {
        const QByteArray link = "<lx:objectStyle><lx:expanded linkStatus=\"CHILD\" linkID=\"1\"/></lx:objectStyle>";
        return LabelXml(Sheet(1,
                              "<draw:rect><lx:objectStyle><lx:expanded linkStatus=\"PARENT\" linkID=\"1\"/>"
                              "</lx:objectStyle></draw:rect>" +
                                  ("<draw:rect>" + link + "</draw:rect>").repeated(children)));
    };
    using enum PackageLimits::Passed;
    struct Case {
        const char* what;
        QByteArray label;
        bool loads;
        PackageLimits::Passed passes = None;
    } cases[] = {
        {"objects at the limit", objects(kLimitObjects), true},
        {"one object more", objects(kLimitObjects + 1), false, Objects},
        {"objects at the limit, most in a group", inGroup(kLimitObjects, 1), true},
        {"one object more, most in the page's last group", inGroup(kLimitObjects + 1, 0), false, Objects},
        {"objects at the limit, most in table cells", inCells(kLimitObjects, 1), true},
        {"one object more, most in table cells", inCells(kLimitObjects + 1, 1), false, Objects},
        {"objects over the limit, all in table cells", inCells(2 * (1 + kLimitSide * kLimitSide), 2), false, Objects},
        {"a parent and as many linked children as the limit admits", linked(kLimitObjects - 1), true},
        {"a parent and one linked child more", linked(kLimitObjects), false, Objects},
        {"attributes at the limit", attributes(PackageLimits::kMaxAttributes), true},
        {"one attribute more", attributes(PackageLimits::kMaxAttributes + 1), false},
        {"root attributes at the limit", rootAttributes(PackageLimits::kMaxAttributes), true},
        {"attributes in all past the limit", attributesInAll(PackageLimits::kMaxAttributesInAll), false},
        {"default fields at the limit", fields(PackageLimits::kMaxDefaultFields), true},
        {"one default field more", fields(PackageLimits::kMaxDefaultFields + 1), false},
        {"sheets at the limit", sheets(PackageLimits::kMaxSheets), true},
        {"one sheet more", sheets(PackageLimits::kMaxSheets + 1), false},
        {"elements at the limit", elements(kLimitElements), true},
        {"one element more", elements(kLimitElements + 1), false},
    };
    for (const Case& c : cases) {
        const QString path = Path("edge.lbx");
        ASSERT_TRUE(WriteZip(path, {{"label.xml", c.label}})) << c.what;
        CLxDoc d;
        const auto [ok, messages] = Open(d, path);
        EXPECT_EQ(ok, c.loads ? TRUE : FALSE) << c.what;
        EXPECT_EQ(messages, Refusal(c.loads, c.passes)) << c.what;
    }
}

TEST_F(PackageLimitsTest, ALabelXmlOverItsSizeFailsAndOneJustUnderLoads)
{
    // Padding in comments of 1 MB (the parser takes no single node above 10 MB).
    const PackageBound bound({.xmlBytes = kLimitXmlBytes});
    auto padded = [](int64_t size) {
        QByteArray xml = HostilePackages::LabelXml(HostilePackages::Sheet(1, {}));
        const QByteArray comment = "<!--" + QByteArray((1 << 20) - 7, ' ') + "-->";
        while (xml.size() + 2 * comment.size() <= size)
            xml += comment;
        return xml + "<!--" + QByteArray(int(size - xml.size() - 7), ' ') + "-->";
    };
    for (const auto& [size, loads] : {std::pair{kLimitXmlBytes, true}, std::pair{kLimitXmlBytes + 1, false}}) {
        const QString path = Path("size.lbx");
        ASSERT_TRUE(HostilePackages::WriteZip(path, {{"label.xml", padded(size)}}));
        CLxDoc d;
        const auto [ok, messages] = Open(d, path);
        EXPECT_EQ(ok, loads ? TRUE : FALSE) << size;
        EXPECT_EQ(messages, Refusal(loads, PackageLimits::Passed::BodySize)) << size;
    }
}

// A rectangle with an outline, which both formats save.
CRectObj* OutlinedRect()
{
    auto* rect = new CRectObj(RECT(0, 0, 10, 10));
    rect->m_pen = LOGPEN{PS_SOLID, POINT(5, 5), 0};
    return rect;
}

// A table of columns x rows with a grid pen (so that even empty it is saved), its cells made
// and, with `contents`, a rectangle in each.
CTableObj* GriddedTable(int columns, int rows, bool contents)
{
    auto* table = new CTableObj(RECT(0, 0, 7000, 7000));
    table->m_pen.lopnWidth.x = 5;
    table->m_nColumns = columns;
    table->m_nRows = rows;
    table->InitGrid(0, 0, 0);
    table->BuildCells();
    if (contents) {
        for (int i = 0; i < table->GetCellCount(); ++i)
            table->SetCellObject(i, LxObjPtr(OutlinedRect()));
    }
    return table;
}

// A layout whose tables make `cells` cells in all, each with a rectangle when `contents`: one
// table of one cell on the page whose cell holds a group of tables of at most 100 x 100, the
// container that hides its cells deepest.
void FillWithTables(CLxDoc& d, int64_t cells, bool contents)
{
    d.InitNewDocument(FALSE);
    CTableObj* outer = GriddedTable(1, 1, false);
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CGrpObj"));
    auto* group = dynamic_cast<LxObjGroup*>(made.get());
    ASSERT_NE(group, nullptr);
    for (int64_t left = cells - 1; left > 0;) {
        const int rows = int(std::min<int64_t>(100, (left + 99) / 100));
        const int columns = int(std::min<int64_t>(100, left / rows));
        group->AddMember(LxObjPtr(GriddedTable(columns, rows, contents)));
        left -= int64_t(columns) * rows;
    }
    outer->SetCellObject(0, LxObjPtr(dynamic_cast<CLxObj*>(made.release())));
    d.AddObject(outer, FALSE);
}

// The same layout as a package's XML, its tables without cell elements; with `cables`, the
// group holds patch-panel labels of at most 50 blocks instead.
QByteArray TablesInAGroupInACell(int64_t cells, bool cables)
{
    const QByteArray uri = QByteArray(HostilePackages::kMain).chopped(4);
    const QByteArray ns = " xmlns:table=\"" + uri + "table\"";
    auto table = [&ns](int columns, int rows, const QByteArray& cellsElement) {
        return "<table:table" + ns + "><table:tableStyle row=\"" + QByteArray::number(rows) + "\" column=\"" +
               QByteArray::number(columns) + "\"/>" + cellsElement + "</table:table>";
    };
    auto cable = [&uri](int blocks) {
        return "<cable:cable xmlns:cable=\"" + uri + "cable\"><cable:cableStyle cableType=\"PATCHPANEL\"/>" +
               "<cable:patchpanel blocknumber=\"" + QByteArray::number(blocks) + "\"/></cable:cable>";
    };
    QByteArray members;
    for (int64_t left = cells - 1; left > 0;) {
        const int rows = cables ? 1 : int(std::min<int64_t>(100, (left + 99) / 100));
        const int columns = int(std::min<int64_t>(cables ? 50 : 100, left / rows));
        members += cables ? cable(columns) : table(columns, rows, {});
        left -= int64_t(columns) * rows;
    }
    const QByteArray group = "<lx:group><lx:objects>" + members + "</lx:objects></lx:group>";
    return HostilePackages::LabelXml(HostilePackages::Sheet(
        1, table(1, 1, "<table:cells><table:cell" + ns + ">" + group + "</table:cell></table:cells>")));
}

}  // namespace

// The cells the tables and cable labels of a layout make are counted as they are made, in both
// formats and in whatever container: a layout at the cell limit opens, one cell more fails as a layout over
// the object limit does, before the cells past the limit are made.
TEST_F(PackageLimitsTest, TheCellsOfTablesInAGroupInACellHoldTheCellLimitInBothFormats)
{
    const PackageBound bound({.cells = kLimitCells});
    for (const char* name : {"cells.lbx", "cables.lbx", "cells.lbl"}) {
        for (const int64_t cells : {kLimitCells, kLimitCells + 1}) {
            const bool loads = cells <= kLimitCells;
            if (QByteArray(name).endsWith(".lbx")) {
                // A package names no cell: its reader makes the grids whole.
                ASSERT_TRUE(HostilePackages::WriteZip(
                    Path(name), {{"label.xml", TablesInAGroupInACell(cells, QByteArray(name).startsWith("cables"))}}));
            } else {
                CLxDoc d;
                FillWithTables(d, cells, false);
                ASSERT_TRUE(d.OnSaveDocument(Path(name))) << name;
                d.CloseLockFile();
            }
            CLxDoc d;
            const int64_t before = LxWorkProbe::Read("CTableCell.Made");
            const auto [ok, messages] = Open(d, Path(name));
            const int64_t made = LxWorkProbe::Read("CTableCell.Made") - before;
            EXPECT_EQ(ok, loads ? TRUE : FALSE) << name << " " << cells;
            EXPECT_EQ(messages, Refusal(loads, PackageLimits::Passed::Cells)) << name;
            // Each grid is made once; past the limit only the table that passed it keeps a cell.
            EXPECT_LE(made, kLimitCells + 1) << name << " " << cells;
            if (loads) {
                EXPECT_EQ(made, cells) << name;
            }
        }
    }
}

// An older layout counts its objects as a package does, in cells too.
TEST_F(PackageLimitsTest, AnOlderLayoutHoldsTheObjectLimitInTableCells)
{
    // The outer table, the group, one table of kLimitSide x kLimitSide cells and a rectangle in each of
    // its cells; the rest of the objects on the page.
    const PackageBound bound({.objects = kLimitObjects});
    const int inTables = 3 + kLimitSide * kLimitSide;
    for (const int extra : {0, 1}) {
        {
            CLxDoc d;
            FillWithTables(d, 1 + kLimitSide * kLimitSide, true);
            for (int i = inTables; i < kLimitObjects + extra; ++i)
                d.AddObject(OutlinedRect(), FALSE);
            ASSERT_TRUE(d.OnSaveDocument(Path("objects.lbl")));
            d.CloseLockFile();
        }
        CLxDoc d;
        const auto [ok, messages] = Open(d, Path("objects.lbl"));
        EXPECT_EQ(ok, extra == 0 ? TRUE : FALSE) << extra;
        EXPECT_EQ(messages, Refusal(extra == 0, PackageLimits::Passed::Objects)) << extra;
    }
}
