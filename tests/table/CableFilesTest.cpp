// The cable label's defaults panel and stored forms: the exchange with the panel, the archive
// record (its schema word, crafted and damaged records, the messages of a damaged one in an
// older layout), the package element and the INI export.
#include "CableTestSupport.h"

#include "common/MessageRecorder.h"
#include "layout/LxObjCodes.h"
#include "layout/LxObjList.h"
#include "layout/LxProfileCounters.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxArchiveLayout.h"
#include "platform/ArchiveException.h"
#include "platform/LxIniFile.h"
#include "platform/LxWorkProbe.h"
#include "table/CablePanel.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The panel is a single shared object, and a label made by the default constructor takes its kind,
// font and records from it. A test must therefore set the panel's fields before it constructs the
// label that should show them.
CCablePanel& CablePanel()
{
    return *CLxPanelList::Instance().Singleton<CCablePanel>();
}

// Stores through WriteObject, so the bytes open with the class record that ReadNewObject in
// ReadCable needs. Both helpers set format version 80; the two must stay equal for the bytes to be
// read in the layout they were written in.
QByteArray CableObjectBytes(CObject& obj)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.SetFormatVersion(80);
    ar.WriteObject(&obj);
    // The archive is closed before the buffer is returned, so that whatever it still holds back
    // has reached the buffer.
    ar.Close();
    return buffer.data();
}

// Reads one object by reference: the archive exception's cause, or 0 with the object read.
int ReadCable(const QByteArray& bytes, CLxDoc* doc, std::unique_ptr<CObject>* out = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        CArchive ar(&buffer, CArchive::load);
        ar.SetFormatVersion(80);
        // The document is set before the read, so that it is at hand while the object is being
        // loaded.
        ar.m_pDocument = doc;
        // The base class is asked for, so any layout object is accepted here; callers narrow the
        // result with dynamic_cast.
        std::unique_ptr<CObject> read(ar.ReadNewObject(RUNTIME_CLASS(CLxObj)));
        if (out)
            *out = std::move(read);
        return 0;
    } catch (const CArchiveException& e) {
        // A failed read leaves `out` as the caller passed it, because it is assigned after
        // ReadNewObject has returned.
        return e.m_cause;
    }
}

// The bytes of the label's archive record with the record of its kind patched by `patch`
// (which gets the offset of that record).
QByteArray PatchedRecord(CCableObj& cable, const std::function<void(QByteArray&, qsizetype)>& patch)
{
    // The record's place is found by content rather than by a fixed offset: the record is stored
    // once more on its own, and those bytes are searched for in the whole label. The patch then
    // overwrites bytes at offsets counted from that place.
    QByteArray bytes = CableObjectBytes(cable);
    // The record follows the row grid, whose last line is the frame's height less one.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        cable.GetRecord(cable.CableType)->Serialize(ar);
        ar.Close();
    }
    const qsizetype at = bytes.indexOf(buffer.data());
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
    // function returns bytes.
    EXPECT_GE(at, 0);
    patch(bytes, at);
    return bytes;
}

// Overwrites four bytes in place, lowest byte first, so the length and all later offsets stay the
// same. 5000 (0x1388) becomes 88 13 00 00 and -1 becomes four FF bytes; the cast to unsigned keeps
// the shift of a negative value well defined.
void PutInt(QByteArray& bytes, qsizetype at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((uint32_t(value) >> (8 * i)) & 0xFF);
}

}  // namespace

using CableFiles = ObjectTest;

