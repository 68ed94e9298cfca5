/*
 * Checks the archive record and the XML item of a CLxString, including its embedded object and its
 * behaviour on damaged input. SampleRun builds a run with non-default values, Write and Read pass
 * it through a CArchive at a chosen version, and expected records are put together by hand with
 * Bytes and Tail. Version 80 carries the wide font block and version 66 the ANSI one, so tests of
 * the older form set the code page first. Failure tests go through ReadFailure, which turns the
 * thrown exception into its cause.
 */
#include "text/LxString.h"

#include "common/QStringPrinter.h"
#include "text/AnsiCodePageScope.h"

#include "graphics/RectObj.h"
#include "layout/LxEmbeddedObjects.h"
#include "layout/ObjectTestSupport.h"
#include "layout/files/PackageLimits.h"
#include "platform/Archive.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A symbol object as its family will provide it: the older record stores its character.
class TestSymbol : public CLxObj, public LxEmbeddedSymbol {
public:
    TestSymbol() : CLxObj(RECT(0, 0, 200, 200)) {}
    // Moves the right edge alone, so the height of the frame stays as constructed.
    void FitFrameToGlyph(int size) override { m_rect.right = m_rect.left + size; }
    WCHAR GetSymbolCode() const override { return 0xF0; }
    QString GetSymbolFaceName() const override { return QStringLiteral("Standard Symbols PS"); }
};

// Little-endian record pieces.
struct Bytes {
    // The methods return the object itself, so a record can be written as one chain in file order.
    QByteArray b;
    Bytes& W(uint32_t v)
    {
        b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        return *this;
    }
    // The low word goes first, so 300 becomes 2c 01 00 00.
    Bytes& D(uint32_t v) { return W(v & 0xFFFF).W(v >> 16); }
    Bytes& Raw(const QByteArray& raw)
    {
        b.append(raw);
        return *this;
    }
};

CLxFontInfo SansFont()
{
    CLxFontInfo f;
    f.SetFaceName(u"Liberation Sans");
    f.logFont.lfWeight = FW_NORMAL;
    f.logFont.lfCharSet = ANSI_CHARSET;
    f.SetSize(200);
    f.Resolve();
    f.textColor = 0x0000FF;
    return f;
}

// The caller owns the returned run. Angle, direction, spacing and background are set so that each
// leaves a non-zero value in the record.
CLxString* SampleRun(const QString& chars)
{
    auto* run = new CLxString(SansFont());
    run->SetString(chars);
    run->angle = 900;
    run->vertical = 1;
    run->charSpace = 25;
    run->backColor = 0x00FF00;
    return run;
}

QByteArray Write(CLxString& run, int version)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    // The version has to be set before Serialize, because it decides which font block the record
    // gets.
    ar.SetFormatVersion(version);
    run.Serialize(ar);
    ar.Close();
    return buffer.data();
}

// Reads a record; returns the bytes it consumed.
qint64 Read(CLxString& run, const QByteArray& bytes, int version)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    ar.SetFormatVersion(version);
    run.Serialize(ar);
    ar.Close();
    // The position is taken after the archive is closed. Tests compare it with the record's length
    // to prove that trailing parts were consumed too.
    return buffer.pos();
}

int ReadFailure(CLxString& run, const QByteArray& bytes, int version)
{
    try {
        Read(run, bytes, version);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    // 0 reports that the read went through without an exception.
    return 0;
}

// The DWORDs after the font block of a record written with mark 300 and no object.
Bytes Tail(const CLxString& run)
{
    Bytes t;
    // In order: the legacy spacing kind, a fixed 24, the angle, the vertical flag, the number of
    // extra DWORDs, the spacing and the mark. With the three colours below this makes ten DWORDs,
    // or 40 bytes.
    t.D(0).D(24).D(DWORD(run.angle)).D(DWORD(run.vertical)).D(0).D(DWORD(run.charSpace)).D(300);
    // The text colour is written twice; a reader takes the second one.
    t.D(run.fontInfo.textColor).D(run.fontInfo.textColor).D(run.backColor);
    return t;
}

}  // namespace

