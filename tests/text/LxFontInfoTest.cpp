/*
 * Checks that a CLxFontInfo survives its three stored forms (a wide block, an ANSI block and an
 * XML element) and that its style, size and charset rules hold. SampleRecord feeds the block
 * tests, which compare bytes and then read them back into a fresh record. Style tests go through
 * CFontPanel::BuildFaceVariants and Resolve, so they depend on the fonts installed for the test
 * run. The FontInfoXml fixture writes a document, can swap the inside of its font element, and
 * reads it again.
 */
#include "text/FontPanel.h"
#include "text/LxFontInfo.h"

#include "common/QStringPrinter.h"
#include "text/AnsiCodePageScope.h"

#include "layout/files/LayoutPackage.h"
#include "platform/LxCodePage.h"
#include "platform/LxXmlDocument.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxFontCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Neighbouring fields hold different values, so two fields written in the wrong order would show
// up in the byte comparisons.
CLxFontInfo SampleRecord()
{
    CLxFontInfo f;
    f.SetFaceName(u"Ab");
    CopyToNameField(f.fullName, LF_FULLFACESIZE, u"Ab Bold");
    f.SetStyleName(u"Bold");
    f.logFont.lfWidth = 50;
    f.logFont.lfWeight = 700;
    f.logFont.lfItalic = 255;
    f.logFont.lfCharSet = 1;
    f.logFont.lfPitchAndFamily = 2;
    f.SetSize(110);
    f.effect = LxFontEffect::Reversal;
    f.underline = 2;
    f.strikeout = 1;
    f.flags = 3;
    return f;
}

}  // namespace

TEST(CLxFontInfo, ClearSetsTheDefaultSizeAndZeroesTheRest)
{
    CLxFontInfo f = SampleRecord();
    f.textColor = 0x123456;
    f.Clear();
    EXPECT_EQ(f.size, 288);
    EXPECT_EQ(f.orgSize, 288);
    EXPECT_EQ(f.logFont.lfHeight, -288);
    EXPECT_EQ(f.FaceName(), QString());
    // One sum stands for five checks. SampleRecord and the line above Clear left each of these
    // fields non-zero.
    EXPECT_EQ(f.effect + f.underline + f.strikeout + f.flags + int(f.textColor), 0);
}

TEST(CLxFontInfo, StoredBlockIsByteExactAndReadsBack)
{
    const CLxFontInfo f = SampleRecord();
    // The block is 28 bytes of LOGFONT numbers, names of 64, 128 and 64 bytes, and five DWORDs: 28
    // + 64 + 128 + 64 + 20 = 304. The height -110 is written as 92 ff ff ff and the weight 700 as
    // bc 02 00 00. The closing DWORDs are effect, underline, strikeout, size and flags; the
    // original size and the text colour have no place in it.
    QByteArray expected = Hex("92ffffff 32000000 00000000 00000000 bc020000 ff 00 00 01 00 00 00 02");
    expected += Hex("41006200") + QByteArray(60, '\0');                       // face
    expected += Hex("41006200200042006f006c006400") + QByteArray(114, '\0');  // full name
    expected += Hex("42006f006c006400") + QByteArray(56, '\0');               // style name
    expected += Hex("07000000 02000000 01000000 6e000000 03000000");
    const QByteArray block = f.ToStoredBlock();
    ASSERT_EQ(block.size(), 304);
    EXPECT_EQ(block.toHex(), expected.toHex());

    CLxFontInfo back;
    ASSERT_TRUE(back.FromStoredBlock(block));
    EXPECT_EQ(back.FaceName(), QStringLiteral("Ab"));
    EXPECT_EQ(back.FullName(), QStringLiteral("Ab Bold"));
    EXPECT_EQ(back.StyleName(), QStringLiteral("Bold"));
    EXPECT_EQ(back.logFont.lfWidth, 50);
    EXPECT_EQ(back.effect, LxFontEffect::Reversal);
    EXPECT_EQ(back.size, 110);
    EXPECT_EQ(back.logFont.lfHeight, -110);
    EXPECT_FALSE(back.FromStoredBlock(block.first(303)));
}