TEST_F(CableFiles, StoredFlagStyleMakesNewLabelsFlags)
{
    // Values in the records of two other kinds, set before the flag is made. They must still be
    // found in the fresh label below, which shows that storing a flag's style does not reset the
    // records of other kinds.
    CCablePanel& panel = CablePanel();
    panel.m_general.Orientation = 1;
    panel.m_wrap.FontSize = 123;
    CablePtr flag = MakeCable(CCableObj::CABLEFLAG, RECT(0, 0, 2248, 400), 0, [](CCableObj& o) {
        o.m_flag.FlagLen = 700;
        o.m_flag.FontSize = 300;
        o.FontName = QStringLiteral("Mono");
    });
    // UINT(-1) sets every attribute bit, so the whole style is stored, unlike the call with
    // LxAttr::Pen further down.
    EXPECT_EQ(flag->StoreStyleToPanel(UINT(-1)), 1);

    // No arguments are given, so all the values checked below come from the panel; 5 is the number
    // of CABLEFLAG.
    CCableObj fresh;
    EXPECT_EQ(fresh.CableType, 5);
    EXPECT_EQ(fresh.FontName, QStringLiteral("Mono"));
    EXPECT_EQ(fresh.m_flag.FlagLen, 700);
    EXPECT_EQ(fresh.m_flag.FontSize, 300);
    EXPECT_EQ(fresh.m_flag.Frame, flag->m_flag.Frame);
    EXPECT_EQ(fresh.m_general.Orientation, 1);
    EXPECT_EQ(fresh.m_wrap.FontSize, 123);
    EXPECT_EQ(fresh.PrinterFont, 1);
    // The constructor takes over the kind but selects no record; the current record is still null
    // until the label is set up or read.
    EXPECT_EQ(fresh.GetCurrentRecord(), nullptr);

    // Whatever pen the panel holds, a label has none.
    panel.m_pen = LOGPEN{PS_SOLID, {20, 20}, 0xFF};
    panel.m_brush = LOGBRUSH{BS_SOLID, 0xFF, 0};
    // The label gets a solid pen first, so that the null pen found after loading must be the work
    // of the load and not a leftover.
    flag->m_pen = LOGPEN{PS_SOLID, {10, 10}, 0};
    EXPECT_EQ(flag->LoadStyleFromPanel(UINT(-1)), 1);
    EXPECT_EQ(flag->m_pen.lopnStyle, UINT(PS_NULL));
    EXPECT_EQ(flag->m_nFillKind, 0);
    // The same again with the pen bit alone: the pen is dropped on this narrower path too.
    flag->m_pen.lopnStyle = PS_SOLID;
    flag->LoadStyleFromPanel(LxAttr::Pen);
    EXPECT_EQ(flag->m_pen.lopnStyle, UINT(PS_NULL));
}

TEST_F(CableFiles, PanelArchiveForm)
{
    // A local panel and not the shared one, so this test leaves the defaults of new labels alone.
    CCablePanel panel;
    panel.CableType = 6;
    panel.FontName = QStringLiteral("Sans");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(&buffer, CArchive::store);
        panel.Serialize(ar);
        ar.Close();
    }
    // The stored form closes with four zero bytes; a field appended to the record would show up
    // here.
    EXPECT_TRUE(buffer.data().endsWith(QByteArray(4, '\0')));
    // Writing left the position at the end of the same buffer, so it goes back to the start before
    // the read.
    buffer.seek(0);
    CCablePanel read;
    CArchive ar(&buffer, CArchive::load);
    read.Serialize(ar);
    EXPECT_EQ(read.CableType, 6);
    EXPECT_EQ(read.FontName, QStringLiteral("Sans"));
}

TEST_F(CableFiles, ArchiveRecordStartsWithItsSchemaAndRoundTrips)
{
    CablePtr plate =
        MakeCable(CCableObj::FACEPLATE, RECT(0, 0, 3000, 400), 0, [](CCableObj& o) { o.m_facePlate.BlockNum = 3; });
    plate->GetCellAt(2, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("B"))));
    // Copying the label into a plain CLxObj keeps just the base part. Its record must be an exact
    // prefix of the label's record, which gives the offset where the label's own data begins.
    CLxObj base;
    base.CopyFrom(*plate);
    const QByteArray baseBytes = WriteBaseRecord(base, 80);
    const QByteArray bytes = WriteBaseRecord(*plate, 80);
    // An ASSERT, because the offset used in the next check means nothing unless the prefix
    // matches.
    ASSERT_TRUE(bytes.startsWith(baseBytes));
    // The schema word is 100, or 0x0064, stored low byte first as 64 00.
    EXPECT_EQ(bytes.mid(baseBytes.size(), 2), QByteArray::fromHex("6400"));
    EXPECT_TRUE(bytes.endsWith(QByteArray(4, '\0')));

    std::unique_ptr<CObject> read;
    ASSERT_EQ(ReadCable(CableObjectBytes(*plate), &m_doc, &read), 0);
    auto* cable = dynamic_cast<CCableObj*>(read.get());
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(cable->m_rect, plate->m_rect);
    EXPECT_EQ(cable->m_nColumns, 3);
    EXPECT_EQ(Lines(cable->m_columnGrid), Lines(plate->m_columnGrid));
    EXPECT_EQ(CableTextIn(*cable, 2, 1), QStringLiteral("B"));
    // The content's parent must be the label just read, so the link is made anew on loading and
    // does not point at the source label.
    EXPECT_EQ(cable->GetCellAt(2, 1)->m_pContent->m_pParent, cable);
}

