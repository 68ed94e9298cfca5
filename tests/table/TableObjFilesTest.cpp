// The table's stored forms: the archive record (versions, nested tables, damaged records) and
// the package element (clamps, length lists, cells without content).
#include "CableTestSupport.h"
#include "TableTestSupport.h"

#include "graphics/GrpObj.h"
#include "layout/LxObjList.h"
#include "layout/LxProfileCounters.h"
#include "layout/files/LayoutXml.h"
#include "platform/LxIniFile.h"
#include "platform/ArchiveException.h"
#include "platform/LxWorkProbe.h"
#include "table/TablePanel.h"
#include "text/TextObj.h"
#include "text/TextTestSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <set>

namespace {

// The returned object has no owner yet; the caller must hand it to a cell or a smart pointer.
CTextObj* TextOf(const QString& chars)
{
    auto* text = new CTextObj(RECT(0, 0, 300, 200));
    text->SetText(chars, 0);
    return text;
}

// A missing cell and a cell without content both read as an empty string, so tests check the
// pointer where that difference matters.
QString TextIn(const CTableObj& table, int column, int row)
{
    QString out;
    if (const CTableCell* cell = table.GetCellAt(column, row); cell && cell->m_pContent)
        cell->m_pContent->GetText(out);
    return out;
}

// Two cells: a nested one-cell table holding "Inner", and an empty text.
TablePtr NestedTable(CLxDoc* doc)
{
    TablePtr outer = MakeTable(2, 1, RECT(0, 0, 4000, 1000));
    TablePtr inner = MakeTable(1, 1, RECT(0, 0, 1000, 1000));
    inner->GetCellAt(1, 1)->SetContent(LxObjPtr(TextOf(QStringLiteral("Inner"))));
    outer->GetCellAt(1, 1)->SetContent(std::move(inner));
    outer->GetCellAt(2, 1)->SetContent(MakeLxObj<CTextObj>(RECT(0, 0, 100, 100)));
    CTableCell* first = outer->GetCellAt(1, 1);
    first->m_brush = LOGBRUSH{BS_PATTERN, 0x123456, 7};
    first->m_clrBack = 0x00FF00;
    // The document is set once the contents are in place, and the layout comes last so that it
    // covers both cells with what they hold.
    outer->SetDocument(doc);
    outer->Relayout(0);
    return outer;
}

// Writes the object with its class tag in front, which the tests below need: they change the
// schema in that tag, or read the object back by reference through ReadCause. The archive is
// closed before the buffer is taken, so that nothing still held back by it is missing.
QByteArray WriteObjectBytes(CObject& obj, int formatVersion)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.SetFormatVersion(formatVersion);
    ar.WriteObject(&obj);
    ar.Close();
    return buffer.data();
}

// Reads one object by reference; the archive exception's cause, or 0 when it read.
int ReadCause(const QByteArray& bytes, int formatVersion, CLxDoc* doc)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only archive exceptions are turned into a cause. Another kind of exception leaves the
    // function and fails the test instead of passing for a refused record.
    try {
        CArchive ar(&buffer, CArchive::load);
        ar.SetFormatVersion(formatVersion);
        ar.m_pDocument = doc;
        std::unique_ptr<CObject> read(ar.ReadNewObject(RUNTIME_CLASS(CLxObj)));
        return 0;
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
}

// A cell at an address with spans, holding a text of the characters and, when `inner`, a
// combined block read as an object of its own.
std::unique_ptr<CTableCell> TextCell(int column, int row, int columnSpan, const QString& chars, bool inner)
{
    // Fills the fields directly, without a table or a layout, so that a test can build cells with
    // addresses that a table would not keep.
    auto cell = std::make_unique<CTableCell>();
    cell->m_nColumn = column;
    cell->m_nRow = row;
    cell->m_nColumnSpan = columnSpan;
    CTextObj* text = TextOf(chars);
    // The position 0xFFFF lies past the end of these short texts, so the block goes after their
    // own characters. The text "a" with the block "12" therefore reads as "a12".
    if (inner)
        text->InsertChar(CLxString::kObjectChar, MakeCombinedBlock(text->fontInfo, QStringLiteral("12")), 0xFFFF);
    cell->m_pContent.reset(text);
    return cell;
}

}  // namespace

