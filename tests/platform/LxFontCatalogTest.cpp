/*
 * Checks how installed and added fonts are listed, matched to a font record, measured and loaded
 * as glyphs, against the real font files of the system. The tests go from the catalogue's list
 * through the matcher, which picks a file and the styles to synthesise, to fonts whose shared
 * instances come from a cache. The catalogue, the cache and the ANSI code page are state of the
 * whole process, so a test that changes the code page or adds a file puts it back before it ends.
 * Expected names, files and numbers hold for particular fonts, among them DejaVu, IPAGothic,
 * Garuda, Nimbus Sans and Liberation, which have to be installed.
 */
#include "TextLayerHelpers.h"

#include "platform/LxCodePage.h"
#include "platform/text/LxFontCache.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxFontInstance.h"
#include "platform/text/LxFontMatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Reads a fixed-size name field. The capacity is tested before the character, so a name that fills
// its field without a terminating zero is not read past its end.
QString wide(const WCHAR* s, int capacity)
{
    int n = 0;
    while (n < capacity && s[n])
        ++n;
    return QString::fromUtf16(s, n);
}

// One reported record with its strings copied out, so that it can still be compared once the
// enumeration has ended.
struct Reported {
    QString face, style, full, script;
    BYTE charset;
    LONG weight;
    bool italic;
    DWORD type;
};

// Gathers the records in the order in which they are reported, which the tests rely on when they
// index the result. An empty face asks for all faces, and DEFAULT_CHARSET for all character sets.
std::vector<Reported> enumerate(const QString& face, BYTE charset)
{
    std::vector<Reported> out;
    LOGFONTW filter = MakeLogFont(face, 0, charset);
    LxFontCatalog::EnumFontFamilies(filter, [&](const ENUMLOGFONTEXW& e, DWORD type) {
        out.push_back({wide(e.elfLogFont.lfFaceName, LF_FACESIZE), wide(e.elfStyle, LF_FACESIZE), wide(e.elfFullName, LF_FULLFACESIZE),
                       wide(e.elfScript, LF_FACESIZE), e.elfLogFont.lfCharSet, e.elfLogFont.lfWeight, e.elfLogFont.lfItalic != 0, type});
        // Nonzero asks for the next record, as in GDI's font enumeration; zero would end the list
        // at the first.
        return 1;
    });
    return out;
}

// Offset of a table in a font file's table directory, or -1.
qsizetype tableOffset(const QByteArray& font, const char* tag)
{
    // Font files store numbers with the high byte first. Each byte goes through uchar, since a
    // plain char may be negative: the bytes 0x01 0xF4 give 256 + 244 = 500.
    auto u16 = [&](qsizetype at) { return int(uchar(font[at])) << 8 | uchar(font[at + 1]); };
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        // The directory's header takes 12 bytes and each record 16: the tag, a checksum, the
        // table's offset at byte 8 and its length at byte 12. The third record thus starts at 12 +
        // 16 * 2 = 44. A record that would pass the end of the data is skipped.
        const qsizetype record = 12 + 16 * qsizetype(i);
        if (record + 16 <= font.size() && font.mid(record, 4) == tag)
            return qsizetype(u16(record + 8)) << 16 | u16(record + 10);
    }
    return -1;
}

// Keeps order and repeats, so comparing the result with a list also finds a character set that is
// out of place or reported twice.
std::vector<BYTE> charsetsOf(const std::vector<Reported>& all, const QString& face)
{
    std::vector<BYTE> v;
    for (const Reported& r : all)
        if (r.face == face)
            v.push_back(r.charset);
    return v;
}

}  // namespace