TEST_F(CableFiles, CraftedRecordsAreHeldOrRefused)
{
    // A kind outside 0..7 leaves nothing to tell the record from the cells: refused.
    {
        CablePtr general = MakeCable(CCableObj::GENERAL, RECT(0, 0, 900, 300));
        QByteArray bytes = CableObjectBytes(*general);
        // The kind is the integer right after the schema word, hence the 2 added. A failed search
        // gives -1 + 2 = 1, which the ASSERT_GT below catches.
        const qsizetype at = bytes.indexOf(QByteArray::fromHex("6400")) + 2;
        ASSERT_GT(at, 2);
        PutInt(bytes, at, 9);
        EXPECT_EQ(ReadCable(bytes, &m_doc), CArchiveException::badSchema);
        // The value just below the range, as the kind is signed: a check against the upper end
        // alone would let -1 through as an index.
        PutInt(bytes, at, -1);
        EXPECT_EQ(ReadCable(bytes, &m_doc), CArchiveException::badSchema);
    }
    // A patch panel of multipliers 0 and 5000 blocks: four blocks of one length each.
    {
        CablePtr patch = MakeCable(CCableObj::PATCHPANEL, RECT(0, 0, 2000, 300));
        const QByteArray bytes = PatchedRecord(*patch, [](QByteArray& b, qsizetype at) {
            // Offsets within the patch-panel record: the block count lies at 4, and the 50
            // multipliers of four bytes each start at 24, so they end at 224.
            PutInt(b, at + 4, 5000);
            for (int i = 0; i < 50; ++i)
                PutInt(b, at + 24 + 4 * i, 0);
        });
        std::unique_ptr<CObject> read;
        ASSERT_EQ(ReadCable(bytes, &m_doc, &read), 0);
        auto* cable = dynamic_cast<CCableObj*>(read.get());
        EXPECT_EQ(cable->m_nColumns, 4);
        // A multiplier of 0 is replaced by 10 on reading. With zeros kept, the sum that the
        // label's length is divided by would be 0.
        EXPECT_EQ(cable->m_patchPanel.Multipliers[0], 10);
        ASSERT_TRUE(cable->SetRect(RECT(0, 0, 4000, 300)));
        // Four blocks with equal multipliers share the length of 4000, so each gets 4000 / 4 =
        // 1000.
        EXPECT_EQ(cable->m_patchPanel.BlockLen, 1000);
    }
    // A wrap repeated a million times: 100 columns.
    {
        CablePtr wrap = MakeCable(CCableObj::CABLEWRAP, RECT(0, 0, 562, 300));
        // The repeat count lies 12 bytes into the wrap's record.
        const QByteArray bytes = PatchedRecord(*wrap, [](QByteArray& b, qsizetype at) { PutInt(b, at + 12, 1000000); });
        std::unique_ptr<CObject> read;
        ASSERT_EQ(ReadCable(bytes, &m_doc, &read), 0);
        auto* cable = dynamic_cast<CCableObj*>(read.get());
        EXPECT_EQ(cable->m_nColumns, 100);
        // The record itself is brought down to 100, not just the grid, so the two agree; with a
        // single row, the number of cells is 100 as well.
        EXPECT_EQ(cable->m_wrap.RepeatCount, 100);
        EXPECT_EQ(cable->m_cells.size(), 100u);
    }
    // A wrap of a negative font size: one copy, no division by nothing.
    {
        CablePtr wrap = MakeCable(CCableObj::CABLEWRAP, RECT(0, 0, 7200, 300));
        wrap->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("W"))));
        // The font size lies 16 bytes into the wrap's record.
        const QByteArray bytes = PatchedRecord(*wrap, [](QByteArray& b, qsizetype at) { PutInt(b, at + 16, -8); });
        std::unique_ptr<CObject> read;
        ASSERT_EQ(ReadCable(bytes, &m_doc, &read), 0);
        auto* cable = dynamic_cast<CCableObj*>(read.get());
        // The stored size is kept as read, so it is the repeat count that has to cope with a
        // negative size, giving 1 both here and after the resize.
        EXPECT_EQ(cable->m_wrap.FontSize, -8);
        EXPECT_EQ(cable->CountRepeats(), 1);
        EXPECT_TRUE(cable->SetRect(RECT(0, 0, 7000, 300)));
        EXPECT_EQ(cable->m_nColumns, 1);
    }
    // A flag stored with one column: the repair gives it three, and its drags work.
    {
        CablePtr flag = MakeCable(CCableObj::CABLEFLAG, RECT(0, 0, 2248, 400));
        // The grid and the cells are rebuilt after the column count changes, so that the stored
        // label is consistent in itself and wrong only in having one column where a flag has
        // three.
        flag->m_nColumns = 1;
        flag->InitGrid(0, 0, 0);
        flag->RebuildCells();
        std::unique_ptr<CObject> read;
        ASSERT_EQ(ReadCable(CableObjectBytes(*flag), &m_doc, &read), 0);
        auto* cable = dynamic_cast<CCableObj*>(read.get());
        EXPECT_EQ(cable->m_nColumns, 3);
        // Three columns are bounded by four lines.
        EXPECT_EQ(cable->m_columnGrid.GetSize(), 4);
        EXPECT_TRUE(cable->MoveHandleTo(12, cable->m_rect.right + 100, 100, 0));
        EXPECT_TRUE(cable->SetRect(RECT(0, 0, 3000, 400)));
    }
    // Cut short anywhere: the end-of-file exception.
    {
        CablePtr punch = MakeCable(CCableObj::PUNCHDOWN, RECT(0, 0, 5669, 600));
        const QByteArray bytes = CableObjectBytes(*punch);
        // The cuts take off the last byte, then 30 bytes, then half of the record, so the end is
        // met at different depths of the read. Each must surface as the same exception and not as
        // a label half filled.
        for (qsizetype cut : {bytes.size() - 1, bytes.size() - 30, bytes.size() / 2})
            EXPECT_EQ(ReadCable(bytes.left(cut), &m_doc), CArchiveException::endOfFile) << cut;
    }
}