using TableFiles = ObjectTest;

TEST_F(TableFiles, ArchiveRoundTripKeepsNestedTablesAndLeavesEmptyTextsOut)
{
    // The two formats lie on either side of the one that added the cell background: at 66 the
    // green is lost and the cell reads as white, at 80 it is kept.
    for (int format : {66, 80}) {
        TablePtr outer = NestedTable(&m_doc);
        CLxObj* emptyText = outer->GetCellAt(2, 1)->m_pContent.get();
        std::unique_ptr<CLxObj> read = ArchiveRoundTrip(*outer, format, &m_doc);
        // The empty text stays in its cell after the save.
        EXPECT_EQ(outer->GetCellAt(2, 1)->m_pContent.get(), emptyText) << format;
        EXPECT_EQ(emptyText->m_pParent, outer.get());

        auto* table = dynamic_cast<CTableObj*>(read.get());
        ASSERT_NE(table, nullptr) << format;
        EXPECT_EQ(table->m_nColumns, 2);
        EXPECT_EQ(table->m_nRows, 1);
        EXPECT_EQ(Lines(table->m_columnGrid), Lines(outer->m_columnGrid)) << format;
        EXPECT_EQ(table->m_rect, outer->m_rect) << format;
        ASSERT_EQ(table->m_cells.size(), 2u);
        EXPECT_EQ(table->GetCellAt(2, 1)->m_pContent.get(), nullptr) << format;
        auto* inner = dynamic_cast<CTableObj*>(table->GetCellAt(1, 1)->m_pContent.get());
        ASSERT_NE(inner, nullptr) << format;
        // Parents and owners must point into the table just read: the inner table to the new outer
        // one, its text to the inner table, and the cell to the table that holds it.
        EXPECT_EQ(inner->m_pParent, table);
        EXPECT_EQ(TextIn(*inner, 1, 1), QStringLiteral("Inner")) << format;
        EXPECT_EQ(inner->GetCellAt(1, 1)->m_pContent->m_pParent, inner);
        const CTableCell* first = table->GetCellAt(1, 1);
        EXPECT_EQ(first->m_brush, (LOGBRUSH{BS_PATTERN, 0x123456, 7})) << format;
        // The cell background needs the newer format.
        EXPECT_EQ(first->m_clrBack, format >= 80 ? COLORREF(0x00FF00) : COLORREF(0xFFFFFF)) << format;
        EXPECT_EQ(first->m_pOwner, table);
    }
}

TEST_F(TableFiles, OlderTableRecordsLackKeepSizeAndBrushes)
{
    struct Case {
        WORD version;
        bool keepWord;
    };
    for (const Case& c : {Case{99, false}, Case{105, true}}) {
        TablePtr table = MakeTable(2, 1, RECT(0, 0, 2000, 1000));
        table->m_bKeepSize = 0;
        table->GetCellAt(1, 1)->m_brush = LOGBRUSH{BS_PATTERN, 0x123456, 7};
        table->GetCellAt(2, 1)->m_brush = LOGBRUSH{BS_PATTERN, 0x654321, 8};
        // The record is written in the current form and then cut down by hand to what an older
        // version would have held.
        QByteArray bytes = WriteBaseRecord(*table, 80);
        // The start of the table's record as written now: the version word 0x6E, which is 110, two
        // more words, then 2 columns and 1 row as 32-bit numbers, low byte first. The counts make
        // the search specific enough to find the right place.
        const QByteArray head = QByteArray::fromHex(
            "6e00"
            "0000"
            "0000"
            "02000000"
            "01000000");
        const qsizetype at = bytes.indexOf(head);
        ASSERT_GE(at, 0);
        QByteArray older = QByteArray::fromHex(
            "0000"
            "0000");
        // Both versions fit in the low byte. Three words are replaced: version 99 gets two back
        // and version 105 gets three, so the record differs in length by exactly the word that
        // version 99 lacks.
        older[0] = char(c.version & 0xFF);
        if (c.keepWord)
            older += QByteArray::fromHex("0000");
        bytes.replace(at, 6, older);
        // Each brush takes 12 bytes: the style 3, the colour and the pattern number, low byte
        // first, so 0x123456 appears as 56341200. Both brushes are cut out for both versions, and
        // the cells must then read with a null brush.
        for (const char* brush : {"03000000"
                                  "56341200"
                                  "07000000",
                                  "03000000"
                                  "21436500"
                                  "08000000"}) {
            const qsizetype b = bytes.indexOf(QByteArray::fromHex(brush));
            ASSERT_GE(b, 0);
            bytes.remove(b, 12);
        }

        CTablePanel* panel = CLxPanelList::Instance().Singleton<CTablePanel>();
        // The panel holds the opposite of the table's own value. A 1 after reading can thus only
        // come from the panel, as for version 99, and a 0 from the record, as for version 105.
        panel->m_bKeepSize = 1;
        CTableObj read;
        ReadBaseRecord(read, bytes, 80, &m_doc);
        EXPECT_EQ(read.m_bKeepSize, c.keepWord ? 0 : 1) << c.version;
        ASSERT_EQ(read.m_cells.size(), 2u);
        for (const auto& cell : read.m_cells)
            EXPECT_EQ(cell->m_brush, (LOGBRUSH{BS_NULL, 0, 0})) << c.version;
    }
}