TEST(LxFontCatalog, ReportsEveryFaceOncePerCharacterSetInCodePageOrder)
{
    // With neither a face nor a character set given, a face gives one record for each set it
    // covers, not one for each style.
    const std::vector<Reported> all = enumerate(QString(), DEFAULT_CHARSET);
    // Latin first, then the others in the order of the fonts' code-page bits, so that the
    // installed-font list ends with the double-byte record and marks complex-script faces.
    EXPECT_EQ(charsetsOf(all, QStringLiteral("DejaVu Sans")),
              (std::vector<BYTE>{ANSI_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET, HEBREW_CHARSET, ARABIC_CHARSET}));
    EXPECT_EQ(charsetsOf(all, QStringLiteral("IPAGothic")), (std::vector<BYTE>{ANSI_CHARSET, RUSSIAN_CHARSET, SHIFTJIS_CHARSET}));
    EXPECT_EQ(charsetsOf(all, QStringLiteral("Garuda")), (std::vector<BYTE>{ANSI_CHARSET, THAI_CHARSET}));

    std::map<QString, int> perFaceAndCharset;
    for (const Reported& r : all) {
        // In GDI a leading @ marks the variant of a face for vertical writing; such names must not
        // reach the list.
        EXPECT_FALSE(r.face.startsWith(u'@'));
        ++perFaceAndCharset[r.face + QString::number(r.charset)];
        if (r.face == QLatin1String("DejaVu Sans")) {
            // The face is represented by its regular style.
            EXPECT_EQ(r.style, QStringLiteral("Book"));
            EXPECT_EQ(r.weight, FW_NORMAL);
            EXPECT_FALSE(r.italic);
        }
        if (r.face == QLatin1String("Nimbus Sans")) {
            // GDI programs take this type to mean a scalable outline font, so a font with CFF
            // outlines has to carry it as well.
            EXPECT_EQ(r.type, TRUETYPE_FONTTYPE) << "CFF outlines count as outline fonts";
        }
    }
    for (const auto& [key, n] : perFaceAndCharset)
        EXPECT_EQ(n, 1) << qPrintable(key);
    // A character set asked for reports only the faces that cover it.
    const std::vector<Reported> hebrew = enumerate(QString(), HEBREW_CHARSET);
    for (const Reported& r : hebrew)
        EXPECT_EQ(r.charset, HEBREW_CHARSET);
    // DejaVu Sans covers five sets in the full list above, but filtered by one set it appears
    // once.
    EXPECT_EQ(charsetsOf(hebrew, QStringLiteral("DejaVu Sans")).size(), 1u);
    EXPECT_TRUE(charsetsOf(hebrew, QStringLiteral("IPAGothic")).empty());
}