TEST(CLxFontInfo, AnsiBlockCarriesAJapaneseFaceInCodePage932)
{
    const AnsiCodePageScope japanese(932);
    CLxFontInfo f = SampleRecord();
    f.SetFaceName(u"ＭＳ ゴシック");
    f.logFont.lfCharSet = 128;
    const QByteArray block = f.ToAnsiBlock();
    ASSERT_EQ(block.size(), 176);
    EXPECT_EQ(block.first(28).toHex(), Hex("92ffffff 32000000 00000000 00000000 bc020000 ff 00 00 80 00 00 00 02").toHex());
    // Names take half the room of the wide block: 28 + 32 + 64 + 32 + 20 = 176. In code page 932
    // this face needs 13 bytes, two for each full-width character and one for the space, which
    // leaves 19 zeros. Reading it back needs the same code page, so the scope lasts to the end of
    // the test.
    EXPECT_EQ(block.sliced(28, 32).toHex(), (Hex("826c827220835383568362834e") + QByteArray(19, '\0')).toHex());
    EXPECT_EQ(block.sliced(60, 64).toHex(), (QByteArray("Ab Bold") + QByteArray(57, '\0')).toHex());
    EXPECT_EQ(block.sliced(124, 32).toHex(), (QByteArray("Bold") + QByteArray(28, '\0')).toHex());
    EXPECT_EQ(block.sliced(156).toHex(), Hex("07000000 02000000 01000000 6e000000 03000000").toHex());

    CLxFontInfo back;
    ASSERT_TRUE(back.FromAnsiBlock(block));
    EXPECT_EQ(back.FaceName(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(back.StyleName(), QStringLiteral("Bold"));
}

TEST(CLxFontInfo, NamesWithoutTerminatorsStayInsideTheirFields)
{
    // Every byte set: no name has a terminator and each runs into the next field.
    QByteArray wide = SampleRecord().ToStoredBlock();
    // Even offsets get 'x' and odd ones zero, which makes 128 two-byte characters in a row across
    // the three name fields. Each name must stop one short of its field, at 31, 63 and 31, to
    // leave room for the terminator.
    for (int i = 28; i < 284; ++i)
        wide[i] = (i % 2) ? '\0' : 'x';
    CLxFontInfo f;
    ASSERT_TRUE(f.FromStoredBlock(wide));
    EXPECT_EQ(f.FaceName(), QString(31, u'x'));
    EXPECT_EQ(f.FullName(), QString(63, u'x'));
    EXPECT_EQ(f.StyleName(), QString(31, u'x'));

    QByteArray ansi = SampleRecord().ToAnsiBlock();
    for (int i = 28; i < 156; ++i)
        ansi[i] = 'y';
    ASSERT_TRUE(f.FromAnsiBlock(ansi));
    EXPECT_EQ(f.FaceName(), QString(31, u'y'));
    EXPECT_EQ(f.FullName(), QString(63, u'y'));
    EXPECT_EQ(f.StyleName(), QString(31, u'y'));
}

TEST(CLxFontInfo, SizesAreClampedInEveryStoredForm)
{
    struct Case {
        int stored, size;
    } cases[] = {{5, 10}, {-4, 10}, {10, 10}, {9999, 9999}, {12000, 9999}};
    for (const Case& c : cases) {
        CLxFontInfo f = SampleRecord();
        // The size is assigned directly instead of through SetSize, so the out-of-range number
        // itself enters the round trip. The accepted range is 10 to 9999, and the height has to
        // follow the clamped size: 12000 gives 9999 and -9999.
        f.size = c.stored;
        CLxFontInfo wide, ansi;
        ASSERT_TRUE(wide.FromStoredBlock(f.ToStoredBlock()));
        ASSERT_TRUE(ansi.FromAnsiBlock(f.ToAnsiBlock()));
        EXPECT_EQ(wide.size, c.size) << c.stored;
        EXPECT_EQ(wide.logFont.lfHeight, -c.size) << c.stored;
        EXPECT_EQ(ansi.size, c.size) << c.stored;
    }
}

TEST(CLxFontInfo, StepSizeGrowsAndShrinksByTheSizeBands)
{
    // Step -1 grows and -2 shrinks. Growth is 10 below 100, 20 from there, 40 from 240 and 80 from
    // 400; shrinking takes 10 at 100, 20 from 110, 40 from 250 and 80 from 410. A non-zero width
    // moves by half the size change: 230 to 250 takes 40 to 50. It stays as it was if it would
    // land on 0, as with 400 to 360 and width 20. A positive step is itself the new size, clamped,
    // and resets the width to 0.
    struct Case {
        int size, width, step, newSize, newWidth;
    } cases[] = {
        {90, 0, -1, 100, 0},      {100, 40, -1, 120, 50},   {230, 40, -1, 250, 50},   {240, -40, -1, 280, -20},
        {390, 40, -1, 430, 60},   {400, 40, -1, 480, 80},   {9990, 0, -1, 9999, 0},   {100, 40, -2, 90, 35},
        {110, 40, -2, 90, 30},    {240, 40, -2, 220, 30},   {250, 40, -2, 210, 20},   {400, 20, -2, 360, 20},
        {410, 40, -2, 330, 40},   {400, -40, -2, 360, -60}, {15, 0, -2, 10, 0},       {150, 40, 5, 10, 0},
        {150, 40, 12000, 9999, 0},
    };
    for (const Case& c : cases) {
        CLxFontInfo f;
        f.SetSize(c.size);
        f.logFont.lfWidth = c.width;
        f.StepSize(c.step);
        EXPECT_EQ(f.size, c.newSize) << c.size << " " << c.width << " " << c.step;
        EXPECT_EQ(f.logFont.lfWidth, c.newWidth) << c.size << " " << c.width << " " << c.step;
        EXPECT_EQ(f.logFont.lfHeight, -c.newSize);
    }
}

TEST(CLxFontInfo, CharsetFromCodePage)
{
    // The rows for 0 and -1 ask for the system code page and expect charset 0, so they rely on the
    // one the test run starts with. 1256 and 437 give 1, which is DEFAULT_CHARSET.
    const std::pair<int, int> cases[] = {{1250, 238}, {1251, 204}, {1252, 0},  {1253, 161}, {1254, 162},
                                         {1255, 177}, {28598, 177}, {38598, 177}, {1257, 186}, {932, 128},
                                         {936, 134},  {949, 129},  {950, 136},  {1, 0},      {1256, 1},
                                         {437, 1},    {0, 0},      {-1, 0}};
    for (const auto& [codePage, charset] : cases)
        EXPECT_EQ(CharsetFromCodePage(codePage), charset) << codePage;
    // Set after the loop, since the loop's rows for 0 and -1 would otherwise give 128.
    const AnsiCodePageScope japanese(932);
    EXPECT_EQ(CharsetFromCodePage(0), 128);
    EXPECT_EQ(CharsetFromCodePage(-1), 128);
}

TEST(CLxFontInfo, MultiByteCharsetKindFollowsTheSystemCodePage)
{
    // Kind 0 is a single-byte charset, 1 a multi-byte one and 2 the multi-byte charset of the
    // system code page. That is why 128 moves from 1 to 2 under 932 while 129 stays at 1.
    const std::pair<int, int> western[] = {{0, 0}, {128, 1}, {129, 1}, {177, 0}};
    const std::pair<int, int> japanese[] = {{0, 0}, {128, 2}, {129, 1}, {136, 1}};
    CLxFontInfo f;
    for (const auto& [charset, kind] : western) {
        f.logFont.lfCharSet = BYTE(charset);
        EXPECT_EQ(f.GetMultiByteCharsetKind(), kind) << charset;
    }
    const AnsiCodePageScope scope(932);
    for (const auto& [charset, kind] : japanese) {
        f.logFont.lfCharSet = BYTE(charset);
        EXPECT_EQ(f.GetMultiByteCharsetKind(), kind) << charset;
    }
}

TEST(CLxFontInfo, VariantsOfARegularOnlyFaceAreCompletedInOrder)
{
    std::vector<CLxFontInfo> variants;
    CFontPanel::BuildFaceVariants(QStringLiteral("IPAGothic"), variants, DEFAULT_CHARSET);
    ASSERT_EQ(variants.size(), 4u);
    const char16_t* styles[] = {u"Regular", u"Italic", u"Bold", u"Bold Italic"};
    // For a full set of four the index works as bits: 1 is italic and 2 is bold, so variant 3 is
    // Bold Italic. The low two bits of flags use the same meaning.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(variants[i].StyleName(), QStringView(styles[i]));
        EXPECT_EQ(variants[i].logFont.lfItalic != 0, (i & 1) != 0);
        EXPECT_EQ(variants[i].logFont.lfWeight, (i & 2) ? 700 : 400);
    }
    EXPECT_EQ(variants[3].flags & 3, 3);

    CLxFontInfo f;
    f.SetFaceName(u"IPAGothic");
    f.logFont.lfWeight = 700;
    f.logFont.lfItalic = 255;
    f.logFont.lfWidth = 33;
    f.SetSize(5);
    // Resolve finds the style from weight and italic, here Bold Italic, and must leave the width
    // alone although it takes the rest from a variant of the face.
    f.Resolve();
    EXPECT_EQ(f.StyleName(), QStringLiteral("Bold Italic"));
    EXPECT_EQ(f.logFont.lfWidth, 33);
    EXPECT_EQ(f.size, 10);
    EXPECT_EQ(f.flags & 3, 3);
}

TEST(CLxFontInfo, ABoldOnlyFaceGetsOnlyASyntheticBoldItalic)
{
    std::vector<CLxFontInfo> variants;
    CFontPanel::BuildFaceVariants(QStringLiteral("Nimbus Sans Narrow"), variants, DEFAULT_CHARSET);
    // No lighter style is made up from a bold face, so index 0 is Bold here and the bit meaning of
    // the index does not hold for such a face.
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(variants[0].StyleName(), QStringLiteral("Bold"));
    EXPECT_EQ(variants[0].logFont.lfItalic, 0);
    EXPECT_EQ(variants[1].StyleName(), QStringLiteral("Bold Italic"));
    EXPECT_EQ(variants[1].logFont.lfItalic, 255);
    EXPECT_EQ(variants[1].logFont.lfWeight, 700);
}

TEST(CLxFontInfo, VariantsFollowAStyleInstalledAfterThem)
{
    // The test fonts leave out the face's regular style; added under another file name it is
    // installed, and the variants read before it are not the ones to give after it.
    const QString face = QStringLiteral("Nimbus Sans Narrow");
    std::vector<CLxFontInfo> variants;
    CFontPanel::BuildFaceVariants(face, variants, DEFAULT_CHARSET);
    ASSERT_EQ(variants.size(), 2u);
    const QString bold = LxFont(variants[0].logFont).FilePath();
    ASSERT_FALSE(bold.isEmpty());
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("narrow.otf"));
    // The regular style is expected beside the bold file. Copying it under a new name lets the
    // catalogue take it as an added font.
    ASSERT_TRUE(QFile::copy(QFileInfo(bold).dir().filePath(QStringLiteral("NimbusSansNarrow-Regular.otf")), regular));

    ASSERT_TRUE(LxFontCatalog::AddFontFile(regular));
    CFontPanel::BuildFaceVariants(face, variants, DEFAULT_CHARSET);
    ASSERT_EQ(variants.size(), 4u);
    EXPECT_EQ(variants[0].StyleName(), QStringLiteral("Regular"));
    EXPECT_EQ(variants[0].logFont.lfWeight, 400);

    // Removal must bring back the two variants, so a list remembered while the font was installed
    // may not be reused.
    ASSERT_TRUE(LxFontCatalog::RemoveFontFile(regular));
    CFontPanel::BuildFaceVariants(face, variants, DEFAULT_CHARSET);
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(variants[0].StyleName(), QStringLiteral("Bold"));
}