TEST_F(TableFiles, DamagedRecordsAreRepairedOrRefused)
{
    // Counts out of range and a grid that does not match them: held to 1..100, an even split.
    {
        TablePtr table = MakeTable(2, 1, RECT(0, 0, 2000, 1000));
        QByteArray bytes = WriteBaseRecord(*table, 80);
        const QByteArray counts = QByteArray::fromHex(
            "02000000"
            "01000000");
        const qsizetype at = bytes.indexOf(counts);
        ASSERT_GE(at, 0);
        // The column count becomes the largest 32-bit number and the row count the smallest, so
        // they are held to 100 and 1. The three stored column lines no longer fit 100 columns, so
        // an even grid of 101 lines takes their place within the frame that was read.
        bytes.replace(at, 8,
                      QByteArray::fromHex("ffffff7f"
                                          "00000080"));
        CTableObj read;
        ReadBaseRecord(read, bytes, 80, &m_doc);
        EXPECT_EQ(read.m_nColumns, 100);
        EXPECT_EQ(read.m_nRows, 1);
        EXPECT_EQ(read.m_columnGrid.GetSize(), 101);
        EXPECT_TRUE(read.m_columnGrid.IsUsable(100));
        EXPECT_EQ(read.m_cells.size(), 100u);
        EXPECT_EQ(read.m_rect, table->m_rect);
    }
    // A grid count beyond the bytes left.
    {
        TablePtr table = MakeTable(1, 1, RECT(0, 0, 1000, 1000));
        QByteArray bytes = WriteObjectBytes(*table, 80);
        // The count of two lines as one word, followed by the first line at 0. Only the count is
        // replaced; the zeros are there to find it.
        const QByteArray grid = QByteArray::fromHex(
            "0200"
            "00000000");
        const qsizetype at = bytes.indexOf(grid);
        ASSERT_GE(at, 0);
        // A count word of 0xFFFF announces a 32-bit count, here 0x0FFFFFFF, or 268,435,455 lines.
        // The short record cannot hold them, so the read ends with an end-of-file cause.
        bytes.replace(at, 2,
                      QByteArray::fromHex("ffff"
                                          "ffffff0f"));
        EXPECT_EQ(ReadCause(bytes, 80, &m_doc), CArchiveException::endOfFile);
    }
    // A content that names an object read before: two cells cannot own one object.
    {
        TablePtr table = MakeTable(2, 1, RECT(0, 0, 2000, 1000));
        CLxObj* shared = TextOf(QStringLiteral("x"));
        // Both cells hold the same object while the record is written, so the archive stores it
        // once and writes a reference to it for the second cell.
        table->GetCellAt(1, 1)->m_pContent.reset(shared);
        table->GetCellAt(2, 1)->m_pContent.reset(shared);
        const QByteArray bytes = WriteObjectBytes(*table, 80);
        // One of the two owners has to let go before the table is destroyed, or the text would be
        // deleted twice.
        static_cast<void>(table->GetCellAt(2, 1)->m_pContent.release());
        EXPECT_EQ(ReadCause(bytes, 80, &m_doc), CArchiveException::badIndex);
    }
    // Tables nested past the walkers' depth.
    {
        TablePtr outer = MakeTable(1, 1, RECT(0, 0, 1000, 1000));
        CTableObj* at = outer.get();
        // Each round puts a new table into the only cell of the one before, so 65 tables lie
        // inside the outermost one.
        for (int depth = 0; depth < 65; ++depth) {
            TablePtr inner = MakeTable(1, 1, RECT(0, 0, 1000, 1000));
            CTableObj* next = inner.get();
            at->GetCellAt(1, 1)->SetContent(std::move(inner));
            at = next;
        }
        EXPECT_EQ(ReadCause(WriteObjectBytes(*outer, 80), 80, &m_doc), CArchiveException::badIndex);
    }
    // A schema the table does not know.
    {
        TablePtr table = MakeTable(1, 1, RECT(0, 0, 1000, 1000));
        QByteArray bytes = WriteObjectBytes(*table, 80);
        const QByteArray tag = QByteArray("CTableObj");
        // The first match is the tag of the table itself, because the outermost object is written
        // first. Ahead of the name stand two words, the schema and the name's length, so the low
        // byte of the schema is 4 bytes back.
        const qsizetype at = bytes.indexOf(tag);
        ASSERT_GE(at, 4);
        bytes[at - 4] = char(2);  // the schema word before the name's length
        EXPECT_EQ(ReadCause(bytes, 80, &m_doc), CArchiveException::badSchema);
    }
}