// Naming a face switches the enumeration from one representative to the face's styles. The request
// is in lower case, while the records carry the face's own spelling.
TEST(LxFontCatalog, AFaceListsItsOwnStylesWithNamesWeightAndItalic)
{
    const std::vector<Reported> styles = enumerate(QStringLiteral("dejavu sans"), ANSI_CHARSET);
    // This has to stop the test when it fails, because the lines below index four styles. Their
    // order is by weight, with the upright style before the slanted one: Book, Oblique, Bold, Bold
    // Oblique.
    ASSERT_EQ(styles.size(), 4u) << "the condensed and light faces are faces of their own";
    EXPECT_EQ(styles[0].style, QStringLiteral("Book"));
    EXPECT_EQ(styles[0].full, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(styles[1].style, QStringLiteral("Oblique"));
    EXPECT_TRUE(styles[1].italic);
    EXPECT_EQ(styles[2].style, QStringLiteral("Bold"));
    EXPECT_EQ(styles[2].weight, FW_BOLD);
    EXPECT_EQ(styles[2].full, QStringLiteral("DejaVu Sans Bold"));
    EXPECT_EQ(styles[3].style, QStringLiteral("Bold Oblique"));
    for (const Reported& r : styles) {
        EXPECT_EQ(r.face, QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(r.script, QStringLiteral("Western"));
    }

    const std::vector<Reported> light = enumerate(QStringLiteral("DejaVu Sans Light"), DEFAULT_CHARSET);
    ASSERT_FALSE(light.empty());
    // The scale matters here: fontconfig counts regular as 80 and bold as 200, so a bold value
    // passed on unconverted would look like this light one.
    EXPECT_EQ(light[0].weight, 200) << "weights are on the 100..900 scale";

    // Every charset of a face, each with all its styles.
    const std::vector<Reported> ipa = enumerate(QStringLiteral("IPAGothic"), DEFAULT_CHARSET);
    // Three character sets times the one style this face has. The Japanese set comes last, which
    // makes it index 2.
    ASSERT_EQ(ipa.size(), 3u);
    EXPECT_EQ(ipa[2].charset, SHIFTJIS_CHARSET);
    EXPECT_EQ(ipa[2].script, QStringLiteral("Japanese"));
    // Enumeration reports an unknown face as nothing at all; a substitute is chosen by the
    // matcher, not here.
    EXPECT_TRUE(enumerate(QStringLiteral("No Such Face"), DEFAULT_CHARSET).empty());
}

TEST(LxFontCatalog, NamesFollowTheInterfaceLanguage)
{
    ASSERT_EQ(LxCodePage::Ansi(), 1252);
    // A face is found by either of its names, but the answer is the name for the current code
    // page: the English one under 1252, the Japanese one under 932.
    EXPECT_EQ(LxFontCatalog::FindFace(u"IPAゴシック"), QStringLiteral("IPAGothic"));
    LxCodePage::SetAnsi(932);
    EXPECT_EQ(LxFontCatalog::FindFace(u"IPAGothic"), QStringLiteral("IPAゴシック"));
    const std::vector<Reported> ja = enumerate(QStringLiteral("IPAGothic"), SHIFTJIS_CHARSET);
    // The code page goes back before the assertion below, because a failing ASSERT leaves the test
    // at once and would hand code page 932 to the tests after it.
    LxCodePage::SetAnsi(1252);
    ASSERT_EQ(ja.size(), 1u);
    EXPECT_EQ(ja[0].face, QStringLiteral("IPAゴシック"));
    EXPECT_EQ(LxFontCatalog::FindFace(u"IPAGothic"), QStringLiteral("IPAGothic"));
}

// A style is synthesised where the face has no file for it. Each row gives the requested style,
// the file that must be chosen and the two flags, so a real bold or oblique file must come with
// its flag off.
TEST(LxFontMatcher, SynthesisesMissingBoldAndItalic)
{
    struct Case {
        const char* face;
        LONG weight;
        bool italic;
        const char* file;
        bool synthBold, synthItalic;
    };
    // IPAGothic has the one file, so bold and italic are both made from it. Medium weight on
    // DejaVu Sans takes the regular file without artificial bold, and Garuda's oblique file
    // answers a request for italic.
    const Case cases[] = {
        {"IPAGothic", FW_BOLD, false, "ipag.ttf", true, false},
        {"IPAGothic", FW_NORMAL, true, "ipag.ttf", false, true},
        {"IPAGothic", FW_BOLD, true, "ipag.ttf", true, true},
        {"DejaVu Sans", FW_BOLD, false, "DejaVuSans-Bold.ttf", false, false},
        {"DejaVu Sans", FW_BOLD, true, "DejaVuSans-BoldOblique.ttf", false, false},
        {"DejaVu Sans", FW_MEDIUM, false, "DejaVuSans.ttf", false, false},
        {"Garuda", FW_NORMAL, true, "Garuda-Oblique.ttf", false, false},
        {"Nimbus Sans", FW_BOLD, true, "NimbusSans-BoldItalic.otf", false, false},
    };
    for (const Case& c : cases) {
        const LOGFONTW lf = MakeLogFont(QString::fromUtf8(c.face), 240, DEFAULT_CHARSET, c.weight, c.italic);
        const LxFontMatch m = LxFontMatcher::Match(lf);
        ASSERT_TRUE(m.IsValid()) << c.face;
        EXPECT_TRUE(m.faceFound) << c.face;
        // Only the end of the path is compared, since the folder in which fonts are installed
        // differs between systems.
        EXPECT_TRUE(m.file.endsWith(QString::fromLatin1(c.file))) << c.face << " " << qPrintable(m.file);
        EXPECT_EQ(m.synthBold, c.synthBold) << c.face << " " << c.weight;
        EXPECT_EQ(m.synthItalic, c.synthItalic) << c.face << " " << c.italic;
        // A font built from the same record has to carry the matcher's decision on, or its glyphs
        // would be drawn in another style than the match says.
        const LxFont font(lf);
        EXPECT_EQ(font.SyntheticBold(), c.synthBold);
        EXPECT_EQ(font.SyntheticItalic(), c.synthItalic);
    }
}

// Two names are kept apart: DrawingFace is the installed face that supplies the glyphs, TextFace
// the name in the record. The record has to come back unchanged, so that text made with an absent
// font does not lose its font's name.
TEST(LxFontMatcher, AMissingFaceFallsBackAndTheRecordKeepsItsName)
{
    // A Japanese record of a face from another system: drawn by an installed Japanese face.
    const LOGFONTW ja = MakeLogFont(QStringLiteral("ＭＳ Ｐゴシック"), 240, SHIFTJIS_CHARSET);
    const LxFont jaFont(ja);
    ASSERT_TRUE(jaFont.IsValid());
    EXPECT_FALSE(jaFont.FaceFound());
    EXPECT_TRUE(jaFont.DrawingFace().startsWith(QLatin1String("IPA"))) << qPrintable(jaFont.DrawingFace());
    EXPECT_EQ(jaFont.TextFace(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(jaFont.LogFont(), ja);

    // A Latin face unknown to fontconfig: the generic family of its pitch and family bits.
    LOGFONTW sans = MakeLogFont(QStringLiteral("Made Up Sans"), 240, ANSI_CHARSET, FW_BOLD);
    // These bits are what leads an unknown name to a sans-serif face; the weight still counts, so
    // the bold file is taken.
    sans.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    const LxFont sansFont(sans);
    EXPECT_EQ(sansFont.DrawingFace(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(sansFont.FilePath().endsWith(QLatin1String("DejaVuSans-Bold.ttf")));
    EXPECT_EQ(sansFont.TextFace(), QStringLiteral("Made Up Sans"));
    LOGFONTW mono = MakeLogFont(QStringLiteral("Made Up Mono"), 240, ANSI_CHARSET);
    // Fixed pitch leads to the monospaced face, where the record above, with variable pitch, led
    // to the proportional one.
    mono.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    EXPECT_EQ(LxFont(mono).DrawingFace(), QStringLiteral("DejaVu Sans Mono"));

    // The common faces draw with their metric-compatible faces, as fontconfig maps them.
    LOGFONTW arial = MakeLogFont(QStringLiteral("Arial"), 240, ANSI_CHARSET, FW_BOLD);
    arial.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    const LxFont arialFont(arial);
    EXPECT_EQ(arialFont.DrawingFace(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(arialFont.TextFace(), QStringLiteral("Arial"));
    LOGFONTW courier = MakeLogFont(QStringLiteral("Courier New"), 240, ANSI_CHARSET);
    courier.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    EXPECT_EQ(LxFont(courier).DrawingFace(), QStringLiteral("Liberation Mono"));

    // Faces are found without regard to case.
    EXPECT_TRUE(LxFont(MakeLogFont(QStringLiteral("garuda"), 240)).FaceFound());
}

// The size of 240 is pixels per em. Ascent is 1901 * 240 / 2048 = 222.8, rounded to 223, and
// descent 483 * 240 / 2048 = 56.6, rounded to 57. Their sum is the height of 280, and what it has
// beyond the em, 280 - 240 = 40, is the internal leading. The average width is 1038 * 240 / 2048 =
// 121.6, rounded to 122.
TEST(LxFont, TextMetricsComeFromTheOs2WinAscentAndDescentAtPpemEqualToTheSize)
{
    const LxFont font(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    TEXTMETRICW tm;
    ASSERT_TRUE(font.GetTextMetrics(&tm));
    // usWinAscent 1901, usWinDescent 483, 2048 units per em, xAvgCharWidth 1038.
    EXPECT_EQ(tm.tmAscent, 223);
    EXPECT_EQ(tm.tmDescent, 57);
    EXPECT_EQ(tm.tmHeight, 280);
    EXPECT_EQ(tm.tmInternalLeading, 40);
    EXPECT_EQ(tm.tmAveCharWidth, 122);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH) << "set means variable pitch";
    // The high four bits hold the family and the low ones the pitch flags, so the mask separates
    // the two.
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    OUTLINETEXTMETRICW otm;
    ASSERT_TRUE(font.GetOutlineTextMetrics(&otm));
    EXPECT_EQ(otm.otmEMSquare, 2048u);
    // Positions are measured upwards from the baseline: a strikeout lies above it and is positive,
    // an underscore lies below it and is negative.
    EXPECT_GT(otm.otmsStrikeoutPosition, 0);
    EXPECT_GT(otm.otmsStrikeoutSize, 0u);
    EXPECT_LT(otm.otmsUnderscorePosition, 0);
    EXPECT_EQ(otm.otmTextMetrics.tmAscent, 223);

    TEXTMETRICW ipa;
    ASSERT_TRUE(LxFont(MakeLogFont(QStringLiteral("IPAGothic"), 240, SHIFTJIS_CHARSET)).GetTextMetrics(&ipa));
    EXPECT_FALSE(ipa.tmPitchAndFamily & TMPF_FIXED_PITCH) << "half- and full-width faces are fixed pitch";
    EXPECT_EQ(ipa.tmCharSet, SHIFTJIS_CHARSET);

    // A positive height is the cell height.
    LOGFONTW cell = MakeLogFont(QStringLiteral("DejaVu Sans"), 0);
    // The height of 280 leads back to size 240, whose ascent and descent came to 223 + 57 above.
    cell.lfHeight = 280;
    EXPECT_EQ(LxFont(cell).Size(), 240);
    // Bold synthesised on a face without it reports the bold weight.
    TEXTMETRICW bold;
    LxFont(MakeLogFont(QStringLiteral("Garuda"), 240, DEFAULT_CHARSET, FW_BOLD)).GetTextMetrics(&bold);
    EXPECT_EQ(bold.tmWeight, FW_BOLD);
}

// An explicit width scales the face horizontally by the ratio of that width to the natural
// average. Advances and glyph boxes follow it, while the heights stay as they were.
TEST(LxFont, AnExplicitCharacterWidthStretchesTheFace)
{
    const LxFont natural(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    TEXTMETRICW tm;
    natural.GetTextMetrics(&tm);
    // Twice the rounded average is 244, against an unrounded 121.6. The stretch is therefore about
    // 2.006, and an advance of 200 becomes about 401, which the tolerance below allows for.
    const LxFont wide(MakeLogFont(QStringLiteral("DejaVu Sans"), 240, DEFAULT_CHARSET, FW_NORMAL, false, 2 * tm.tmAveCharWidth));
    TEXTMETRICW wideTm;
    wide.GetTextMetrics(&wideTm);
    EXPECT_EQ(wideTm.tmAveCharWidth, 2 * tm.tmAveCharWidth);
    EXPECT_EQ(wideTm.tmHeight, tm.tmHeight);

    SCRIPT_ANALYSIS sa;
    sa.eScript = 25;  // Latin
    const ShapedText a = ShapeItem(natural, QStringLiteral("Hamburg"), sa);
    const ShapedText b = ShapeItem(wide, QStringLiteral("Hamburg"), sa);
    ASSERT_EQ(a.advances.size(), b.advances.size());
    // (The natural average width is rounded, so twice it stretches a little more than twice.)
    for (size_t i = 0; i < a.advances.size(); ++i)
        EXPECT_NEAR(b.advances[i], 2 * a.advances[i], 3);

    // The average width taken as explicit width gives the natural font again (text fitting
    // starts from it).
    const LxFont same(MakeLogFont(QStringLiteral("DejaVu Sans"), 240, DEFAULT_CHARSET, FW_NORMAL, false, tm.tmAveCharWidth));
    const ShapedText c = ShapeItem(same, QStringLiteral("Hamburg"), sa);
    // The rounded width of 122 still differs slightly from 121.6, so each of the seven letters may
    // be off by one unit.
    EXPECT_NEAR(c.Width(), a.Width(), 7);

    GLYPHMETRICS gmA, gmB;
    natural.GetGlyphOutline(U'H', GGO_METRICS, &gmA);
    wide.GetGlyphOutline(U'H', GGO_METRICS, &gmB);
    EXPECT_NEAR(int(gmB.gmBlackBoxX), 2 * int(gmA.gmBlackBoxX), 2);
    EXPECT_EQ(gmB.gmBlackBoxY, gmA.gmBlackBoxY);
}

// Sharing is checked by the address of the instance, so two fonts with equal metrics but separate
// instances would fail.
TEST(LxFont, InstancesAreSharedByEqualRecords)
{
    const LOGFONTW lf = MakeLogFont(QStringLiteral("DejaVu Serif"), 333);
    const LxFont a(lf), b(lf);
    EXPECT_EQ(a.Instance(), b.Instance());
    // One unit of size is enough for an instance of its own.
    EXPECT_NE(a.Instance(), LxFont(MakeLogFont(QStringLiteral("DejaVu Serif"), 334)).Instance());
    // The record's face name does not enter the key: another name for the same face shares it.
    EXPECT_EQ(LxFont(MakeLogFont(QStringLiteral("dejavu serif"), 333)).Instance(), a.Instance());
    // The character set is the shaping language: records of two sets do not share.
    TEXTMETRICW latin, arabic;
    LxFont(MakeLogFont(QStringLiteral("DejaVu Serif"), 333, ANSI_CHARSET)).GetTextMetrics(&latin);
    LxFont(MakeLogFont(QStringLiteral("DejaVu Serif"), 333, ARABIC_CHARSET)).GetTextMetrics(&arabic);
    // Had the two records shared an instance, both would report the character set of the one made
    // first.
    EXPECT_EQ(latin.tmCharSet, ANSI_CHARSET);
    EXPECT_EQ(arabic.tmCharSet, ARABIC_CHARSET);
}

TEST(LxFont, AFaceWhoseLettersTakeNoRoomStillStretchesToAnExplicitWidth)
{
    // DejaVu Sans without an average width and with every advance zero: the width taken
    // from its letters would be nothing.
    QFile source(LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240)).FilePath());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray font = source.readAll();
    const qsizetype os2 = tableOffset(font, "OS/2"), hhea = tableOffset(font, "hhea"), hmtx = tableOffset(font, "hmtx");
    // An offset of -1 means that the table was not found. The test has to stop then, since the
    // writes below would land outside the tables they are meant for.
    ASSERT_TRUE(os2 > 0 && hhea > 0 && hmtx > 0);
    // Bytes 2 and 3 of the OS/2 table are xAvgCharWidth.
    font[os2 + 2] = font[os2 + 3] = 0;
    // The largest advance stays in the file as it was and is needed below for the expected maximum
    // width.
    const int maxAdvance = int(uchar(font[hhea + 10])) << 8 | uchar(font[hhea + 11]);
    // The number of full records in hmtx, each an advance of two bytes and a side bearing of two.
    // Glyphs past that number repeat the last advance, so clearing these records leaves no glyph
    // with an advance.
    const int metrics = int(uchar(font[hhea + 34])) << 8 | uchar(font[hhea + 35]);
    for (int i = 0; i < metrics; ++i)
        font[hmtx + 4 * i] = font[hmtx + 4 * i + 1] = 0;
    QTemporaryDir dir;
    QFile patched(dir.filePath(QStringLiteral("flat.ttf")));
    ASSERT_TRUE(patched.open(QIODevice::WriteOnly));
    patched.write(font);
    // Closing writes out what is still buffered; the cache opens the file by its name and has to
    // find it complete.
    patched.close();

    LxFontInstance::Key key;
    // The key names the file itself, so the instance is made without the catalogue or the matcher,
    // which do not know this file.
    key.file = patched.fileName();
    key.size = 240;
    key.width = 100;
    const auto flat = LxFontCache::Instance(key);
    ASSERT_TRUE(flat);
    // Half an em (1024 of 2048 units) stands in for the average width.
    EXPECT_EQ(flat->Metrics().tmAveCharWidth, 100);
    // The added 512 is half the divisor and rounds to the nearest: a largest advance of 1000 units
    // gives 100512 / 1024 = 98, where the exact value is 97.7.
    EXPECT_EQ(flat->Metrics().tmMaxCharWidth, (maxAdvance * 100 + 512) / 1024);
    GLYPHMETRICS gm;
    ASSERT_GT(flat->LoadGlyph(flat->NominalGlyph(U'H'), false, &gm, nullptr), 0);
    // The outline of H is still in the file, so a sensible stretch leaves a box of some width; a
    // stretch of zero would flatten it.
    EXPECT_GT(gm.gmBlackBoxX, 40u);
}

TEST(LxFontInstance, GlyphsAndAdvancesAnswerForEachInstanceOfItsOwnFace)
{
    // Asked twice each, in faces with different glyph ids and in a synthetic bold instance of
    // one of them: the second answer, read from what the first kept, is still the instance's
    // own, for characters it has and lacks, on one page and beyond the basic plane.
    const LxFont sansFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    const LxFont gothicFont(MakeLogFont(QStringLiteral("IPAGothic"), 240, SHIFTJIS_CHARSET));
    ASSERT_TRUE(sansFont.Instance() && gothicFont.Instance());
    // A copy of the key with one flag changed: same file, same size, but an instance of its own
    // with wider advances.
    LxFontInstance::Key boldKey = sansFont.Instance()->GetKey();
    boldKey.synthBold = true;
    const auto bold = LxFontCache::Instance(boldKey);
    ASSERT_TRUE(bold && bold->Bold26() > 0);
    const LxFontInstance* sans = sansFont.Instance();
    const LxFontInstance* gothic = gothicFont.Instance();
    const LxFontInstance* boldSans = bold.get();
    ASSERT_NE(sans->GetKey().file, gothic->GetKey().file);
    // The first four lie together in the lowest 256 characters, the next four are Arabic and
    // Japanese, and the last two are above U+FFFF, where an index of 16 bits would confuse them
    // with others.
    const char32_t chars[] = {U'A',      U'B',      U' ',      U'\u00E9',     U'\u0627',
                              U'\u65E5', U'\u672C', U'\u3042', U'\U0001F600', U'\U00020B9F'};
    // The instances take turns within each pass, so an answer kept for one face and given to
    // another would show in the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (const LxFontInstance* f : {sans, gothic, boldSans}) {
            for (char32_t c : chars) {
                // HarfBuzz is asked directly as the reference. A character the face lacks leaves
                // the glyph at 0, and NominalGlyph has to answer 0 as well.
                hb_codepoint_t glyph = 0;
                hb_font_get_nominal_glyph(f->HbFont(), c, &glyph);
                const int32_t advance = hb_font_get_glyph_h_advance(f->HbFont(), glyph);
                EXPECT_EQ(f->NominalGlyph(c), glyph)
                    << f->GetKey().file.toStdString() << " U+" << std::hex << uint32_t(c);
                // Artificial bold widens a glyph by Bold26, except one whose advance is zero, such
                // as a combining mark, which must go on taking no room.
                EXPECT_EQ(f->Advance26(glyph), advance != 0 ? advance + f->Bold26() : 0) << "glyph " << glyph;
            }
        }
    }
    // The faces must really differ for the loop to prove anything: the same letter has different
    // glyph numbers, and one face has a character that the other lacks.
    EXPECT_NE(sans->NominalGlyph(U'A'), gothic->NominalGlyph(U'A'));
    EXPECT_EQ(sans->NominalGlyph(U'\u65E5'), 0u);
    EXPECT_NE(gothic->NominalGlyph(U'\u65E5'), 0u);
    EXPECT_EQ(bold->Advance26(sans->NominalGlyph(U'A')), sans->Advance26(sans->NominalGlyph(U'A')) + bold->Bold26());
}

TEST(LxFontInstance, SizesOfOneFaceLoadTheirGlyphsEachAtItsOwnSize)
{
    // The sizes of a face share its file's FreeType face: a glyph loaded from a size made
    // before another is still loaded at its own size, whichever size was made or loaded last,
    // and an instance kept after the cache let go of it still loads.
    LxFontCache::Clear();
    LxFontInstance::Key key = LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240)).Instance()->GetKey();
    // The two sizes are a factor of ten apart, so a glyph loaded at the wrong one cannot pass for
    // the right one.
    key.size = 137;
    const auto small = LxFontCache::Instance(key);
    key.size = 1370;
    const auto large = LxFontCache::Instance(key);
    ASSERT_TRUE(small && large);
    // Glyph numbers belong to the file and not to the size, so one number serves both instances.
    const uint32_t glyph = small->NominalGlyph(U'H');
    // Loads the glyph with or without its outline, so that both ways of loading have to set the
    // instance's size.
    const auto box = [glyph](LxFontInstance& font, bool outline) {
        GLYPHMETRICS gm{};
        LxGlyphOutline shape;
        EXPECT_GT(font.LoadGlyph(glyph, false, &gm, outline ? &shape : nullptr), 0);
        return std::tuple(int(gm.gmBlackBoxX), int(gm.gmBlackBoxY), int(gm.gmCellIncX));
    };
    const auto [smallWidth, smallHeight, smallAdvance] = box(*small, false);
    const auto [largeWidth, largeHeight, largeAdvance] = box(*large, true);
    // The small measures are rounded to whole units, and an error of one unit grows to ten when
    // multiplied by ten.
    EXPECT_NEAR(largeWidth, smallWidth * 10, 10);
    EXPECT_NEAR(largeHeight, smallHeight * 10, 10);
    EXPECT_NEAR(largeAdvance, smallAdvance * 10, 10);
    // The large size was loaded last, so the small one has to set its own size on the shared face
    // again.
    EXPECT_EQ(box(*small, true), std::tuple(smallWidth, smallHeight, smallAdvance));
    LxFontCache::Clear();
    // Clearing drops the cache's own hold; the pointer kept here must still keep alive what the
    // glyph loading needs.
    EXPECT_EQ(box(*large, false), std::tuple(largeWidth, largeHeight, largeAdvance));
}

TEST(LxFontCatalog, AnAddedFileIsFoundUnderItsAliasUntilItIsRemoved)
{
    QFile source(LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240)).FilePath());
    ASSERT_TRUE(source.exists());
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("added.ttf"));
    // The copy has a path that the catalogue does not know, so finding it proves that the added
    // file is listed and not the installed one.
    ASSERT_TRUE(source.copy(copy));
    const QString alias = QStringLiteral("QU-Added");
    ASSERT_TRUE(LxFontCatalog::FindFace(alias).isEmpty());
    ASSERT_EQ(LxFontCatalog::FaceOfFile(copy, 0), nullptr);

    // The generation changes with the list, which tells holders of older answers, such as the
    // matcher, to drop them.
    const int before = LxFontCatalog::Generation();
    ASSERT_TRUE(LxFontCatalog::AddFontFile(copy, alias));
    EXPECT_NE(LxFontCatalog::Generation(), before);
    ASSERT_NE(LxFontCatalog::FaceOfFile(copy, 0), nullptr);
    // The alias leads to the name inside the file; it does not become a face name of its own.
    EXPECT_EQ(LxFontCatalog::FindFace(alias), QStringLiteral("DejaVu Sans"));
    const auto styles = LxFontCatalog::StylesOf(alias.toLower());
    // The alias stands for the whole face, so the styles may include the installed files too. It
    // is enough that the copy is among them.
    EXPECT_TRUE(std::any_of(styles.begin(), styles.end(), [&](const LxFontFace* f) { return f->file == copy; }));
    // The matcher, which keeps its answers per generation, sees the alias as installed.
    const LxFontMatch match = LxFontMatcher::Match(MakeLogFont(alias, 240));
    EXPECT_TRUE(match.faceFound);
    EXPECT_EQ(match.face, QStringLiteral("DejaVu Sans"));

    // A reloaded configuration starts without the file; a refresh puts it back.
    FcInitReinitialize();
    LxFontCatalog::Refresh();
    EXPECT_NE(LxFontCatalog::FaceOfFile(copy, 0), nullptr);
    EXPECT_EQ(LxFontCatalog::FindFace(alias), QStringLiteral("DejaVu Sans"));
    // Qt clears the application fonts when its font database changes; the next reading of
    // the list (here for another code page) puts them back.
    FcConfigAppFontClear(nullptr);
    // Face names depend on the code page, so changing it makes the list be read again, and that
    // reading has to restore the cleared file.
    LxCodePage::SetAnsi(1250);
    EXPECT_NE(LxFontCatalog::FaceOfFile(copy, 0), nullptr);
    LxCodePage::SetAnsi(1252);

    ASSERT_TRUE(LxFontCatalog::RemoveFontFile(copy));
    EXPECT_EQ(LxFontCatalog::FaceOfFile(copy, 0), nullptr);
    EXPECT_TRUE(LxFontCatalog::FindFace(alias).isEmpty());
    // The matcher found this alias before, so the removal must also make it forget that answer.
    EXPECT_FALSE(LxFontMatcher::Match(MakeLogFont(alias, 240)).faceFound);
    EXPECT_FALSE(LxFontCatalog::RemoveFontFile(copy));
}