TEST(CLxFontInfo, AFaceThatIsNotInstalledKeepsItsNames)
{
    CLxFontInfo f;
    f.SetFaceName(u"Made Up Face");
    f.SetStyleName(u"Demi");
    f.logFont.lfWeight = 600;
    f.Resolve();
    EXPECT_EQ(f.FaceName(), QStringLiteral("Made Up Face"));
    EXPECT_EQ(f.StyleName(), QStringLiteral("Demi"));
    // A weight of 600 already counts as bold, although no installed face supplied a style.
    EXPECT_EQ(f.flags & 3, 2);
    // With no variants to choose from, the index alone sets the style: 1 gives italic and resets
    // the weight from 600 to 400.
    f.SelectFaceVariant(f.FaceName(), 1);
    EXPECT_EQ(f.logFont.lfItalic, 255);
    EXPECT_EQ(f.logFont.lfWeight, 400);
}

// Passes font records through an in-memory layout document. Write and Read each build their own
// package, so nothing but the XML text carries values from one to the other.
class FontInfoXml : public ::testing::Test {
protected:
    // Writes the record inside a body element and returns the document's text.
    static QByteArray Write(CLxFontInfo& f)
    {
        CLayoutPackage out(nullptr);
        EXPECT_TRUE(out.CreateDomDocument(FALSE));
        out.CreateDocumentRoot(QStringLiteral("document"));
        // TRUE means writing here and FALSE reading, the reverse of the flag that
        // CLxString::XmlSerialize takes.
        f.XmlSerialize(&out, out.CreateBodyElement(), TRUE);
        return out.xmlDocument->ToByteArray();
    }
    static CLxFontInfo Read(const QByteArray& xml, COLORREF colour = 0)
    {
        CLayoutPackage in(nullptr);
        EXPECT_TRUE(in.CreateDomDocument(FALSE));
        EXPECT_TRUE(in.xmlDocument->LoadData(xml));
        CLxFontInfo f;
        // Set before reading, so that a document without a textColor attribute can be seen to
        // leave the colour untouched.
        f.textColor = colour;
        f.XmlSerialize(&in, in.GetBodyElement(), FALSE);
        return f;
    }
    // A written record whose elements are replaced by `inner`.
    static QByteArray WithInfo(const QByteArray& inner)
    {
        CLxFontInfo f;
        QByteArray xml = Write(f);
        const qsizetype begin = xml.indexOf("<text:lxFontInfo>");
        const qsizetype end = xml.indexOf("</text:lxFontInfo>");
        EXPECT_GE(begin, 0);
        // 17 is the length of the opening tag, so the tag itself is kept and the new content goes
        // right after it.
        return xml.left(begin + 17) + inner + xml.mid(end);
    }
};