TEST_F(TableFiles, PackageRoundTrip)
{
    TablePtr outer = NestedTable(&m_doc);
    // Both flags are set to 0 before writing. The check on m_bKeepSize further down shows that a 0
    // comes through the package and does not turn into a default.
    outer->m_bAutoSize = 0;
    outer->m_bKeepSize = 0;
    CTableObj read;
    XmlRoundTrip(*outer, read, &m_doc, QStringLiteral("table:table"));
    // Writing leaves the empty text out of the package, but it must not take it out of the table
    // being saved.
    EXPECT_NE(outer->GetCellAt(2, 1)->m_pContent.get(), nullptr);
    EXPECT_EQ(read.m_nColumns, 2);
    EXPECT_EQ(read.m_nRows, 1);
    EXPECT_EQ(read.m_bKeepSize, 0);
    EXPECT_EQ(Lines(read.m_columnGrid), Lines(outer->m_columnGrid));
    EXPECT_EQ(read.m_rect, outer->m_rect);
    ASSERT_EQ(read.m_cells.size(), 2u);
    EXPECT_EQ(read.GetCellAt(2, 1)->m_pContent.get(), nullptr);
    auto* inner = dynamic_cast<CTableObj*>(read.GetCellAt(1, 1)->m_pContent.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(TextIn(*inner, 1, 1), QStringLiteral("Inner"));
    EXPECT_EQ(read.GetCellAt(1, 1)->m_brush, (LOGBRUSH{BS_PATTERN, 0x123456, 7}));
    EXPECT_EQ(read.GetCellAt(1, 1)->m_clrBack, COLORREF(0x00FF00));
}

TEST_F(TableFiles, PackageStyleCountsAreClamped)
{
    struct Case {
        const char* name;
        int row, column;
        bool withStyle;
        int rows, columns;
    };
    // Counts are held to 1 to 100, so -3 rows give 1 and 250 columns give 100. In the last case
    // the row and column given here are not written at all, and the 4 rows and 5 columns set on
    // the panel are used.
    const Case cases[] = {
        {"zero rows", 0, 3, true, 1, 3},
        {"negative rows", -3, 2, true, 1, 2},
        {"too many columns", 2, 250, true, 2, 100},
        {"no style element: the panel's counts", 0, 0, false, 4, 5},
    };
    for (const Case& c : cases) {
        CTablePanel* panel = CLxPanelList::Instance().Singleton<CTablePanel>();
        panel->m_nColumns = 5;
        panel->m_nRows = 4;
        PackageWriter writer(&m_doc);
        LxXmlElement element = writer.package.CreateElement(QStringLiteral("table:table"), writer.body);
        if (c.withStyle) {
            LxXmlElement style = writer.package.CreateElement(QStringLiteral("table:tableStyle"), element);
            SetIntAttribute(QStringLiteral("row"), c.row, style);
            SetIntAttribute(QStringLiteral("column"), c.column, style);
        }
        PackageReader reader(&m_doc, writer.Bytes());
        ASSERT_TRUE(reader.loaded);
        CTableObj read;
        read.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
        EXPECT_EQ(read.m_nRows, c.rows) << c.name;
        EXPECT_EQ(read.m_nColumns, c.columns) << c.name;
        EXPECT_EQ(read.m_cells.size(), size_t(c.rows * c.columns)) << c.name;
        // No grid positions were written, so the table has to make a grid that fits its counts.
        EXPECT_TRUE(read.HasGrid()) << c.name;
    }
}

TEST_F(TableFiles, GridLengthLists)
{
    PackageWriter writer(&m_doc);
    LxXmlElement position = writer.package.CreateElement(QStringLiteral("table:gridPosition"), writer.body);
    CTableGrid written;
    // Ten units make a point: 1440 becomes 144pt and 2885 becomes 288.5pt, which shows that half
    // points are not rounded away. A grid without lines writes no attribute.
    for (int v : {0, 1440, 2885})
        written.Add(v);
    written.XmlSerialize(&writer.package, position, QStringLiteral("x"), true);
    CTableGrid none;
    none.XmlSerialize(&writer.package, position, QStringLiteral("y"), true);
    EXPECT_EQ(GetStringAttribute(QStringLiteral("x"), position, QString()), QStringLiteral("0pt 144pt 288.5pt"));
    EXPECT_FALSE(position.Attribute(u"y").has_value());

    // The two blanks enclose an empty entry, which reads as 0 and keeps its place in the list.
    // That is why four lines come back from three lengths. A missing attribute counts as one empty
    // entry and gives a single line at 0.
    SetStringAttribute(QStringLiteral("x"), QStringLiteral("0pt  72pt 144pt"), position);
    CTableGrid x;
    CTableGrid y;
    x.XmlSerialize(&writer.package, position, QStringLiteral("x"), false);
    y.XmlSerialize(&writer.package, position, QStringLiteral("y"), false);
    EXPECT_EQ(Lines(x), (std::vector<int>{0, 0, 720, 1440}));
    EXPECT_EQ(Lines(y), (std::vector<int>{0}));
}

TEST_F(TableFiles, CellWithOnlyABrushIsEmpty)
{
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("table:cell"), writer.body);
    // Only the column is written. The row then reads as 1 and the background as white, the values
    // of a cell for which nothing else is stored.
    SetIntAttribute(QStringLiteral("addressX"), 2, element);
    LxXmlElement brush = writer.package.CreateElement(QStringLiteral("brush"), element);
    SetEnumAttribute(QStringLiteral("style"), BS_DIBPATTERN, brush, QString::fromUtf16(LxKeywords::BrushStyle));
    SetColorAttribute(QStringLiteral("color"), 0x0000FF, brush);
    SetIntAttribute(QStringLiteral("id"), 12, brush);
    PackageReader reader(&m_doc, writer.Bytes());
    ASSERT_TRUE(reader.loaded);
    CTableCell cell;
    cell.XmlSerialize(&reader.package, reader.body.FirstChildElement(), false);
    EXPECT_EQ(cell.m_pContent.get(), nullptr);
    EXPECT_EQ(cell.m_nColumn, 2);
    EXPECT_EQ(cell.m_nRow, 1);
    EXPECT_EQ(cell.m_clrBack, COLORREF(0xFFFFFF));
    // The id of the brush element is read into the pattern number of the brush, next to its style
    // and colour.
    EXPECT_EQ(cell.m_brush, (LOGBRUSH{BS_DIBPATTERN, 0x0000FF, 12}));
}