TEST_F(CableFiles, PackageElement)
{
    // Without "cable:cableStyle" the constructed kind, font and printer font stay.
    CablePanel().CableType = 3;
    CablePanel().FontName = QStringLiteral("Mono");
    {
        // A plain object is written under the label's element name, which yields an element with
        // the base part and nothing of the cable style.
        CLxObj plain(RECT(0, 0, 900, 300));
        CCableObj read;
        // Set to 0, since a label built from the panel may already hold 1; that way a default
        // written during the read would be noticed.
        read.PrinterFont = 0;
        XmlRoundTrip(plain, read, &m_doc, QStringLiteral("cable:cable"));
        EXPECT_EQ(read.CableType, 3);
        EXPECT_EQ(read.FontName, QStringLiteral("Mono"));
        EXPECT_EQ(read.PrinterFont, 0);
        // The current record is chosen from the kind even when the style is absent: kind 3 selects
        // the m_selfLami record.
        EXPECT_EQ(read.GetCurrentRecord(), &read.m_selfLami);
        EXPECT_EQ(read.m_rect, RECT(0, 0, 900, 300));
    }
    // Each kind round-trips with its record, grid and cells.
    for (int kind = 0; kind < CCableObj::kKindCount; ++kind) {
        CablePtr cable = MakeCable(kind, RECT(100, 100, 3100, 700), 0, [](CCableObj& o) {
            o.FontName = QStringLiteral("Serif");
            o.m_facePlate.BlockNum = 2;
            o.m_patchPanel.Separator = 3;
        });
        cable->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("X"))));
        // A different size for each kind, from 200 upward, so that a value read into the wrong
        // kind's record cannot pass.
        cable->GetRecord(kind)->FontSize = 200 + kind;
        CCableObj read;
        XmlRoundTrip(*cable, read, &m_doc, QStringLiteral("cable:cable"));
        EXPECT_EQ(read.CableType, kind);
        EXPECT_EQ(read.FontName, QStringLiteral("Serif"));
        // The pointer must lead into the label that was read, not into the one that was written.
        EXPECT_EQ(read.GetCurrentRecord(), read.GetRecord(kind));
        EXPECT_EQ(read.GetRecord(kind)->FontSize, 200 + kind);
        EXPECT_EQ(read.m_rect, cable->m_rect) << kind;
        EXPECT_EQ(read.m_nColumns, cable->m_nColumns) << kind;
        EXPECT_EQ(Lines(read.m_columnGrid), Lines(cable->m_columnGrid)) << kind;
        EXPECT_EQ(read.m_pen.lopnStyle, cable->m_pen.lopnStyle) << kind;
        EXPECT_EQ(CableTextIn(read, 1, 1), QStringLiteral("X")) << kind;
    }
    // An unknown kind reads as the general one.
    PackageWriter writer(&m_doc);
    CablePtr flag = MakeCable(CCableObj::CABLEFLAG, RECT(0, 0, 2248, 400));
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("cable:cable"), writer.body);
    // The last argument gives the direction: FALSE writes the element, TRUE reads it.
    flag->XmlSerialize(&writer.package, element, FALSE);
    QByteArray xml = writer.Bytes();
    // The kind is stored as a name and not as a number, so a name that matches none of the kinds
    // stands in for an unknown one.
    xml.replace("cableType=\"CABLEFLAG\"", "cableType=\"ROPE\"");
    PackageReader reader(&m_doc, xml);
    CCableObj read;
    read.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_EQ(read.CableType, 0);
    // The flag's three columns are not kept; the grid follows the kind the label ended up with,
    // and a general label has one column.
    EXPECT_EQ(read.m_nColumns, 1);
}