TEST_F(FontInfoXml, RoundTripKeepsTheAttributes)
{
    CLxFontInfo f = SampleRecord();
    f.SetFaceName(u"Liberation Serif");
    f.orgSize = 200;
    f.textColor = 0x0000FF;
    const QByteArray xml = Write(f);
    // Sizes and widths are held in tenths of a point, so 110 is written as 11pt and 50 as 5pt. The
    // colour 0x0000FF has red in its low byte and is written as #FF0000.
    EXPECT_TRUE(xml.contains("<text:logFont name=\"Liberation Serif\" width=\"5pt\" italic=\"true\" weight=\"700\" "
                             "charSet=\"1\" pitchAndFamily=\"2\"/>"))
        << xml.constData();
    EXPECT_TRUE(xml.contains("<text:fontExt effect=\"REVERSAL\" underline=\"2\" strikeout=\"1\" size=\"11pt\" "
                             "orgSize=\"20pt\" textColor=\"#FF0000\"/>"))
        << xml.constData();
    const CLxFontInfo back = Read(xml);
    EXPECT_EQ(back.FaceName(), QStringLiteral("Liberation Serif"));
    // The record went out with the style name Bold. The XML does not hold that name, so the reader
    // derives Bold Italic from the weight and the italic flag.
    EXPECT_EQ(back.StyleName(), QStringLiteral("Bold Italic"));
    EXPECT_EQ(back.logFont.lfWidth, 50);
    EXPECT_EQ(back.effect, LxFontEffect::Reversal);
    EXPECT_EQ(back.size, 110);
    EXPECT_EQ(back.orgSize, 200);
    EXPECT_EQ(back.textColor, 0x0000FFu);
    EXPECT_EQ(back.flags & 3, 3);
}