namespace {

// A barcode-like content: answers the INI kind of a barcode and writes one key.
class StubBarcode : public CLxObj {
public:
    explicit StubBarcode(const RECT& rect) : CLxObj(rect) {}
    int Query(int code, intptr_t param, void* out) override
    {
        // The answer 1024 makes the table count this object as a barcode and name its section
        // accordingly. The mode passed along is kept so that the test can see that the counters'
        // export mode arrives here.
        if (code == LxQuery::IniExportKind) {
            m_lastMode = UINT(param);
            return 1024;
        }
        return CLxObj::Query(code, param, out);
    }
    // The base class writes first, and the key follows only if that succeeded; a failure of either
    // is passed on to the table.
    BOOL WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters) override
    {
        return CLxObj::WriteProfile(flag, file, section, counters) &&
               LxIniFile::WritePrivateProfileString(section, QStringLiteral("Data"), QStringLiteral("123"), file);
    }
    UINT m_lastMode = 0;
};

}  // namespace

TEST_F(TableFiles, IniExportCountsTheSectionsOfItsContents)
{
    const QString file = m_dir.filePath(QStringLiteral("export.ini"));
    TablePtr t = MakeTable(2, 2, RECT(0, 0, 4000, 2000));
    t->GetCellAt(1, 1)->SetContent(LxObjPtr(TextOf(QStringLiteral("first"))));
    auto* barcode = new StubBarcode(RECT(0, 0, 500, 500));
    t->GetCellAt(2, 1)->SetContent(LxObjPtr(barcode));
    t->GetCellAt(1, 2)->SetContent(LxObjPtr(TextOf(QStringLiteral("second"))));
    // An empty text gets no section and no number, so the text counter rises by two for three text
    // cells.
    t->GetCellAt(2, 2)->SetContent(MakeLxObj<CTextObj>(RECT(0, 0, 100, 100)));  // empty: left out

    LxProfileCounters counters;
    // Numbering goes on from the counters handed in: three texts were counted before, so the
    // sections here are Text4 and Text5. The barcode counter starts at 0 and gives Barcode1.
    counters.text = 3;
    counters.exportMode = 0x100;
    // Without counters, or with the flag off, the export is refused. Neither attempt may use up a
    // number, or the first text would not be Text4 afterwards.
    EXPECT_FALSE(t->WriteProfile(TRUE, file, QStringLiteral("Ignored"), nullptr));
    EXPECT_FALSE(t->WriteProfile(FALSE, file, QStringLiteral("Ignored"), &counters));
    ASSERT_TRUE(t->WriteProfile(TRUE, file, QStringLiteral("Ignored"), &counters));
    EXPECT_EQ(counters.text, 5);
    EXPECT_EQ(counters.barcode, 1);
    EXPECT_EQ(barcode->m_lastMode, 0x100u);
    // Sections follow the cells row after row, which puts the barcode of column 2 between the two
    // texts. The section name given to the table does not appear.
    EXPECT_EQ(LxIniFile::GetPrivateProfileSectionNames(file),
              (QStringList{QStringLiteral("Text4"), QStringLiteral("Barcode1"), QStringLiteral("Text5")}));
    EXPECT_EQ(LxIniFile::GetPrivateProfileString(QStringLiteral("Text5"), QStringLiteral("Text"), QString(), file),
              QStringLiteral("second"));
    EXPECT_EQ(LxIniFile::GetPrivateProfileString(QStringLiteral("Barcode1"), QStringLiteral("Data"), QString(), file),
              QStringLiteral("123"));
}