TEST(LxFontCatalog, RemovingOneAddedFileKeepsTheOthers)
{
    QFile sans(LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240)).FilePath());
    QFile serif(LxFont(MakeLogFont(QStringLiteral("DejaVu Serif"), 240)).FilePath());
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.ttf"));
    const QString second = dir.filePath(QStringLiteral("second.ttf"));
    ASSERT_TRUE(sans.copy(first) && serif.copy(second));
    ASSERT_TRUE(LxFontCatalog::AddFontFile(first, QStringLiteral("QU-First")));
    ASSERT_TRUE(LxFontCatalog::AddFontFile(second, QStringLiteral("QU-Second")));

    // Fontconfig clears its application fonts all at once and has no call for a single file, so
    // the second file has to be there again after the first is taken out.
    ASSERT_TRUE(LxFontCatalog::RemoveFontFile(first));
    EXPECT_EQ(LxFontCatalog::FaceOfFile(first, 0), nullptr);
    EXPECT_TRUE(LxFontCatalog::FindFace(QStringLiteral("QU-First")).isEmpty());
    EXPECT_NE(LxFontCatalog::FaceOfFile(second, 0), nullptr);
    EXPECT_EQ(LxFontCatalog::FindFace(QStringLiteral("QU-Second")), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(LxFontCatalog::RemoveFontFile(second));
}