TEST_F(CableFiles, IniExportOfAFacePlate)
{
    const QString file = m_dir.filePath(QStringLiteral("export.ini"));
    CablePtr plate =
        MakeCable(CCableObj::FACEPLATE, RECT(0, 0, 3000, 400), 90, [](CCableObj& o) { o.m_facePlate.BlockNum = 3; });
    plate->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("one"))));
    plate->GetCellAt(3, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("three"))));
    // The counters number the exported objects by type and give the contents their section names,
    // so one set is shared by the whole export. Without it WriteProfile returns false.
    LxProfileCounters counters;
    EXPECT_FALSE(plate->WriteProfile(TRUE, file, QStringLiteral("Object1"), nullptr));
    ASSERT_TRUE(plate->WriteProfile(TRUE, file, QStringLiteral("Object1"), &counters));
    // The default "(none)" tells a key that was never written from one written with an empty
    // value.
    auto value = [&file](const char* section, const char* key) {
        return LxIniFile::GetPrivateProfileString(QString::fromLatin1(section), QString::fromLatin1(key),
                                                  QStringLiteral("(none)"), file);
    };
    EXPECT_EQ(value("Object1", "Cell1-1"), QStringLiteral("Text1"));
    // The empty middle cell writes no key and uses up no number, so the third cell's content is
    // Text2 and not Text3.
    EXPECT_EQ(value("Object1", "Cell2-1"), QStringLiteral("(none)"));
    EXPECT_EQ(value("Object1", "Cell3-1"), QStringLiteral("Text2"));
    EXPECT_EQ(value("Object1", "CableType"), QStringLiteral("1"));
    EXPECT_EQ(value("Object1", "Column"), QStringLiteral("3"));
    EXPECT_EQ(value("Object1", "Rotate"), QStringLiteral("90"));
    EXPECT_EQ(value("Object1", "BlockNum"), QStringLiteral("3"));
    // The cell's key holds just a section name; the text itself stands in that section.
    EXPECT_EQ(value("Text2", "Text"), QStringLiteral("three"));
    EXPECT_EQ(counters.text, 2);
}