TEST_F(FontInfoXml, ReaderDefaultsAndBadValues)
{
    const CLxFontInfo empty = Read(WithInfo(""), 0x00AA00);
    EXPECT_EQ(empty.FaceName(), QStringLiteral("Arial"));
    EXPECT_EQ(empty.size, 110);
    EXPECT_EQ(empty.orgSize, 110);
    EXPECT_EQ(empty.logFont.lfWeight, 400);
    EXPECT_EQ(empty.logFont.lfCharSet, 1);
    EXPECT_EQ(empty.textColor, 0x00AA00u);

    // A negative width reads as 0 and an unknown effect as 0. A size of 0.5pt is 5 tenths and is
    // raised to 10; 2000pt is held to 9999. The original size follows the size when it is absent
    // or smaller, so 12pt beside 20pt reads as 200, while a larger one is kept and a stored 0
    // stays 0.
    struct Case {
        const char* inner;
        int width, size, orgSize, effect;
    } cases[] = {
        {"<text:logFont width=\"-3pt\"/><text:fontExt orgSize=\"0pt\"/>", 0, 110, 0, 0},
        {"<text:fontExt size=\"20pt\" orgSize=\"12pt\" effect=\"SPARKLE\"/>", 0, 200, 200, 0},
        {"<text:fontExt size=\"0.5pt\" orgSize=\"30pt\" effect=\"OUTLINE\"/>", 0, 10, 300, 4},
        {"<text:logFont width=\"2pt\"/><text:fontExt size=\"2000pt\"/>", 20, 9999, 9999, 0},
    };
    for (const Case& c : cases) {
        const CLxFontInfo f = Read(WithInfo(c.inner));
        EXPECT_EQ(f.logFont.lfWidth, c.width) << c.inner;
        EXPECT_EQ(f.size, c.size) << c.inner;
        EXPECT_EQ(f.logFont.lfHeight, -c.size) << c.inner;
        EXPECT_EQ(f.orgSize, c.orgSize) << c.inner;
        EXPECT_EQ(f.effect, c.effect) << c.inner;
    }
}

TEST_F(FontInfoXml, OtherPlatformFacesAreReplacedOnlyWhenMissing)
{
    // Osaka is exchanged for a Japanese face. The made-up name is kept although no such face is
    // installed, and it is written out again unchanged.
    const CLxFontInfo osaka = Read(WithInfo("<text:logFont name=\"Osaka\"/>"));
    EXPECT_EQ(osaka.FaceName(), QStringLiteral("ＭＳ Ｐゴシック"));
    const CLxFontInfo madeUp = Read(WithInfo("<text:logFont name=\"Made Up Face\"/>"));
    EXPECT_EQ(madeUp.FaceName(), QStringLiteral("Made Up Face"));
    CLxFontInfo again = madeUp;
    EXPECT_TRUE(Write(again).contains("name=\"Made Up Face\""));
}