TEST_F(TableFiles, ReadingLeavesTheLinksOfAPageBeingFilledAlone)
{
    // A link child read before its source: the page is still being filled.
    auto child = MakeLxObj<CTextObj>(RECT(0, 0, 300, 200));
    child->m_nLinkStatus = LxLink::Child;
    child->m_nLinkID = 5;
    // The document owns the child from here on; the plain pointer is kept to look at its link
    // after each read.
    CLxObj* kept = child.get();
    m_doc.AddObject(child.release(), FALSE);

    TablePtr table = MakeTable(2, 1, RECT(0, 0, 2000, 1000));
    table->Relayout(0);
    std::unique_ptr<CLxObj> viaArchive = ArchiveRoundTrip(*table, 80, &m_doc);
    ASSERT_NE(viaArchive, nullptr);
    EXPECT_EQ(kept->m_nLinkStatus, LxLink::Child);
    EXPECT_EQ(kept->m_nLinkID, 5);
    CTableObj viaPackage;
    XmlRoundTrip(*table, viaPackage, &m_doc, QStringLiteral("table:table"));
    EXPECT_EQ(kept->m_nLinkStatus, LxLink::Child);
    EXPECT_EQ(kept->m_nLinkID, 5);

    // Outside a read the rebuild checks the page's links.
    table->SetDocument(&m_doc);
    table->BuildCells();
    // The document has no source for link 5, so the check takes the child's link away. The same
    // check during a read would have cut a link whose source was still to come.
    EXPECT_EQ(kept->m_nLinkStatus, LxLink::None);
}

