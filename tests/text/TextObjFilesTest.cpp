/*
 * Checks how a text object is stored and read back in four forms: package XML, the archive record
 * at current and older versions, the oldest import record, and an ini export that is only written.
 * Most tests build a laid-out text with Sample, store it, read the bytes into a fresh CTextObj and
 * compare the fields; golden files also pin some of the exact bytes. The others patch stored bytes
 * or assemble records by hand, to reach clamped values, defaults, versions the writer is not asked
 * for here, and damaged input. Damaged archive records must end in an exception and damaged
 * imports in a return of 0.
 */
#include "text/TextObj.h"

#include "common/QStringPrinter.h"
#include "platform/LxWorkProbe.h"
#include "text/TextTestSupport.h"

#include "layout/ObjectTestSupport.h"
#include "platform/Archive.h"
#include "platform/ArchiveException.h"
#include "platform/LxIniFile.h"
#include "platform/LxXmlElement.h"
#include "text/TextPanel.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Types each piece in its own font size, so that the runs stay apart.
std::unique_ptr<CTextObj> Sample(const QStringList& pieces)
{
    auto t = std::make_unique<CTextObj>(RECT(100, 200, 3100, 1200));
    t->layoutPending = 0;
    int size = 200;
    for (const QString& piece : pieces) {
        t->fontInfo = TestFont(u"Liberation Sans", size);
        TypeText(*t, piece);
        // The sizes go 200, 220, 240 and so on, in typing order. The XML test counts on this when
        // it expects 220 for its second run.
        size += 20;
    }
    // One layout after all pieces are typed. Fields a test sets later are not covered by it, so a
    // test that needs them laid out calls RecalcLayout again.
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

// Compares the bytes with a stored file in the test data folder. The ASSERTs here leave only this
// helper, so the calling test still runs on after a failure.
void ExpectGolden(const QByteArray& bytes, const char* name)
{
    const QString path = QStringLiteral(CARDENO_TEST_DATA "/") + QString::fromLatin1(name);
    // With the variable set, even to nothing, the file is rewritten first and the comparison below
    // then matches what was just written. The inner scope matters: leaving it closes and flushes
    // `out` before the file is opened again for reading.
    if (std::getenv("CARDENO_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(in.readAll(), bytes) << name;
}

QByteArray WriteRecord(CTextObj& t, int version)
{
    return WriteBaseRecord(t, version);
}

// Little-endian record pieces.
struct RecordBytes {
    QByteArray b;
    RecordBytes& B(uint8_t v)
    {
        b.append(char(v));
        return *this;
    }
    // Keeps the low 16 bits only, low byte first: 0x1234 is appended as 34 12.
    RecordBytes& W(uint32_t v) { return B(v & 0xFF).B((v >> 8) & 0xFF); }
    // The low half goes first, so 0x80000011 is appended as 11 00 00 80.
    RecordBytes& D(uint32_t v) { return W(v & 0xFFFF).W(v >> 16); }
    RecordBytes& Raw(const QByteArray& raw)
    {
        b.append(raw);
        return *this;
    }
};

class TextObjFilesTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        CTextPanel::ResetProhibitions();
    }
    // The package's label.xml holding the text's element as its only object.
    QByteArray ElementXml(CTextObj& t)
    {
        PackageWriter writer(&m_doc);
        LxXmlElement element = writer.package.CreateElement(QStringLiteral("text:text"), writer.body);
        // FALSE writes the object into the element; the tests pass TRUE to the same method to read
        // it.
        t.XmlSerialize(&writer.package, element, FALSE);
        return writer.Bytes();
    }
};

}  // namespace