TEST(LxFontCatalog, AMissingFileOrOneWithoutAFontIsNotAdded)
{
    QTemporaryDir dir;
    // The name ends like a font's, so the refusal has to come from the content.
    const QString text = dir.filePath(QStringLiteral("notes.ttf"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no font here\n");
    file.close();
    const int before = LxFontCatalog::Generation();
    EXPECT_FALSE(LxFontCatalog::AddFontFile(dir.filePath(QStringLiteral("missing.ttf")), QStringLiteral("QU-Missing")));
    EXPECT_FALSE(LxFontCatalog::AddFontFile(text, QStringLiteral("QU-Text")));
    // A refused file leaves the generation as it was, so answers kept from the list stay valid.
    EXPECT_EQ(LxFontCatalog::Generation(), before);
    EXPECT_TRUE(LxFontCatalog::FindFace(QStringLiteral("QU-Text")).isEmpty());
    EXPECT_FALSE(LxFontCatalog::RemoveFontFile(text));
}

// A program starts the reading while it makes its application; a second start first waits for
// the first, and waiting again costs nothing.
TEST(LxFontCatalogConfigAhead, ReadingAgainAndWaitingAgainLeaveTheFontsAsTheyWere)
{
    LxFontCatalog::ReadConfigAhead();
    LxFontCatalog::ReadConfigAhead();
    LxFontCatalog::AwaitConfig();
    LxFontCatalog::AwaitConfig();
    QFile source(LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240)).FilePath());
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("ahead.ttf"));
    ASSERT_TRUE(source.copy(copy));
    // A file added after the configuration was read ahead must be found just like one added
    // without that.
    ASSERT_TRUE(LxFontCatalog::AddFontFile(copy, QStringLiteral("QU-Ahead")));
    EXPECT_EQ(LxFontCatalog::FindFace(QStringLiteral("QU-Ahead")), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(LxFontCatalog::RemoveFontFile(copy));
}