TEST(CLxStringArchive, WrittenRecordsAreByteExactInBothForms)
{
    std::unique_ptr<CLxString> run(SampleRun(QString::fromUtf16(u"Ab\u00e9\r")));
    // The count of 4 includes the carriage return, and each character takes 16 bits. After the
    // tail come two empty object mentions, then a byte count of 4 and the 4 bytes it covers.
    const Bytes unicode = Bytes().W(4).W('A').W('b').W(0xE9).W(13).Raw(run->fontInfo.ToStoredBlock()).Raw(Tail(*run).b).W(0).W(0).D(4).D(0);
    EXPECT_EQ(Write(*run, 80).toHex(), unicode.b.toHex());

    const AnsiCodePageScope western(1252);
    // Characters remain 16-bit words in the older form as well; for this text the font block is
    // the part that differs.
    const Bytes ansi = Bytes().W(4).W('A').W('b').W(0xE9).W(13).Raw(run->fontInfo.ToAnsiBlock()).Raw(Tail(*run).b).W(0).W(0).D(4).D(0);
    EXPECT_EQ(Write(*run, 66).toHex(), ansi.b.toHex());

    CLxString back;
    EXPECT_EQ(Read(back, ansi.b, 66), ansi.b.size());
    EXPECT_EQ(back.GetString(), run->GetString());
    EXPECT_EQ(back.fontInfo.FaceName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(back.fontInfo.textColor, 0x0000FFu);
    EXPECT_EQ(back.backColor, 0x00FF00u);
    EXPECT_EQ(back.angle, 900);
    EXPECT_EQ(back.vertical, 1);
    EXPECT_EQ(back.charSpace, 25);
}

TEST(CLxStringArchive, DoubleByteCharactersAreLeadTimesTwoHundredFiftySixPlusTrail)
{
    const AnsiCodePageScope japanese(932);
    std::unique_ptr<CLxString> run(SampleRun(QString::fromUtf16(u"a\u3042")));
    const QByteArray bytes = Write(*run, 66);
    // The count is in characters, not bytes. The second one has lead byte 0x82 and trail byte
    // 0xA0, which gives 0x82 * 256 + 0xA0 = 0x82A0 in a single word.
    EXPECT_EQ(bytes.first(6).toHex(), Bytes().W(2).W(0x61).W(0x82A0).b.toHex());
    CLxString back;
    Read(back, bytes, 66);
    EXPECT_EQ(back.GetString(), QString::fromUtf16(u"a\u3042"));
}

TEST(CLxStringArchive, OlderMarksAndStoredFlagsRead)
{
    struct Case {
        DWORD mark, legacyKind;
        int charSpace;
        COLORREF textColor;
    } cases[] = {
        {0, 1, 50, 0x123456},     // legacy kinds give the spacing; no colours follow
        {0, 2, 100, 0x123456},
        {0, 0, 7, 0x123456},
        {50, 2, 7, 0x123456},     // 1..101: nothing more
        {102, 2, 7, 0x00BBBB},    // colours and the object; the second colour counts
    };
    const CLxFontInfo font = SansFont();
    for (const Case& c : cases) {
        Bytes b;
        b.W(1).W('x').Raw(font.ToStoredBlock());
        // The angle has stray high bits on purpose: the low 16 bits, 0x0384, are 900. The 2
        // announces two extra DWORDs, which follow at the very end of the record, after the
        // colours and object mentions if there are such.
        b.D(c.legacyKind).D(24).D(0x12340384).D(3).D(2).D(7).D(c.mark);
        // Marks below 102 have no colours, so for those rows the reader must leave the preset text
        // colour in place.
        if (c.mark >= 102)
            b.D(0x00AAAA).D(0x00BBBB).D(0x00CCCC).W(0).W(0);
        b.D(0xAAAA).D(0xBBBB);  // the extra DWORDs, dropped
        CLxString run;
        run.fontInfo.textColor = 0x123456;  // the block carries no colour
        // Reading up to the last byte proves that the extra DWORDs were skipped; left unread, they
        // would shift whatever record came next.
        EXPECT_EQ(Read(run, b.b, 80), b.b.size()) << c.mark;
        EXPECT_EQ(run.charSpace, c.charSpace) << c.mark << "/" << c.legacyKind;
        EXPECT_EQ(run.fontInfo.textColor, c.textColor) << c.mark;
        EXPECT_EQ(run.vertical, 1) << "a stored 3 reads 1";
        EXPECT_EQ(run.angle, 900) << "only the low 16 bits";
        EXPECT_EQ(run.GetString(), QStringLiteral("x"));
    }
}

TEST(CLxStringArchive, StoredSpacingIsHeldToThePanelRange)
{
    // The stored DWORD is taken as signed and held to -100 to 300. So 0x80000000, the lowest int,
    // reads as -100 and not as a huge spacing.
    const struct {
        DWORD stored;
        int charSpace;
    } cases[] = {{0x7FFFFFFF, 300}, {0x80000000, -100}, {301, 300}, {DWORD(-101), -100}, {DWORD(-40), -40}, {300, 300}};
    for (const auto& c : cases) {
        Bytes b;
        b.W(1).W('x').Raw(SansFont().ToStoredBlock());
        // A mark of 50 ends the record here: no colours, objects or skip count need to follow.
        b.D(0).D(24).D(0).D(0).D(0).D(c.stored).D(50);
        CLxString run;
        Read(run, b.b, 80);
        EXPECT_EQ(run.charSpace, c.charSpace) << c.stored;
        // Measured with its spacing, the run takes the bounded share of its font.
        run.Shape();
        const int average = run.outlineMetrics->otmTextMetrics.tmAveCharWidth;
        // The two extents of the single character differ just by its spacing, a percentage of the
        // average character width: 300 adds three widths, and -40 takes away two fifths of one.
        EXPECT_EQ(run.GetRangeExtent(0, 0, TRUE).first - run.GetRangeExtent(0, 0, FALSE).first,
                  c.charSpace * average / 100)
            << c.stored;
    }
    // The share of a metric near the int range stays inside it.
    CLxString run;
    run.SetCharSpace(300);
    // 300 percent of INT_MAX / 2 is about 3.2 thousand million, beyond an int, so it stops at
    // INT_MAX. In the next check the result fits, but INT_MAX times 100 on the way to it does not,
    // so the product needs a wider type.
    EXPECT_EQ(run.SpacingOf(INT_MAX / 2), INT_MAX);
    run.SetCharSpace(-100);
    EXPECT_EQ(run.SpacingOf(INT_MAX), -INT_MAX);
}

TEST(CLxStringArchive, EmbeddedObjectIsWrittenTwiceTheSecondByReference)
{
    std::unique_ptr<CLxString> run(SampleRun(QString(QChar(CLxString::kObjectChar))));
    // release() hands the rectangle over, and the run owns it from here on.
    run->SetEmbeddedObject(MakeLxObj<CRectObj>(RECT(0, 0, 500, 300)).release());
    const QByteArray bytes = Write(*run, 80);
    const Bytes head = Bytes().W(1).W(0x7F).Raw(run->fontInfo.ToStoredBlock()).Raw(Tail(*run).b);
    ASSERT_EQ(bytes.first(head.b.size()).toHex(), head.b.toHex());
    // A new-class record, the object's own record, then its index 2 (the class took 1).
    const QByteArray object = bytes.sliced(head.b.size());
    EXPECT_EQ(object.first(2).toHex(), QByteArray("ffff"));
    // Bytes 2 and 3, the class schema, are left out of the comparison. The name follows as a
    // 16-bit length and its 8 letters, 10 bytes together.
    EXPECT_EQ(object.sliced(4, 10), Bytes().W(8).b + "CRectObj");
    EXPECT_TRUE(object.endsWith(Bytes().W(2).D(4).D(0).b)) << object.right(10).toHex().constData();

    CLxString back;
    EXPECT_EQ(Read(back, bytes, 80), bytes.size());
    ASSERT_NE(back.GetEmbeddedObject(), nullptr);
    EXPECT_TRUE(back.GetEmbeddedObject()->IsKindOf(RUNTIME_CLASS(CRectObj)));
    EXPECT_EQ(back.GetEmbeddedObject()->m_rect, RECT(0, 0, 500, 300));
    // The run takes its measurements from the object's frame straight after reading, with no call
    // to Shape: the width of 500 is also the advance, and the whole height of 300 counts as
    // ascent.
    EXPECT_EQ(back.width, 500);
    EXPECT_EQ(back.height, 300);
    EXPECT_EQ(back.ascent, 300);
    ASSERT_EQ(back.glyphMetrics.size(), 1u);
    EXPECT_EQ(back.glyphMetrics[0].gmBlackBoxX, 500u);
    EXPECT_EQ(back.advances, std::vector<int>{500});
}

TEST(CLxStringArchive, OlderRecordsStoreASymbolAsItsCharacterAndADateAsASpace)
{
    const AnsiCodePageScope western(1252);
    std::unique_ptr<CLxString> run(SampleRun(QString(QChar(CLxString::kObjectChar))));
    run->SetEmbeddedObject(new TestSymbol);
    // The symbol's record keeps the run's size, weight and other settings; the face and the
    // charset are what change.
    CLxFontInfo symbolFont = run->fontInfo;
    symbolFont.SetFaceName(u"Standard Symbols PS");
    symbolFont.logFont.lfCharSet = SYMBOL_CHARSET;
    // The object is flattened to the character 0xF0 in the symbol's face, and both object mentions
    // are empty.
    const Bytes symbol = Bytes().W(1).W(0xF0).Raw(symbolFont.ToAnsiBlock()).Raw(Tail(*run).b).W(0).W(0).D(4).D(0);
    EXPECT_EQ(Write(*run, 66).toHex(), symbol.b.toHex());

    run->SetEmbeddedObject(CreateObjectOf<CLxObj, LxObjDelete>("CDateTimeObj").release());
    // The object is created by class name, so this makes sure the class was found before the
    // record is compared.
    ASSERT_NE(run->GetEmbeddedObject(), nullptr);
    const Bytes date = Bytes().W(1).W(0x20).Raw(run->fontInfo.ToAnsiBlock()).Raw(Tail(*run).b).W(0).W(0).D(4).D(0);
    EXPECT_EQ(Write(*run, 66).toHex(), date.b.toHex());
    // From version 80 the date object itself is stored.
    EXPECT_EQ(Write(*run, 80).sliced(2, 2).toHex(), QByteArray("7f00"));
}

TEST(CLxStringArchive, BadRecordsFailWithoutChangingTheRun)
{
    std::unique_ptr<CLxString> source(SampleRun(QString(QChar(CLxString::kObjectChar))));
    source->SetEmbeddedObject(MakeLxObj<CRectObj>(RECT(0, 0, 500, 300)).release());
    const QByteArray full = Write(*source, 80);

    // Each case starts from a fresh run holding "keep", so a reader that assigns fields before it
    // has accepted the whole record would be noticed.
    const auto expectUnchanged = [](const QByteArray& bytes, int cause, const std::string& what) {
        CLxString run;
        run.SetString(QStringLiteral("keep"));
        EXPECT_EQ(ReadFailure(run, bytes, 80), cause) << what;
        EXPECT_EQ(run.GetString(), QStringLiteral("keep")) << what;
        EXPECT_EQ(run.GetEmbeddedObject(), nullptr) << what;
    };
    // Tries every length short of the full record, the empty one included, so a cut inside a
    // count, the font block, the object or the last skipped bytes must give the same cause.
    for (int cut = 0; cut < full.size(); ++cut)
        expectUnchanged(full.first(cut), CArchiveException::endOfFile, "cut at " + std::to_string(cut));

    // The second mention names the class entry instead of the object.
    QByteArray badReference = full;
    // The record ends with the reference (2 bytes), the byte count (4) and the skipped bytes (4),
    // so ten from the end is the low byte of the reference. Changing 2 to 1 points it at the
    // class.
    badReference[full.size() - 10] = 1;
    expectUnchanged(badReference, CArchiveException::badIndex, "reference to the class");

    // The second mention is a new object: refused before it is made.
    const qsizetype head = 2 + 2 + CLxFontInfo::kStoredBlockSize + 10 * 4;
    // An empty first mention is put in after the head, which leaves the complete new-object record
    // standing where the second mention belongs.
    const QByteArray twoObjects = full.first(head) + Bytes().W(0).b + full.sliced(head);
    expectUnchanged(twoObjects, CArchiveException::badClass, "a second object");

    // A mark of 200 or more skips a count from the file: checked against the bytes left.
    Bytes skip;
    skip.W(1).W('x').Raw(source->fontInfo.ToStoredBlock()).D(0).D(24).D(0).D(0).D(0).D(0).D(250);
    // The count claims 0x7FFFFFFF bytes while just the two DWORDs after it, 8 bytes, are left.
    skip.D(0).D(0).D(0).W(0).W(0).D(0x7FFFFFFF).D(1).D(2);
    expectUnchanged(skip.b, CArchiveException::endOfFile, "skip past the end");

    // A first mention that refers to another run's object would give it two owners.
    {
        // Both mentions say 2. Object numbers are shared by the records of one archive, and 2 is
        // the rectangle that the first run has loaded.
        const QByteArray borrowing = full.first(head) + Bytes().W(2).W(2).D(4).D(0).b;
        QBuffer buffer;
        buffer.setData(full + borrowing);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        ar.SetFormatVersion(80);
        CLxString owner, borrower;
        // The owner must be read first and from the same archive, or index 2 would not lead to an
        // object.
        owner.Serialize(ar);
        ASSERT_NE(owner.GetEmbeddedObject(), nullptr);
        try {
            borrower.Serialize(ar);
            // Reached if no exception is thrown, so that a silent success also fails the test.
            ADD_FAILURE() << "a reference was taken as the run's own object";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
        EXPECT_EQ(borrower.GetEmbeddedObject(), nullptr);
    }

    // Counts of characters and extra DWORDs beyond the data.
    expectUnchanged(Bytes().W(0xFFFF).D(0xFFFFFFFF).W('x').b, CArchiveException::endOfFile, "character count");
    Bytes extras;
    // The fifth DWORD announces 0xFFFFFFFF extra DWORDs, but a single one follows the mark, so the
    // reader has to find out before it skips or reserves that many.
    extras.W(1).W('x').Raw(source->fontInfo.ToStoredBlock()).D(0).D(24).D(0).D(0).D(0xFFFFFFFF).D(0).D(1).D(0);
    expectUnchanged(extras.b, CArchiveException::endOfFile, "extra count");
}

// Takes the document m_doc from ObjectTest; the package writer and reader both need it.
class CLxStringXml : public ObjectTest {};

TEST_F(CLxStringXml, RunItemWithFontLengthAndInnerObjectRoundTrips)
{
    std::unique_ptr<CLxString> run(SampleRun(QString(QChar(CLxString::kObjectChar))));
    run->SetEmbeddedObject(MakeLxObj<CRectObj>(RECT(10, 20, 510, 320)).release());
    PackageWriter writer(&m_doc);
    LxXmlElement item = writer.package.CreateElement(QStringLiteral("text:stringItem"), writer.body);
    // FALSE writes and TRUE reads here, the reverse of the flag in CLxFontInfo::XmlSerialize.
    run->XmlSerialize(&writer.package, item, FALSE);
    const QByteArray xml = writer.Bytes();
    EXPECT_TRUE(xml.contains("charLen=\"1\"")) << xml.constData();
    EXPECT_TRUE(xml.contains("<text:innerObject><draw:rect")) << xml.constData();
    EXPECT_TRUE(xml.contains("<text:lxFontInfo>")) << xml.constData();

    PackageReader reader(&m_doc, xml);
    ASSERT_TRUE(reader.loaded);
    CLxString back;
    back.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_EQ(back.GetString(), QString(QChar(CLxString::kObjectChar)));
    ASSERT_NE(back.GetEmbeddedObject(), nullptr);
    EXPECT_TRUE(back.GetEmbeddedObject()->IsKindOf(RUNTIME_CLASS(CRectObj)));
    EXPECT_EQ(back.GetEmbeddedObject()->m_rect, RECT(10, 20, 510, 320));
    EXPECT_EQ(back.fontInfo.FaceName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(back.fontInfo.size, 200);
    EXPECT_EQ(back.fontInfo.textColor, 0x0000FFu);

    // Without an object the length sizes the text; a negative length reads as 0.
    for (auto [written, length] : {std::pair{"3", 3}, std::pair{"-4", 0}, std::pair{"2147483647", int(PackageLimits::kMaxXmlBytes)}}) {
        // Each turn writes a plain run of three characters and then alters the length in the text.
        std::unique_ptr<CLxString> plain(SampleRun(QStringLiteral("abc")));
        PackageWriter w(&m_doc);
        LxXmlElement e = w.package.CreateElement(QStringLiteral("text:stringItem"), w.body);
        plain->XmlSerialize(&w.package, e, FALSE);
        PackageReader r(&m_doc, w.Bytes().replace("charLen=\"3\"", QByteArray("charLen=\"") + written + "\""));
        ASSERT_TRUE(r.loaded);
        CLxString read;
        read.XmlSerialize(&r.package, r.body.FirstChildElement(), TRUE);
        // The size follows the stored length and not the three characters first written. The
        // largest int is held to PackageLimits::kMaxXmlBytes, so a short file cannot ask for a
        // text of two thousand million characters.
        EXPECT_EQ(read.GetSize(), length) << written;
        EXPECT_EQ(read.GetEmbeddedObject(), nullptr);
    }
}