namespace {

// A label that counts as worth keeping in the older archives, so that an older layout can be
// made to hold one; it writes and reads as the label itself.
class ArchivedCable : public CCableObj {
public:
    using CCableObj::CCableObj;
    int Query(int code, intptr_t param, void* out) override
    {
        // Only this one query is changed. A plain label answers 0 to it, as QueriesAndNames in the
        // object tests checks, and everything else goes to the base class.
        return code == LxQuery::SavableOldArchive ? 1 : CCableObj::Query(code, param, out);
    }
};

}  // namespace

// An older layout whose label's record is damaged fails to open with the loader's message for
// the damage, and the layout is left empty.
TEST_F(CableFiles, DamagedLabelsOfAnOlderLayoutFailWithTheirMessage)
{
    const QString source = m_dir.filePath(QStringLiteral("good.lbl"));
    {
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        auto cable = MakeCable<ArchivedCable>(CCableObj::CABLEFLAG, RECT(100, 100, 2348, 500), 0,
                                              [](CCableObj& o) { o.FontName = QStringLiteral("Mono"); });
        cable->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("F1"))));
        cable->SetDocument(&doc);
        // The list takes ownership of the label, hence release(); the smart pointer must not
        // delete it as well.
        doc.AddObject(cable.release(), FALSE);
        ASSERT_NO_THROW(LxArchiveLayout::Save(source, &doc, [&doc](CArchive& ar, LxStorage* root) {
            // The document holds the root storage just while it serializes; the pointer is cleared
            // again so that it does not outlive the storage.
            doc.m_pRootStorage = root;
            doc.Serialize(ar);
            doc.m_pRootStorage = nullptr;
        }));
    }
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    // The class record's schema word lies before the name's length; the label's own record
    // starts with its schema word 100, its kind and its font name "Mono".
    const qsizetype classAt = good.indexOf("CCableObj") - 4;
    // Searches for the schema word, the kind 5 and the string prefix ff fe ff with the length 4 as
    // one pattern, which is far less likely to match by chance than the schema word alone. Adding
    // 2 steps over the schema word to the kind.
    const qsizetype kindAt = good.indexOf(QByteArray::fromHex("6400"
                                                              "05000000"
                                                              "fffeff04")) +
                             2;
    ASSERT_GT(classAt, 0);
    ASSERT_GT(kindAt, 2);
    // From the kind it is 20 bytes to the column grid: 4 for the kind, 4 for the name's prefix, 8
    // for "Mono" at two bytes a character, and 4 more. The next check expects 4 there, the number
    // of lines around a flag's three columns.
    const qsizetype columnsAt = kindAt + 4 + 4 + 8 + 4;
    ASSERT_EQ(good.mid(columnsAt, 2), QByteArray::fromHex("0400"));

    struct Case {
        const char* name;
        qsizetype at;
        QByteArray bytes;
        const char* message;  // null: opens without one
    };
    // Each row overwrites bytes of the sound file with as many new ones, so nothing after them
    // moves. The kinds 8 and -1 lie just outside the range on either side. The damaged class
    // schema and kinds give a message that names the file, while the damaged line count gives the
    // general one.
    const Case cases[] = {
        {"sound.lbl", 0, QByteArray(), nullptr},
        {"schema.lbl", classAt, QByteArray::fromHex("0200"), "schema.lbl contained an unexpected object."},
        {"kind.lbl", kindAt, QByteArray::fromHex("08000000"), "kind.lbl contained an unexpected object."},
        {"negative.lbl", kindAt, QByteArray::fromHex("ffffffff"), "negative.lbl contained an unexpected object."},
        {"columns.lbl", columnsAt, QByteArray::fromHex("feff"), "Failed to open document."},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        // For the sound file this replaces nothing with nothing, so the bytes stay as saved.
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        const QString path = m_dir.filePath(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closed before the document opens the same path, so that all the bytes are on disk.
        out.close();

        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        // In place before the opening, so that it catches what the loader reports.
        MessageRecorder messages;
        const BOOL opened = doc.OnOpenDocument(path);
        if (!c.message) {
            EXPECT_TRUE(opened) << c.name;
            EXPECT_TRUE(messages.messages.empty()) << c.name;
            ASSERT_EQ(doc.GetCurrentPageObjList()->GetCount(), 1) << c.name;
            auto* cable = dynamic_cast<CCableObj*>(doc.GetCurrentPageObjList()->GetHead());
            ASSERT_NE(cable, nullptr) << c.name;
            EXPECT_EQ(cable->CableType, int(CCableObj::CABLEFLAG));
            EXPECT_EQ(cable->FontName, QStringLiteral("Mono"));
            EXPECT_EQ(CableTextIn(*cable, 1, 1), QStringLiteral("F1"));
        } else {
            EXPECT_FALSE(opened) << c.name;
            // One message exactly: the loader must not report the same damage a second time on its
            // way out.
            ASSERT_EQ(messages.messages.size(), 1u) << c.name;
            EXPECT_EQ(messages.messages.front().text, QString::fromLatin1(c.message)) << c.name;
            EXPECT_EQ(doc.GetCurrentPageObjList()->GetCount(), 0) << c.name;
        }
        // Reached by the failed openings too, so that no lock is left to the next case.
        doc.CloseLockFile();
    }
}