TEST_F(TextObjFilesTest, XmlElementGoldenAndReadBack)
{
    auto t = Sample({QStringLiteral("No.001\r"), QStringLiteral("XY")});
    // The end is one past the last character: 3 to 6 covers "001" in "No.001".
    t->numAreas = {{3, 6}};
    t->horizontalAlignment = CTextObj::RIGHT;
    t->inLineAlignment = 2;
    t->charSpace = 20;
    t->lineSpace = -30;
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("text:text"), writer.body);
    t->XmlSerialize(&writer.package, element, FALSE);
    const QByteArray xml = writer.Bytes();
    // A paragraph end is '\r' in the object but '\n' in the XML, so writing and reading each have
    // to convert it.
    EXPECT_TRUE(xml.contains("<lx:data>No.001\nXY</lx:data>")) << xml.constData();
    ExpectGolden(xml, "text_element.xml");

    PackageReader reader(&m_doc, xml);
    ASSERT_TRUE(reader.loaded);
    CTextObj back;
    back.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_EQ(back.text, QStringLiteral("No.001\rXY"));
    // Seven characters with the paragraph end, and two for "XY".
    EXPECT_EQ(back.length, 9);
    EXPECT_EQ(RunTexts(back), (QStringList{QStringLiteral("No.001\r"), QStringLiteral("XY")}));
    // An ASSERT, since indexing an empty vector below would be undefined behaviour.
    ASSERT_EQ(back.numAreas.size(), 1u);
    EXPECT_EQ(back.numAreas[0].begin, 3);
    EXPECT_EQ(back.numAreas[0].end, 6);
    EXPECT_EQ(back.horizontalAlignment, CTextObj::RIGHT);
    EXPECT_EQ(back.inLineAlignment, 2);
    EXPECT_EQ(back.charSpace, 20);
    EXPECT_EQ(back.lineSpace, -30);
    EXPECT_EQ(back.control, t->control);
    EXPECT_EQ(back.shrink, t->shrink);
    EXPECT_EQ(back.runs[1]->fontInfo.size, 220);
}

TEST_F(TextObjFilesTest, ARunOfManyParagraphsIsSplitAtEveryEnd)
{
    auto t = Sample({QStringLiteral("ab")});
    QByteArray xml = ElementXml(*t);
    // QByteArray::replace does nothing when its pattern is absent, so these checks make sure the
    // patches below really take hold; otherwise the test would run on the unpatched text.
    ASSERT_TRUE(xml.contains("<lx:data>ab</lx:data>"));
    ASSERT_TRUE(xml.contains("charLen=\"2\""));
    // One run of 30,000 paragraph ends, as a crafted file has it.
    constexpr int kBreaks = 30000;
    xml.replace("<lx:data>ab</lx:data>", "<lx:data>" + QByteArray("a\n").repeated(kBreaks) + "b</lx:data>");
    // The run's stored length has to grow with the text, because a read takes no more characters
    // than the runs hold. Each "a\n" counts two and the final "b" one: 2 * 30000 + 1 = 60001.
    xml.replace("charLen=\"2\"", "charLen=\"" + QByteArray::number(2 * kBreaks + 1) + "\"");
    PackageReader reader(&m_doc, xml);
    ASSERT_TRUE(reader.loaded);
    CTextObj back;
    back.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_EQ(back.length, 2 * kBreaks + 1);
    // One run for each "a" with its paragraph end, and one for the "b" after the last.
    ASSERT_EQ(back.runs.size(), size_t(kBreaks + 1));
    const QStringList texts = RunTexts(back);
    EXPECT_EQ(texts.count(QStringLiteral("a\r")), kBreaks);
    EXPECT_EQ(texts.back(), u"b");
    // A run from the middle shows that the pieces of a split keep the font size of the run they
    // came from.
    EXPECT_EQ(back.runs[kBreaks / 2]->fontInfo.size, 200);
}