TEST_F(TableFiles, AReadOfLabelsInGroupsInCellsFindsEachQueuedObjectWithoutWalkingTheQueue)
{
    // Patch-panel labels, each in a group in a cell: the read lays out every label and every
    // group, and each of them is queued on the document as changed, several times over.
    constexpr int kSide = 20;
    TablePtr table = MakeTable(kSide, kSide, RECT(0, 0, 40000, 40000));
    for (int column = 1; column <= kSide; ++column) {
        for (int row = 1; row <= kSide; ++row) {
            auto group = MakeLxObj<CGrpObj>();
            group->AddObject(MakeCable(CCableObj::PATCHPANEL, RECT(0, 0, 1500, 1500)).release());
            table->GetCellAt(column, row)->SetContent(std::move(group));
        }
    }
    table->Relayout(0);
    // A label and its group for each of the 400 cells, and the table itself: 801 objects. The
    // limit allows about one entry looked at for each, while a search through the queue for each
    // object would need far more.
    constexpr int64_t kObjects = 2 * kSide * kSide + 1;
    // A set drops repeated pointers, so equal sizes mean that no object is in the queue twice.
    const auto queuedOnce = [this] {
        const std::set<CLxObj*> distinct(m_doc.m_changedObjects.begin(), m_doc.m_changedObjects.end());
        return int(distinct.size()) == m_doc.m_changedObjects.GetCount();
    };

    // Building and laying out the table may have queued objects already; the counts below must
    // come from the read alone.
    m_doc.m_changedObjects.RemoveAll();
    int64_t before = LxWorkProbe::Read("CLxObjList.EntriesLookedAt");
    std::unique_ptr<CLxObj> viaArchive = ArchiveRoundTrip(*table, 80, &m_doc);
    ASSERT_NE(viaArchive, nullptr);
    EXPECT_LE(LxWorkProbe::Read("CLxObjList.EntriesLookedAt") - before, kObjects);
    // At least one entry for each cell shows that the read did queue its objects. Without this, an
    // empty queue would pass the limit above as well.
    EXPECT_GE(m_doc.m_changedObjects.GetCount(), kSide * kSide);
    EXPECT_TRUE(queuedOnce());

    m_doc.m_changedObjects.RemoveAll();
    before = LxWorkProbe::Read("CLxObjList.EntriesLookedAt");
    CTableObj viaPackage;
    viaPackage.SetDocument(&m_doc);
    XmlRoundTrip(*table, viaPackage, &m_doc, QStringLiteral("table:table"));
    EXPECT_LE(LxWorkProbe::Read("CLxObjList.EntriesLookedAt") - before, kObjects);
    EXPECT_GE(m_doc.m_changedObjects.GetCount(), kSide * kSide);
    EXPECT_TRUE(queuedOnce());
    // The document outlives the tables read here, so its queue is emptied before they go out of
    // scope.
    m_doc.m_changedObjects.RemoveAll();
}