// A start reads the list ahead once its own fonts are added: the list it finds is the one
// read in place, read once; a font added while another reading runs is listed.
TEST(LxFontCatalogConfigAhead, TheListReadAheadIsTheListReadInPlace)
{
    // Copies the fields of each face into tuples, which compare by value and outlive the list that
    // a refresh replaces. The order of the faces counts too.
    auto key = [](const std::vector<LxFontFace>& faces) {
        std::vector<std::tuple<QString, QString, QString, QString, int, int, bool, DWORD, std::vector<BYTE>>> out;
        out.reserve(faces.size());
        for (const LxFontFace& f : faces)
            out.emplace_back(f.face, f.styleName, f.fullName, f.file, f.index, f.weight, f.italic, f.fontType,
                             f.charsets);
        return out;
    };
    LxFontCatalog::Refresh();
    const auto inPlace = key(LxFontCatalog::Faces());
    const int readInPlace = LxFontCatalog::Generation();
    ASSERT_FALSE(inPlace.empty());

    LxFontCatalog::Refresh();
    LxFontCatalog::ReadListAhead();
    EXPECT_EQ(key(LxFontCatalog::Faces()), inPlace);
    // One more reading than before: had the list read ahead been dropped and read again in place,
    // the number would have risen by two.
    EXPECT_EQ(LxFontCatalog::Generation(), readInPlace + 1);
    EXPECT_EQ(LxFontCatalog::Generation(), readInPlace + 1);

    QFile source(LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240)).FilePath());
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("listed-ahead.ttf"));
    ASSERT_TRUE(source.copy(copy));
    // The refresh drops the list, so the reading ahead has work to do while the file is added.
    LxFontCatalog::Refresh();
    LxFontCatalog::ReadListAhead();
    ASSERT_TRUE(LxFontCatalog::AddFontFile(copy, QStringLiteral("QU-ListedAhead")));
    EXPECT_EQ(LxFontCatalog::FindFace(QStringLiteral("QU-ListedAhead")), QStringLiteral("DejaVu Sans"));
    EXPECT_NE(LxFontCatalog::FaceOfFile(QFileInfo(copy).absoluteFilePath(), 0), nullptr);
    EXPECT_TRUE(LxFontCatalog::RemoveFontFile(copy));
    // After the removal the list equals the first one, order included, so neither the file nor the
    // interrupted reading leaves a trace.
    EXPECT_EQ(key(LxFontCatalog::Faces()), inPlace);
}