// A crafted text with a numbering area on every second character: its areas are found by
// walking the numbering element's children once, not once an area.
TEST_F(TextObjFilesTest, ReadingManyNumberingAreasWalksTheirElementsOnce)
{
    auto t = Sample({QStringLiteral("No.001")});
    t->numAreas = {{3, 6}};
    QByteArray xml = ElementXml(*t);
    ASSERT_TRUE(xml.contains("<lx:data>No.001</lx:data>"));
    ASSERT_TRUE(xml.contains("charLen=\"6\""));
    const QByteArray oneArea = "<lx:numArea bgn=\"3\" end=\"6\"/>";
    ASSERT_TRUE(xml.contains(oneArea));
    constexpr int kAreas = 20000;
    QByteArray areas;
    // Area i covers the single character 2i, the "1" of each "10": 0 to 1, 2 to 3, and at the end
    // 39998 to 39999.
    for (int i = 0; i < kAreas; ++i)
        areas +=
            "<lx:numArea bgn=\"" + QByteArray::number(2 * i) + "\" end=\"" + QByteArray::number(2 * i + 1) + "\"/>";
    xml.replace(oneArea, areas);
    xml.replace("<lx:data>No.001</lx:data>", "<lx:data>" + QByteArray("10").repeated(kAreas) + "</lx:data>");
    // 20,000 times "10" is 40,000 characters, so the last area still lies inside the text. Areas
    // outside it would not survive a read.
    xml.replace("charLen=\"6\"", "charLen=\"" + QByteArray::number(2 * kAreas) + "\"");
    PackageReader reader(&m_doc, xml);
    ASSERT_TRUE(reader.loaded);
    CTextObj back;
    // The probe is read before and after and the difference taken, so that nodes walked earlier,
    // such as while the package was loaded, are not counted.
    const qint64 before = LxWorkProbe::Read("LxXmlElement.NodesWalked");
    back.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    const qint64 walked = LxWorkProbe::Read("LxXmlElement.NodesWalked") - before;
    ASSERT_EQ(back.numAreas.size(), size_t(kAreas));
    EXPECT_EQ(back.numAreas.back().begin, 2 * kAreas - 2);
    EXPECT_EQ(back.numAreas.back().end, 2 * kAreas - 1);
    // An area's element once, and the element's few other children: the walk of every area
    // from the first took two hundred million steps.
    EXPECT_LT(walked, 4 * kAreas);
}