TEST_F(TableFiles, CellListsAreRepairedForTheGridAsTheyAreRead)
{
    struct Cell {
        int column, row, columnSpan;
        const char* chars;
    };
    struct Case {
        const char* name;
        int columns;
        std::vector<Cell> cells;
        std::vector<const char*> kept;  // the texts left, in list order
    };
    // In the second case the wide cell covers column 2, and column 3 lies outside the two columns.
    // In the third, "c" replaces "b" at column 2 and column 0 is outside, so column 1 is left
    // free; its new cell goes to the end of the list, after "c".
    const Case cases[] = {
        {"a later cell at the same address wins", 1, {{1, 1, 1, "a"}, {1, 1, 1, "b"}, {1, 1, 1, "c"}}, {"c"}},
        {"covered by a span, or outside the grid",
         2,
         {{1, 1, 2, "wide"}, {2, 1, 1, "under"}, {3, 1, 1, "out"}},
         {"wide"}},
        {"a free position gets a new empty cell", 2, {{2, 1, 1, "b"}, {2, 1, 1, "c"}, {0, 1, 1, "out"}}, {"c", ""}},
    };
    for (const Case& c : cases) {
        TablePtr table = MakeTable(c.columns, 1, RECT(0, 0, 1000 * c.columns, 1000));
        // The cells are put into the list directly and nothing rebuilds it before writing, so the
        // duplicates and strays really reach the stored record.
        table->DeleteCells();
        for (const Cell& cell : c.cells)
            table->m_cells.push_back(
                TextCell(cell.column, cell.row, cell.columnSpan, QString::fromLatin1(cell.chars), true));
        // Compares the list in order, not by address, so a cell kept at the wrong place in the
        // list fails as well. A cell without content counts as an empty text.
        const auto expectKept = [&](const CTableObj& read, const char* form) {
            ASSERT_EQ(read.m_cells.size(), c.kept.size()) << c.name << form;
            for (size_t k = 0; k < c.kept.size(); ++k) {
                QString chars;
                if (const CLxObj* content = read.m_cells[k]->m_pContent.get())
                    content->GetText(chars);
                // A kept text reads with its block's characters after its own.
                const QString expected = *c.kept[k] ? QString::fromLatin1(c.kept[k]) + QStringLiteral("12") : QString();
                EXPECT_EQ(chars, expected) << c.name << form;
            }
        };
        std::unique_ptr<CLxObj> viaArchive = ArchiveRoundTrip(*table, 80, &m_doc);
        expectKept(dynamic_cast<CTableObj&>(*viaArchive), " (archive)");

        // In the package, a cell that goes never builds its content: only the kept texts are
        // read, each with its inner block.
        PackageWriter writer(&m_doc);
        LxXmlElement element = writer.package.CreateElement(QStringLiteral("table:table"), writer.body);
        table->XmlSerialize(&writer.package, element, FALSE);
        PackageReader reader(&m_doc, writer.Bytes());
        ASSERT_TRUE(reader.loaded);
        CTableObj viaPackage;
        viaPackage.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
        expectKept(viaPackage, " (package)");
        const auto withText = std::count_if(c.kept.begin(), c.kept.end(), [](const char* t) { return *t != 0; });
        // Each kept text counts as two objects, itself and its block. In the first case that makes
        // 2, where building all three texts would make 6.
        EXPECT_EQ(reader.package.objectsRead, 2 * int(withText)) << c.name;
    }
}

TEST_F(TableFiles, APenWiderThanTheTableIsReadAsWideAsTheTable)
{
    struct Case {
        int pen;
        RECT frame;
        int read;
    };
    // The limit is the longer side of the frame: 3000 for a frame of 3000 x 1000 and 4000 for one
    // of 1000 x 4000. A negative width becomes 0, and a width within the limit stays as it is.
    const Case cases[] = {
        {1 << 26, RECT(0, 0, 3000, 1000), 3000},
        {INT_MAX, RECT(0, 0, 1000, 4000), 4000},
        {-5, RECT(0, 0, 1000, 1000), 0},
        {500, RECT(0, 0, 1000, 1000), 500},
    };
    for (const Case& c : cases) {
        TablePtr table = MakeTable(1, 1, c.frame);
        table->m_pen.lopnWidth.x = c.pen;
        std::unique_ptr<CLxObj> viaArchive = ArchiveRoundTrip(*table, 80, &m_doc);
        EXPECT_EQ(viaArchive->m_pen.lopnWidth.x, c.read) << c.pen;
        CTableObj viaPackage;
        XmlRoundTrip(*table, viaPackage, &m_doc, QStringLiteral("table:table"));
        EXPECT_EQ(viaPackage.m_pen.lopnWidth.x, c.read) << c.pen;
        EXPECT_TRUE(viaPackage.HasGrid()) << c.pen;
    }
    // The even split of a grid for a huge pen ends at the int range rather than past it.
    TablePtr table = MakeTable(100, 1, RECT(0, 0, 1000, 1000));
    // The pen is set after the table was made, so the grid has to be split again with it. A
    // hundred columns that leave room for a pen of 2^30 units would reach far past the int range;
    // the lines may repeat at its end but must not wrap round to negative values.
    table->m_pen.lopnWidth.x = 1 << 30;
    table->InitGrid(0, 0, 0);
    const std::vector<int> lines = Lines(table->m_columnGrid);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    EXPECT_EQ(lines.back(), INT_MAX);
}