// A table of labels is read with every label fitted to its cell each time the table lays out
// its cells. A label's own blocks are empty, so its fits map no grid lines: the lines mapped
// are the outer table's, however many labels its cells hold.
TEST_F(CableFiles, LabelsInTableCellsMapOnlyTheOuterTablesGridLines)
{
    // Two sizes, so that a cost growing with the number of labels shows up against the larger one.
    for (const int count : {4, 40}) {
        SCOPED_TRACE(count);
        TablePtr table = MakeTable(count, 1, RECT(0, 0, count * 1200, 500));
        for (int column = 1; column <= count; ++column)
            table->GetCellAt(column, 1)->SetContent(LxObjPtr(MakeCable(CCableObj::PATCHPANEL, RECT(0, 0, 1000, 300))));
        // Fits the labels to their cells before writing, so that the frames compared at the end
        // are settled ones.
        table->Relayout(0);
        CTableObj read;
        // The probe is a running count that other work may already have raised, so the test uses
        // the difference across the read.
        const int64_t before = LxWorkProbe::Read("CTableObj.GridLinesMapped");
        XmlRoundTrip(*table, read, &m_doc, QStringLiteral("table:table"));
        const int64_t mapped = LxWorkProbe::Read("CTableObj.GridLinesMapped") - before;
        // A table of `count` columns and one row has count + 1 column lines and 2 row lines: 7 for
        // 4 columns and 43 for 40.
        const int64_t outerLines = count + 1 + 2;
        // A whole number of passes over the outer lines, and six at most: 42 lines for 4 columns,
        // 258 for 40. Lines mapped for the labels' own grids would break the multiple or exceed
        // the limit.
        EXPECT_EQ(mapped % outerLines, 0) << mapped;
        EXPECT_LE(mapped, 6 * outerLines);
        ASSERT_EQ(read.m_cells.size(), size_t(count));
        for (int column = 1; column <= count; ++column) {
            const auto* cable = dynamic_cast<const CCableObj*>(read.GetCellAt(column, 1)->m_pContent.get());
            ASSERT_NE(cable, nullptr);
            EXPECT_EQ(cable->m_rect, table->GetCellAt(column, 1)->m_pContent->m_rect) << column;
        }
    }
}