TEST_F(TextObjFilesTest, XmlReadingTakesTheTextsCharactersClampsAndDefaults)
{
    auto t = Sample({QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef")});
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("text:text"), writer.body);
    t->XmlSerialize(&writer.package, element, FALSE);
    QByteArray xml = writer.Bytes();
    ASSERT_TRUE(xml.contains("<lx:data>abcdef</lx:data>"));
    ASSERT_TRUE(xml.contains("charSpace=\"0\""));
    ASSERT_TRUE(xml.contains("lineSpace=\"0\""));
    // Five characters for three runs that still claim six between them, so the last run comes up
    // one short.
    xml.replace("<lx:data>abcdef</lx:data>", "<lx:data>vwxyz</lx:data>");
    xml.replace("charSpace=\"0\"", "charSpace=\"500\"");
    xml.replace("lineSpace=\"0\"", "lineSpace=\"-250\"");
    {
        PackageReader reader(&m_doc, xml);
        ASSERT_TRUE(reader.loaded);
        CTextObj back;
        back.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
        // Runs of 2, 2 and 2 over five characters: the third takes the one that is left.
        EXPECT_EQ(RunTexts(back), (QStringList{QStringLiteral("vw"), QStringLiteral("xy"), QStringLiteral("z")}));
        // 500 is cut to 300 and, below, -250 to -100. The lower end for charSpace and the upper
        // end for lineSpace are checked with the archive record in
        // CraftedRecordsLoadSafelyOrFailCleanly.
        EXPECT_EQ(back.charSpace, 300);
        EXPECT_EQ(back.lineSpace, -100);
    }
    // A text longer than its runs is cut to what the runs hold; missing children take defaults.
    QByteArray longer = writer.Bytes();
    longer.replace("<lx:data>abcdef</lx:data>", "<lx:data>abcdefghij</lx:data>");
    const qsizetype at = longer.indexOf("<text:textControl");
    // Cuts the whole self-closing element; the 2 takes in the "/>" itself. With the element at 100
    // and its "/>" at 140, 42 bytes go.
    longer.remove(at, longer.indexOf("/>", at) + 2 - at);
    PackageReader reader(&m_doc, longer);
    ASSERT_TRUE(reader.loaded);
    CTextObj back;
    back.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    // The three runs hold two characters each, so "ghij" belongs to no run and is dropped.
    EXPECT_EQ(back.text, QStringLiteral("abcdef"));
    EXPECT_EQ(back.length, 6);
    EXPECT_EQ(back.control, CTextObj::FREE);
    EXPECT_EQ(back.aspectNormal, 1);
}

TEST_F(TextObjFilesTest, ArchiveRecordGoldensAtBothFormatVersions)
{
    for (const auto& [version, name] : {std::pair{80, "text_record_80.bin"}, std::pair{66, "text_record_66.bin"}}) {
        auto t = Sample({QStringLiteral("No.001\r"), QStringLiteral("XY")});
        t->numAreas = {{3, 6}};
        t->horizontalAlignment = CTextObj::CENTER;
        t->lineSpace = 40;
        t->fitScale = 8000;
        t->SetTextMode(3);
        // Mode and line spacing were changed after Sample's layout, so the text is laid out again
        // before its record is written.
        t->RecalcLayout(TRUE, TRUE, 0);
        const QByteArray bytes = WriteRecord(*t, version);
        ExpectGolden(bytes, name);

        CTextObj back;
        ReadBaseRecord(back, bytes, version, &m_doc);
        EXPECT_EQ(back.text, QStringLiteral("No.001\rXY")) << version;
        EXPECT_EQ(RunTexts(back), RunTexts(*t)) << version;
        ASSERT_EQ(back.numAreas.size(), 1u);
        EXPECT_EQ(back.numAreas[0].end, 6);
        EXPECT_EQ(back.horizontalAlignment, CTextObj::CENTER);
        EXPECT_EQ(back.lineSpace, 40);
        EXPECT_EQ(back.fitScale, 8000);
        EXPECT_EQ(back.GetTextMode(), 3);
        EXPECT_EQ(back.layoutPending, 0);
        // The older record reads back to the same record.
        EXPECT_EQ(WriteRecord(back, version), bytes) << version;
    }
}

namespace {

// An older record of version `v`: the font-object record, the fields of that version, the
// DWORD in place of the text, no numbering, one run and (after 109) an empty object list.
QByteArray OlderRecord(CTextObj& source, int v, const std::vector<uint32_t>& fields)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        // This is the archive's format version, and it has to match the 66 the tests hand to
        // ReadBaseRecord. The text's own record version is the separate WORD `v` written after the
        // base part.
        ar.SetFormatVersion(66);
        // The qualified call avoids virtual dispatch, so only the font-object part is written and
        // the text's fields can follow in their older layout.
        source.CFontObj::Serialize(ar);
        ar << WORD(v);
        for (uint32_t f : fields)
            ar << DWORD(f);
        // The characters are not stored here. The tests still expect "Hello", which can only come
        // from the run written below.
        ar << DWORD(0);
        ar.WriteCount(0);
        ar.WriteObjectList<CLxString>(source.RunPointers());
        if (v > 109)
            ar.WriteCount(0);
        // Closed before the buffer's data is returned, so that nothing is left pending in the
        // archive.
        ar.Close();
    }
    return buffer.data();
}

}  // namespace

TEST_F(TextObjFilesTest, OlderRecordVersions)
{
    auto t = Sample({QStringLiteral("Hello")});
    // A solid pen goes into every base record, which shows what each version does with it: reading
    // version 100 gives PS_NULL, while 215 keeps it solid.
    t->m_pen.lopnStyle = PS_SOLID;
    // lineKind, charKind, vertical, skipped, hAlign, vAlign, caret, length, mode.
    const std::vector<uint32_t> head = {0, 2, 0, 0, 7, 0, 3, 5, 2};
    {
        std::vector<uint32_t> f = head;
        f.insert(f.end(), {0, 0});
        CTextObj back;
        ReadBaseRecord(back, OlderRecord(*t, 100, f), 66, &m_doc);
        // No field of this record holds -25 or 100 as a number. The spacings are worked out from
        // the line and character kinds at its head, 0 and 2.
        EXPECT_EQ(back.lineSpace, -25);
        EXPECT_EQ(back.charSpace, 100);
        EXPECT_EQ(back.horizontalAlignment, CTextObj::LEFT);  // 7 is no alignment
        EXPECT_EQ(back.m_pen.lopnStyle, UINT(PS_NULL));
        EXPECT_EQ(back.text, QStringLiteral("Hello"));
        EXPECT_EQ(back.caret, 3);
    }
    {
        std::vector<uint32_t> f = head;
        // From here the spacings are stored as numbers, character spacing first: 30 is kept, and
        // 5000 is beyond the limit for line spacing.
        f.insert(f.end(), {30, 5000, 1, 1});
        CTextObj back;
        ReadBaseRecord(back, OlderRecord(*t, 105, f), 66, &m_doc);
        EXPECT_EQ(back.charSpace, 30);
        EXPECT_EQ(back.lineSpace, 100);  // clamped
        EXPECT_EQ(back.avoidImage, 1);
    }
    {
        // Mode 2 without a design size is mode 4 here, and before 210 mode 4 keeps no aspect.
        std::vector<uint32_t> f = head;
        // The sixth value is the design size. It is 0 here, which turns mode 2 into 4; the next
        // block stores 150 and mode 2 stays.
        f.insert(f.end(), {0, 0, 0, 0, 0, 0, 1, 1});
        CTextObj back;
        ReadBaseRecord(back, OlderRecord(*t, 150, f), 66, &m_doc);
        EXPECT_EQ(back.GetTextMode(), 4);
        EXPECT_EQ(back.aspectNormal, 0);
        EXPECT_EQ(back.combinedChars, 1);
    }
    {
        // Extension size 4: no scale is read and the 4 bytes are skipped.
        std::vector<uint32_t> f = head;
        f.insert(f.end(), {0, 0, 0, 0, 0, 150, 0, 1, 4, 7777});
        CTextObj back;
        // Set to a value that is neither the default nor in the record, so the 10000 below proves
        // that the read resets the scale instead of leaving the old one.
        back.fitScale = 1234;
        ReadBaseRecord(back, OlderRecord(*t, 215, f), 66, &m_doc);
        EXPECT_EQ(back.fitScale, 10000);
        EXPECT_EQ(back.GetTextMode(), 2);
        EXPECT_EQ(back.m_pen.lopnStyle, UINT(PS_SOLID));
        // The run list comes after the extension, so the right text also shows that exactly 4
        // bytes were skipped.
        EXPECT_EQ(back.text, QStringLiteral("Hello"));
    }
    {
        // An extension larger than the record ends in end of file before anything is sized.
        std::vector<uint32_t> f = head;
        f.insert(f.end(), {0, 0, 0, 0, 0, 150, 0, 1, 0xFFFFFFF0u, 7777});
        CTextObj back;
        try {
            ReadBaseRecord(back, OlderRecord(*t, 215, f), 66, &m_doc);
            // Reached only when the read returns normally; the expected path is the exception.
            ADD_FAILURE() << "a record longer than its data was read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_TRUE(back.runs.empty());
    }
}

TEST_F(TextObjFilesTest, CraftedRecordsLoadSafelyOrFailCleanly)
{
    auto t = Sample({QStringLiteral("abc"), QStringLiteral("de")});
    // Of these only 0 to 2 survives in a text of five characters: 3 to 9 runs past the end, -1 to
    // 2 starts before the text, and 4 to 4 is empty. Bad areas are dropped, not trimmed.
    t->numAreas = {{0, 2}, {3, 9}, {-1, 2}, {4, 4}};
    t->caret = 40;
    t->length = 50;
    t->lineSpace = 5000;
    t->charSpace = -700;
    const QByteArray bytes = WriteRecord(*t, 80);
    CTextObj back;
    ReadBaseRecord(back, bytes, 80, &m_doc);
    // The stored length of 50 gives way to the 3 + 2 characters of the runs, and the caret of 40
    // is then held to that length.
    EXPECT_EQ(back.length, 5);
    EXPECT_EQ(back.caret, 5);
    EXPECT_EQ(back.lineSpace, 100);
    EXPECT_EQ(back.charSpace, -100);
    ASSERT_EQ(back.numAreas.size(), 1u);
    EXPECT_EQ(back.numAreas[0].end, 2);

    // Every truncation fails with the archive's end of file and builds nothing.
    for (qsizetype cut : {qsizetype(10), bytes.size() / 2, bytes.size() - 1}) {
        CTextObj partial;
        try {
            ReadBaseRecord(partial, bytes.left(cut), 80, &m_doc);
            ADD_FAILURE() << "read " << cut;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << cut;
        }
        // This holds even when just the last byte is missing, so a failed read must not leave the
        // runs it had already got through in the object.
        EXPECT_TRUE(partial.runs.empty()) << cut;
    }
}

TEST_F(TextObjFilesTest, IniExportKeys)
{
    const QString file = m_dir.filePath(QStringLiteral("export.ini"));
    auto t = Sample({QStringLiteral("No.001")});
    t->numAreas = {{3, 6}};
    // Set after typing, so the run keeps Sample's font. The Font key below shows Arial and 120,
    // which means it is taken from the object's own font and not from the run.
    t->fontInfo = TestFont(u"Arial", 120);
    t->fontInfo.logFont.lfWeight = FW_BOLD;
    t->SetTextMode(0);
    ASSERT_TRUE(t->WriteProfile(TRUE, file, QStringLiteral("Object0"), nullptr));
    auto value = [&](const char* key) {
        // The "?" fallback tells a missing key apart from one with an empty value.
        return LxIniFile::GetPrivateProfileString(QStringLiteral("Object0"), QString::fromLatin1(key), QStringLiteral("?"), file);
    };
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray contents = raw.readAll();
    // Characters 3 to 5 are replaced by a counter field that carries their present value, 001, as
    // its fourth item; "No." stays plain text.
    EXPECT_TRUE(contents.contains("Text=\"No.{{Num,000,999,001,1}}\"")) << contents.constData();
    EXPECT_EQ(value("Font"), QStringLiteral("Arial,0,1,0,0,0,120,0"));
    EXPECT_EQ(value("TextControl"), QStringLiteral("1"));
    EXPECT_EQ(value("TextControl2"), QStringLiteral("4"));
    EXPECT_EQ(value("Alignment"), QStringLiteral("0"));
    EXPECT_EQ(value("VerticalAlignment"), QString::number(t->verticalAlignment));
    // The keys follow the base keys, in order.
    const qsizetype rect = contents.indexOf("Rect="), text = contents.indexOf("Text="), rotate = contents.indexOf("Rotate=");
    // indexOf gives -1 for a missing key, so the chain of comparisons proves that all three are
    // present as well as in order.
    EXPECT_TRUE(rect >= 0 && rect < text && text < rotate) << contents.constData();
    // With FALSE as its first argument the call reports failure: these keys can be written but not
    // read back.
    EXPECT_FALSE(t->WriteProfile(FALSE, file, QStringLiteral("Object1"), nullptr));
}

namespace {

// A 154-byte font block. The face name is written as 16-bit units from byte 18, ended by the zero
// fill, and the next field starts at byte 146, so a name has to stay below 64 units.
QByteArray LegacyFontBlock(const char16_t* face, int points)
{
    QByteArray block(154, '\0');
    auto* b = reinterpret_cast<uchar*>(block.data());
    // Tenths of a point, stored negative: 12 points becomes -120.
    qToLittleEndian<int16_t>(int16_t(-points * 10), b);
    qToLittleEndian<int16_t>(400, b + 8);
    for (int i = 0; face[i]; ++i)
        qToLittleEndian<uint16_t>(face[i], b + 18 + 2 * i);
    qToLittleEndian<int16_t>(int16_t(points), b + 146);
    return block;
}

// Builds a fixed start of 8 zero bytes, a 24-byte base record and a 210-byte header, then chunks
// that each consist of a tag, a byte count and that many bytes, closed by an end tag without a
// count.
QByteArray LegacyTextRecord(bool chunkPastEnd)
{
    RecordBytes r;
    r.Raw(QByteArray(8, '\0'));
    // Base record: flags 0x04 (free text), colour 0, rectangle 10,20 - 210,120 at 720 dpi.
    r.W(0).W(0x04).W(0).W(0).W(10).W(20).W(210).W(120).Raw(QByteArray(8, '\0'));
    QByteArray header(210, '\0');
    header[7] = 1;   // line kind 1: lineSpace -25
    header[10] = 1;  // CENTER
    // Replaces 154 bytes with 154, so the header keeps its length of 210.
    header.replace(20, 154, LegacyFontBlock(u"Liberation Sans", 12));
    r.Raw(header);
    r.D(0x80000011).D(5).Raw("AB\rCD");
    // One font index for each character: 0 for "AB\r" and 1 for "CD", which makes two runs. The
    // explicit length is needed because the literal starts with zero bytes and would otherwise be
    // taken as empty.
    r.D(0x80000012).D(5).Raw(QByteArray("\0\0\0\1\1", 5));
    for (int index : {0, 1}) {
        RecordBytes font;
        font.Raw(QByteArray(8, '\0')).B(uint8_t(index)).Raw(LegacyFontBlock(index ? u"DejaVu Sans" : u"Liberation Sans", 10 + index));
        r.D(0x80000014).D(uint32_t(font.b.size())).Raw(font.b);
    }
    // 8 zero bytes and two 16-bit values make the 12; the values are the area from 3 to 5, which
    // is "CD".
    r.D(0x80000015).D(12).Raw(QByteArray(8, '\0')).W(3).W(5);
    // A tag the import is expected to step over by its count. With `chunkPastEnd` it claims 1000
    // bytes where only 2 and the 4-byte end tag are left.
    r.D(0x80000099).D(chunkPastEnd ? 1000 : 2).Raw("zz");
    r.D(0x80000002);
    return r.b;
}

}  // namespace

TEST_F(TextObjFilesTest, OldestRecordWithFontIndicesAndNumbering)
{
    QByteArray context(110, '\0');
    // The resolution the record's coordinates are measured in, held in the last four bytes of the
    // context.
    qToLittleEndian<uint32_t>(720, context.data() + 106);
    const QByteArray record = LegacyTextRecord(false);
    QBuffer file;
    // The data is set before the buffer is opened, since QBuffer ignores setData while open.
    file.setData(record);
    file.open(QIODevice::ReadOnly);
    CTextObj t;
    // Success returns the number of bytes used, here the whole record with its end tag; failure
    // returns 0.
    EXPECT_EQ(t.ImportLegacy(file, 3, context), record.size());
    EXPECT_EQ(RunTexts(t), (QStringList{QStringLiteral("AB\r"), QStringLiteral("CD")}));
    EXPECT_EQ(t.runs[0]->fontInfo.FaceName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(t.runs[1]->fontInfo.FaceName(), QStringLiteral("DejaVu Sans"));
    // The second font block was made for 11 points, and the object counts in tenths.
    EXPECT_EQ(t.runs[1]->fontInfo.size, 110);
    EXPECT_EQ(t.length, 5);
    ASSERT_EQ(t.numAreas.size(), 1u);
    EXPECT_EQ(t.numAreas[0].begin, 3);
    EXPECT_EQ(t.numAreas[0].end, 5);
    EXPECT_EQ(t.lineSpace, -25);
    EXPECT_EQ(t.horizontalAlignment, CTextObj::CENTER);
    EXPECT_EQ(t.GetTextMode(), 0);
    EXPECT_EQ(t.m_pen.lopnStyle, UINT(PS_NULL));

    // A chunk running past the end of the record fails the import.
    const QByteArray bad = LegacyTextRecord(true);
    QBuffer badFile;
    badFile.setData(bad);
    badFile.open(QIODevice::ReadOnly);
    CTextObj broken;
    EXPECT_EQ(broken.ImportLegacy(badFile, 3, context), 0);
    // The cuts fall in the base record (bytes 8 to 31), in the header (32 to 241) and inside the
    // closing tag, so even a record that lacks only its last byte is refused.
    for (qsizetype cut : {qsizetype(20), qsizetype(100), record.size() - 1}) {
        QBuffer shortFile;
        shortFile.setData(record.left(cut));
        shortFile.open(QIODevice::ReadOnly);
        CTextObj cutShort;
        EXPECT_EQ(cutShort.ImportLegacy(shortFile, 3, context), 0) << cut;
    }
}
