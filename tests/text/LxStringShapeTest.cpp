/*
 * Checks how a run turns characters and a font into glyphs, clusters, advances and extents, and
 * whether those results hold up when the run is changed, sliced, parted, shaped with others or
 * taken from a cache. Many tests compare two runs: one goes through the operation in question, the
 * other is built from the same characters and goes straight through Shape, and ExpectShapedAlike
 * sets them side by side. Shaping comes before slicing or parting, which work on a shaped run. The
 * expected faces and glyph counts depend on which fonts are installed. The shape cache belongs to
 * the thread and outlives a single test, so tests about its contents clear it first.
 */
#include "text/LxString.h"

#include "common/QStringPrinter.h"

#include "platform/text/LxFont.h"
#include "platform/text/LxFontCache.h"
#include "text/LxShapeCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include <unicode/uscript.h>

namespace {

const QString kThai = QString::fromUtf16(u"\u0E01\u0E32\u0E23");
// Words of joined letters with a lam-alef ligature: "print the labels every day".
const QString kArabic = QString::fromUtf16(
    u"\u0627\u0637\u0628\u0639 \u0627\u0644\u0645\u0644\u0635\u0642\u0627\u062A "
    u"\u0643\u0644 \u064A\u0648\u0645.");

// The pitch is written after Resolve, so the record ends with the pitch the caller asked for,
// whatever Resolve leaves in that field. Callers that need a double-byte font overwrite lfCharSet
// on the returned record, likewise after resolving.
CLxFontInfo Font(const char16_t* face, int size = 200, BYTE pitch = DEFAULT_PITCH)
{
    CLxFontInfo f;
    f.SetFaceName(face);
    f.logFont.lfWeight = FW_NORMAL;
    f.logFont.lfCharSet = ANSI_CHARSET;
    f.SetSize(size);
    f.Resolve();
    f.logFont.lfPitchAndFamily = pitch;
    return f;
}

// Returns a run that has text, font and script but has not been shaped. The script is set by hand
// where itemising would otherwise decide it, and the direction is left as constructed. With the
// default script the run has no script that a face could lack.
CLxString MakeRun(const CLxFontInfo& font, const QString& chars, int script = SCRIPT_UNDEFINED)
{
    CLxString run(font);
    run.SetString(chars);
    run.analysis.eScript = WORD(script);
    return run;
}

// A run of Arabic text as itemising leaves it (right to left), other text as MakeRun.
CLxString MakeArabicOrNot(const CLxFontInfo& font, const QString& chars)
{
    // One character from U+0600 to U+06FF makes the whole run Arabic and right to left, so the
    // spaces and full stop in kArabic go along with its letters. A piece cut from Arabic text that
    // held no such character would come out left to right.
    const bool arabic =
        std::any_of(chars.begin(), chars.end(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
    CLxString run = MakeRun(font, chars, arabic ? int(USCRIPT_ARABIC) : SCRIPT_UNDEFINED);
    run.analysis.fRTL = arabic;
    return run;
}

// Reads the metrics from a font made directly from the record, without going through a run, which
// gives a run's height something independent to be compared with.
TEXTMETRICW Metrics(const CLxFontInfo& font)
{
    TEXTMETRICW tm;
    LxFont(font.logFont).GetTextMetrics(&tm);
    return tm;
}

// A run matches the same text shaped alone: its glyphs, clusters, advances and extents.
void ExpectShapedAlike(const CLxString& run, const CLxString& alone)
{
    // These are EXPECT checks, so one mismatch does not hide the next. Height, natural character
    // width and glyph metrics are not compared here; a test that depends on them has to check them
    // itself.
    EXPECT_EQ(run.GetString(), alone.GetString());
    EXPECT_EQ(run.glyphs, alone.glyphs);
    EXPECT_EQ(run.clusters, alone.clusters);
    EXPECT_EQ(run.advances, alone.advances);
    EXPECT_EQ(run.width, alone.width);
    EXPECT_EQ(run.leftOverhang, alone.leftOverhang);
    EXPECT_EQ(run.rightOverhang, alone.rightOverhang);
}

}  // namespace

// A trailing carriage return must add nothing to the extents of the text before it. A run holding
// just the carriage return has no width and no overhang but keeps the font's full tmHeight, so an
// empty paragraph still has the height of a line.
TEST(CLxStringShape, ParagraphEndIsNeverMeasured)
{
    const CLxFontInfo sans = Font(u"Liberation Sans");
    CLxString plain = MakeRun(sans, QStringLiteral("abc"));
    CLxString withCR = MakeRun(sans, QStringLiteral("abc\r"));
    plain.Shape();
    withCR.Shape();
    // Without this check the comparisons below would also pass if both runs measured zero.
    EXPECT_GT(plain.width, 0);
    EXPECT_EQ(withCR.width, plain.width);
    EXPECT_EQ(withCR.leftOverhang, plain.leftOverhang);
    EXPECT_EQ(withCR.rightOverhang, plain.rightOverhang);
    EXPECT_EQ(withCR.height, plain.height);

    CLxString lone = MakeRun(sans, QStringLiteral("\r"));
    lone.Shape();
    EXPECT_EQ(lone.width, 0);
    EXPECT_EQ(lone.leftOverhang, 0);
    EXPECT_EQ(lone.rightOverhang, 0);
    EXPECT_EQ(lone.height, Metrics(sans).tmHeight);
}

// Marking the face FIXED_PITCH | FF_MODERN changes the stored glyph boxes: each black box is
// widened or narrowed to its cell and starts at the cell's origin. The text mixes narrow and wide
// letters, whose real boxes would differ from one another.
TEST(CLxStringShape, UprightMonospacedGlyphsFillTheirCells)
{
    CLxString mono = MakeRun(Font(u"DejaVu Sans Mono", 200, FIXED_PITCH | FF_MODERN), QStringLiteral("iWj"));
    mono.Shape();
    ASSERT_EQ(mono.glyphMetrics.size(), 3u);
    for (const GLYPHMETRICS& gm : mono.glyphMetrics) {
        EXPECT_EQ(int(gm.gmBlackBoxX), gm.gmCellIncX);
        EXPECT_EQ(gm.gmptGlyphOrigin.x, 0);
    }
    // No ink beyond the advance: only the fixed allowance every run's box gets.
    EXPECT_EQ(mono.leftOverhang, -4);
    // Overhangs are signed offsets: ink to the left of the run's start is negative, ink to the
    // right of its end is positive. Here the inked extent is therefore width + 4 - (-4), or 8
    // units more than the three cells.
    EXPECT_EQ(mono.rightOverhang, 4);
    EXPECT_EQ(mono.width, 3 * mono.glyphMetrics[0].gmCellIncX);

    // The same face not marked fixed-pitch keeps its real boxes.
    CLxString inked = MakeRun(Font(u"DejaVu Sans Mono"), QStringLiteral("iWj"));
    inked.Shape();
    EXPECT_NE(int(inked.glyphMetrics[0].gmBlackBoxX), inked.glyphMetrics[0].gmCellIncX);
    EXPECT_NE(inked.leftOverhang, -4);
}

// Shape can end in one of two ways when the run's face lacks its script. If another installed face
// has the script, that face supplies the glyphs and the script stays. If none has it, Shape resets
// the run's script to SCRIPT_UNDEFINED and the missing glyph is measured instead.
TEST(CLxStringShape, AScriptMissingFromTheFaceIsShapedByTheFaceThatHasIt)
{
    // Liberation Sans has no Thai: the installed Thai face shapes the run as Thai, and the
    // run's font record stays its own.
    CLxString thai = MakeRun(Font(u"Liberation Sans"), kThai, USCRIPT_THAI);
    thai.Shape();
    EXPECT_EQ(thai.analysis.eScript, USCRIPT_THAI);
    ASSERT_EQ(thai.glyphs.size(), 3u);
    // The glyph is looked up through MeasureLogFont, the font the run is measured with, and not
    // through fontInfo. The two can differ: the drawing face here is Garuda while fontInfo still
    // names Liberation Sans.
    EXPECT_EQ(LxFont(thai.MeasureLogFont()).DrawingFaceOf(thai.glyphs[0]), QStringLiteral("Garuda"));
    EXPECT_EQ(thai.fontInfo.FullName(), QStringLiteral("Liberation Sans"));
    EXPECT_GT(thai.width, 0);
    EXPECT_EQ(thai.glyphMetrics.size(), 3u);
    // Support is judged by the named face alone. That another face stepped in during shaping does
    // not make this one count as supporting the text.
    EXPECT_TRUE(thai.IsTextSupportedByFont(thai.fontInfo) == FALSE) << "the face itself still lacks it";

    // A script no installed face has is shaped without script: the missing glyph's boxes.
    CLxString devanagari = MakeRun(Font(u"Liberation Sans"), QString::fromUtf16(u"\u0915\u093F"), USCRIPT_DEVANAGARI);
    devanagari.Shape();
    // Shape has changed the run's own analysis here, so code that reads eScript after shaping may
    // not find the script it set before.
    EXPECT_EQ(devanagari.analysis.eScript, SCRIPT_UNDEFINED);
    ASSERT_EQ(devanagari.glyphs.size(), 2u);
    // Glyph 0 is the font's missing-glyph box. It still has an advance and a height, so
    // unsupported text takes up room in the layout instead of collapsing to nothing.
    EXPECT_EQ(devanagari.glyphs[0], 0);
    EXPECT_GT(devanagari.width, 0);
    EXPECT_GT(devanagari.glyphMetrics[0].gmBlackBoxY, 0u);
}

// The text is two characters but three UTF-16 units: "a" and the two halves of a surrogate pair.
// Clusters are indexed by unit, so there are three entries, and both halves carry the same value.
// Position 2 falls between the halves and counts as inside a cluster, where the text must not be
// split.
TEST(CLxStringShape, ACharacterBeyondTheBasicPlaneIsOneCluster)
{
    CLxString run = MakeRun(Font(u"DejaVu Sans"), QString::fromUtf16(u"a\U0001F600"));
    run.Shape();
    ASSERT_EQ(run.clusters.size(), 3u);
    EXPECT_NE(run.clusters[0], run.clusters[1]);
    EXPECT_EQ(run.clusters[1], run.clusters[2]);
    EXPECT_EQ(run.CountBreakUnits(), 2);
    EXPECT_TRUE(run.IsInsideCluster(2, TRUE));
}

// Two conditions must hold together before text counts as unsupported. The same Thai text in
// Liberation Sans is unsupported with a Thai script but supported with SCRIPT_UNDEFINED, and empty
// text is supported in a face without Thai because it has no character that could show a default
// glyph.
TEST(CLxStringShape, TextIsUnsupportedOnlyWhenTheScriptIsMissingAndDefaultGlyphsShow)
{
    struct Case {
        QString chars;
        int script;
        const char16_t* face;
        bool supported;
    } cases[] = {
        {kThai, USCRIPT_THAI, u"Liberation Sans", false},
        {kThai, USCRIPT_THAI, u"Garuda", true},
        {kThai, SCRIPT_UNDEFINED, u"Liberation Sans", true},  // no script to miss
        {QStringLiteral("abc"), USCRIPT_LATIN, u"Liberation Sans", true},
        {QStringLiteral(""), USCRIPT_THAI, u"Liberation Sans", true},
    };
    for (const Case& c : cases) {
        // The run is built in DejaVu Sans, a face none of the cases asks about, so the answer has
        // to come from the font passed as the argument and not from the run's own.
        const CLxString run = MakeRun(Font(u"DejaVu Sans"), c.chars, c.script);
        EXPECT_EQ(bool(run.IsTextSupportedByFont(Font(c.face))), c.supported) << c.chars.toStdString() << " in " << QString::fromUtf16(c.face).toStdString();
    }
}

// SetFontInfo takes over size and effect in both cases but treats the face apart. A Thai run in
// Garuda given Liberation Sans at 300 stays in Garuda at 300, since the new face cannot show its
// text. A Latin run given the same font changes face, because there the new one can.
TEST(CLxStringShape, SetFontInfoKeepsAFaceThatCanShowTheText)
{
    CLxString thai = MakeRun(Font(u"Garuda"), kThai, USCRIPT_THAI);
    CLxFontInfo sans = Font(u"Liberation Sans", 300);
    sans.effect = LxFontEffect::Outline;
    thai.SetFontInfo(sans, 1);
    EXPECT_EQ(thai.fontInfo.FaceName(), QStringLiteral("Garuda"));
    EXPECT_EQ(thai.fontInfo.size, 300);
    // A negative lfHeight asks for a character height, where a positive one would ask for a cell
    // height including internal leading. The size must reach the LOGFONT with this sign as well as
    // the size field.
    EXPECT_EQ(thai.fontInfo.logFont.lfHeight, -300);
    EXPECT_EQ(thai.fontInfo.effect, LxFontEffect::Outline);

    CLxString latin = MakeRun(Font(u"Garuda"), QStringLiteral("abc"), USCRIPT_LATIN);
    latin.SetFontInfo(sans, 1);
    EXPECT_EQ(latin.fontInfo.FaceName(), QStringLiteral("Liberation Sans"));
}

TEST(CLxStringShape, ScaleToFitStretchesOrScalesWithinTheCap)
{
    // The inked extent from leftmost to rightmost mark. leftOverhang is negative when ink sticks
    // out to the left, so subtracting it adds to the extent: a width of 100 with overhangs of -4
    // and 4 gives 108.
    const auto ink = [](const CLxString& r) { return r.width + r.rightOverhang - r.leftOverhang; };

    // maxSize 0: the character width stretches the run to the box; the size fits the height.
    CLxString stretched = MakeRun(Font(u"Liberation Sans"), QStringLiteral("abc"));
    // Shape is not called around ScaleToFit in this test. Width, height and overhangs are read
    // straight after it, so it has to leave the run measured at the size and character width it
    // settled on.
    EXPECT_EQ(stretched.ScaleToFit(nullptr, 0, 3000, 400), 1);
    EXPECT_GT(stretched.fontInfo.logFont.lfWidth, stretched.naturalCharWidth);
    EXPECT_LE(ink(stretched), 3000);
    // The lower bound matters as much as the upper one: a run that was merely small would also fit
    // in 3000, so the ink must fill more than 90 percent of the box.
    EXPECT_GT(ink(stretched), 2700);
    EXPECT_LE(stretched.height, 400);

    // With a cap the run scales proportionally and never beyond the cap.
    CLxString capped = MakeRun(Font(u"Liberation Sans"), QStringLiteral("abc"));
    capped.ScaleToFit(nullptr, 300, 3000, 3000);
    // The box is far larger than the text needs, so the cap decides and the size lands exactly on
    // it. An lfWidth of 0 leaves the characters at their natural proportions, which tells this
    // mode apart from the stretching above.
    EXPECT_EQ(capped.fontInfo.size, 300);
    EXPECT_EQ(capped.fontInfo.logFont.lfWidth, 0);

    CLxString narrow = MakeRun(Font(u"Liberation Sans"), QStringLiteral("abc"));
    // Here the cap of 9999 is out of reach and the box width of 600 is what limits the size.
    narrow.ScaleToFit(nullptr, 9999, 600, 3000);
    EXPECT_LE(ink(narrow), 600);
    EXPECT_GT(ink(narrow), 500);
    EXPECT_EQ(narrow.fontInfo.logFont.lfWidth, 0);
}

TEST(CLxStringShape, CaretAndCharacterRectanglesFollowTheAngle)
{
    // Three clusters of 100 units, placed at (1000, 2000).
    CLxString run = MakeRun(Font(u"Liberation Sans"), QStringLiteral("abc"));
    // The arrays are filled by hand and Shape is not called, so the expected positions can be
    // worked out from round numbers and do not depend on the font's real advances.
    run.clusters = {0, 1, 2};
    run.advances = {100, 100, 100};
    run.glyphMetrics.resize(3);
    for (GLYPHMETRICS& gm : run.glyphMetrics)
        gm.gmCellIncX = 100;
    OUTLINETEXTMETRICW metrics = *run.outlineMetrics;
    metrics.otmTextMetrics.tmHeight = 100;  // vertical single-byte cells
    // The metrics are held through a pointer to const, so they are changed by copying, editing the
    // copy and pointing the run at a new object. Another run holding the old pointer keeps its
    // values.
    run.outlineMetrics = std::make_shared<const OUTLINETEXTMETRICW>(metrics);
    run.width = 300;
    // With the pen at y 2000, an ascent of 80 and a descent of 20 put the top of the line at 1920
    // and its bottom at 2020.
    run.lineAscent = 80;
    run.lineDescent = 20;
    run.penX = 1000;
    run.penY = 2000;

    // Angles are in tenths of a degree and turn the text clockwise with y growing downwards. The
    // caret before character 2 lies 200 along the run: at angle 0 that is (1200, 1920). At 900 the
    // advance goes down to y 2200, and the line spans x 980 to 1080, descent on the left. An
    // upright vertical run gives the same figures. Right to left, positions count back from the
    // far end, 1000 + 300, so the caret is at 1300 - 200 = 1100.
    struct Case {
        int angle;
        bool vertical, rtl;
        POINT caret;
        SIZE caretSize;
        RECT charRect;   // character 1
        RECT firstRect;  // character 0
    } cases[] = {
        {0, false, false, {1200, 1920}, {1, 100}, {1100, 1920, 1200, 2020}, {1000, 1920, 1100, 2020}},
        {900, false, false, {980, 2200}, {100, 1}, {980, 2100, 1080, 2200}, {980, 2000, 1080, 2100}},
        {1800, false, false, {800, 1980}, {1, 100}, {800, 1980, 900, 2080}, {900, 1980, 1000, 2080}},
        {2700, false, false, {920, 1800}, {100, 1}, {920, 1800, 1020, 1900}, {920, 1900, 1020, 2000}},
        {0, true, false, {980, 2200}, {100, 1}, {980, 2100, 1080, 2200}, {980, 2000, 1080, 2100}},
        {0, false, true, {1100, 1920}, {1, 100}, {1100, 1920, 1200, 2020}, {1200, 1920, 1300, 2020}},
    };
    for (const Case& c : cases) {
        run.angle = c.angle;
        run.vertical = c.vertical;
        run.analysis.fRTL = c.rtl;
        const auto [point, size] = run.GetCaretPos(2);
        EXPECT_EQ(point, c.caret) << c.angle << " vertical " << c.vertical << " rtl " << c.rtl;
        EXPECT_EQ(size, c.caretSize) << c.angle;
        EXPECT_EQ(run.GetCharRect(1, 1), c.charRect) << c.angle << " vertical " << c.vertical << " rtl " << c.rtl;
        EXPECT_EQ(run.GetCharRect(0, 1), c.firstRect) << c.angle << " vertical " << c.vertical << " rtl " << c.rtl;
    }
    // The last case leaves the run right to left, and position 0 would then be at x 1300. Both
    // ends are valid caret positions: 0 is before the first character and 3, the number of
    // characters, is after the last.
    run.angle = 0;
    run.vertical = 0;
    run.analysis.fRTL = 0;
    EXPECT_EQ(run.GetCaretPos(0).first, POINT(1000, 1920));
    EXPECT_EQ(run.GetCaretPos(3).first, POINT(1300, 1920));
}

TEST(CLxStringShape, ShapingAgainAfterAChangeGivesWhatAFreshRunGives)
{
    // A run shaped once, changed, and shaped again must read as a run shaped only in its
    // final state, whether or not the change touched what shaping depends on.
    const CLxFontInfo sans = Font(u"Liberation Sans", 90);
    const struct {
        const char* what;
        std::function<void(CLxString&)> change;
    } cases[] = {
        {"nothing", [](CLxString&) {}},
        {"characters", [](CLxString& r) { r.SetString(QStringLiteral("Kim 9")); }},
        {"same characters, arrays emptied",
         [](CLxString& r) {
             // Two characters go in at position 2 and come out again, so the text is back to what
             // was shaped while the arrays no longer are. Shape must not take equal text as proof
             // that its earlier results are still in place.
             r.InsertChars(2, reinterpret_cast<const WCHAR*>(u"xy"), 2);
             r.RemoveChars(2, 2);
         }},
        {"characters changed and given back, itemised between",
         [](CLxString& r) {
             // Text and font end as they began, but the clusters have been fitted to "Kim" and
             // then to the full text in between. What the arrays hold at this point does not come
             // from shaping, even though the characters match those last shaped.
             const QString chars = r.GetString();
             r.SetString(QStringLiteral("Kim"));
             r.FitClustersToText();
             r.SetString(chars);
             r.FitClustersToText();
         }},
        {"size", [](CLxString& r) { r.fontInfo.SetSize(150); }},
        {"weight", [](CLxString& r) { r.fontInfo.logFont.lfWeight = FW_BOLD; }},
        {"width", [](CLxString& r) { r.fontInfo.logFont.lfWidth = 30; }},
        {"glyph indices off", [](CLxString& r) { r.analysis.fNoGlyphIndex = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLxString reshaped = MakeRun(sans, QStringLiteral("Smythe-Jones 12"));
        reshaped.Shape();
        c.change(reshaped);
        reshaped.Shape();

        CLxString fresh = MakeRun(sans, QStringLiteral("Smythe-Jones 12"));
        // The change is applied before this run's single Shape, so it carries no trace of an
        // earlier state. Anything the other run wrongly keeps from its first shaping shows up as a
        // difference.
        c.change(fresh);
        fresh.Shape();
        ExpectShapedAlike(reshaped, fresh);
        EXPECT_EQ(reshaped.height, fresh.height);
        EXPECT_EQ(reshaped.naturalCharWidth, fresh.naturalCharWidth);
    }
}

// MeasureSlice measures part of a run that is already shaped, and must give the same extents as
// shaping those characters by themselves. This has to hold even where the slice starts or ends
// halfway through a surrogate pair or between joined Arabic letters.
TEST(CLxStringShape, ASliceMeasuresAsItsCharactersShapedAlone)
{
    CLxFontInfo gothic = Font(u"IPAGothic", 100);
    gothic.logFont.lfCharSet = SHIFTJIS_CHARSET;
    CLxFontInfo underlined = gothic;
    underlined.underline = 1;
    underlined.effect = 2;
    const CLxFontInfo sans = Font(u"DejaVu Sans", 100);
    // Counted in UTF-16 units, the surrogate pair sits at 9 and 10. A slice from 10 therefore
    // starts with its second half, and one ending at 9 stops after its first.
    const QString japanese = QString::fromUtf16(u"日本語のテキスト、\U00020BB7野家。ABC 12");
    const struct {
        const char* what;
        CLxFontInfo font;
        QString chars;
        int first, last;
    } cases[] = {
        {"double-byte, from the start", gothic, japanese, 0, 5},
        {"double-byte, inside", gothic, japanese, 3, 8},
        {"double-byte, a pair inside", gothic, japanese, 8, 13},
        {"double-byte, from a pair's second half", gothic, japanese, 10, 14},
        {"double-byte, to a pair's first half", gothic, japanese, 6, 9},
        {"double-byte, to the end", gothic, japanese, 12, int(japanese.size()) - 1},
        {"double-byte, effect and underline", underlined, japanese, 2, 11},
        {"single-byte", sans, QStringLiteral("Smythe-Jones, 12 Avenue"), 3, 15},
        {"single-byte, from a word to the end", sans, QStringLiteral("Smythe-Jones, 12 Avenue"), 14, 22},
        // Right to left: glyphs in visual order, letters joined across the cut or not.
        {"right to left, words from the start", sans, kArabic, 0, 13},
        {"right to left, words inside", sans, kArabic, 5, 16},
        {"right to left, words to the end", sans, kArabic, 14, int(kArabic.size()) - 1},
        {"right to left, cut inside words", sans, kArabic, 2, 10},
        {"right to left, letters the face lacks", Font(u"Liberation Sans", 100), kArabic, 5, 16},
        // A paragraph end is never measured.
        {"single-byte, to a paragraph end", sans, QStringLiteral("Smythe-Jones, 12\r"), 3, 16},
        {"right to left, to a paragraph end", sans, kArabic + QChar(13), 14, int(kArabic.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLxString run = MakeArabicOrNot(c.font, c.chars);
        run.Shape();
        int left = 0, right = 0;
        // Both ends are inclusive, so a slice from 5 to 16 covers 12 characters. That is why the
        // text for comparison is taken with a length of last - first + 1.
        const int width = run.MeasureSlice(c.first, c.last, &left, &right);

        CLxString alone = MakeArabicOrNot(c.font, c.chars.mid(c.first, c.last - c.first + 1));
        // The analysis is copied after the run was shaped, so the piece starts from the script and
        // direction the run ended up with, including any change Shape made to them. Guessing again
        // from the piece's own characters could give another answer.
        alone.analysis = run.analysis;
        alone.Shape();
        EXPECT_GT(alone.width, 0);
        EXPECT_EQ(width, alone.width);
        EXPECT_EQ(left, alone.leftOverhang);
        EXPECT_EQ(right, alone.rightOverhang);
    }
}

// PartShaped splits a shaped run at several cuts without shaping again, or refuses as a whole.
// Arabic letters take their form from their neighbours, so a cut between joined letters would
// leave glyphs that the parts would not have by themselves. In kArabic words start at 0, 5, 14 and
// 17, which makes 9 a cut inside a word.
TEST(CLxStringShape, APartedRunHoldsWhatItsPartsShapedAloneHold)
{
    const CLxFontInfo sans = Font(u"DejaVu Sans", 100);
    const QString latin = QStringLiteral("Smythe-Jones, 12 Avenue");
    const struct {
        const char* what;
        CLxFontInfo font;
        QString chars;
        std::vector<int> cuts;
        bool parts;
    } cases[] = {
        {"right to left, at word starts", sans, kArabic, {5, 14, 17}, true},
        {"right to left, one cut", sans, kArabic, {14}, true},
        {"left to right, at word starts", sans, latin, {7, 14, 17}, true},
        {"right to left, a cut between joined letters", sans, kArabic, {5, 9}, false},
        {"right to left, letters the face lacks", Font(u"Liberation Sans", 100), kArabic, {5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLxString run = MakeArabicOrNot(c.font, c.chars);
        run.Shape();
        const std::vector<WORD> glyphsBefore = run.glyphs;
        std::vector<std::unique_ptr<CLxString>> owned;
        std::vector<CLxString*> tails;
        for (size_t k = 0; k < c.cuts.size(); ++k) {
            // Each tail starts as a full copy of the shaped run, and there is one for each cut.
            // The unique_ptrs own the copies, while PartShaped gets plain pointers that stay valid
            // as the vector grows.
            owned.push_back(std::make_unique<CLxString>(run));
            tails.push_back(owned.back().get());
        }
        ASSERT_EQ(bool(run.PartShaped(c.cuts, tails)), c.parts);
        if (!c.parts) {
            // A refusal must leave the run's text and glyphs as they were, even when an earlier
            // cut in the list was acceptable, so a caller can go on using the unsplit run.
            EXPECT_EQ(run.GetString(), c.chars);
            EXPECT_EQ(run.glyphs, glyphsBefore);
            continue;
        }
        std::vector<CLxString*> parts{&run};
        parts.insert(parts.end(), tails.begin(), tails.end());
        for (size_t k = 0; k < parts.size(); ++k) {
            SCOPED_TRACE(k);
            // The run itself keeps the first part, and tail k holds the text from cut k up to the
            // next cut or the end. Cuts 5, 14 and 17 in the 21 units of kArabic give 0 to 5, 5 to
            // 14, 14 to 17 and 17 to 21, ends not included.
            const int begin = k == 0 ? 0 : c.cuts[k - 1];
            const int end = k < c.cuts.size() ? c.cuts[k] : int(c.chars.size());
            CLxString alone = MakeArabicOrNot(c.font, c.chars.mid(begin, end - begin));
            alone.Shape();
            const CLxString& part = *parts[k];
            ExpectShapedAlike(part, alone);
            EXPECT_EQ(part.analysis.fRTL, alone.analysis.fRTL);
        }
    }
}

TEST(CLxStringShape, MovedTailsHoldWhatTheyHoldShapedAloneUpToACutInsideACluster)
{
    const CLxFontInfo sans = Font(u"DejaVu Sans", 100);
    // A combining acute accent after the first "e": no cut falls between them.
    const QString chars = QString::fromUtf16(u"Sme\u0301the-Jones, 12 Avenue");
    const struct {
        const char* what;
        std::vector<int> cuts;
        size_t left;
    } cases[] = {
        {"at word starts", {8, 15, 18}, 0},
        {"the first cut inside a cluster", {3, 15, 18}, 1},
        {"a cut inside a cluster alone", {3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLxString run = MakeRun(sans, chars);
        run.Shape();
        std::vector<std::unique_ptr<CLxString>> owned;
        std::vector<CLxString*> tails;
        for (size_t k = 0; k < c.cuts.size(); ++k) {
            owned.push_back(std::make_unique<CLxString>(run));
            tails.push_back(owned.back().get());
        }
        // The result is the number of leading cuts that were not made. With cuts 3, 15 and 18, the
        // one at 3 would part "e" from its accent, so 15 and 18 are made, 1 is returned and the
        // run keeps the first 15 units.
        ASSERT_EQ(run.MoveShapedTails(c.cuts, tails), c.left);
        // Moving tails away shortens the run, and its extents are measured in this separate step
        // before they are compared. The tails are compared without such a call.
        run.MeasureShaped();
        // The run ends at the first cut that was made. If none was made, as with the single cut at
        // 3, it still holds the whole text.
        const int headEnd = c.left < c.cuts.size() ? c.cuts[c.left] : int(chars.size());
        CLxString head = MakeRun(sans, chars.left(headEnd));
        head.Shape();
        ExpectShapedAlike(run, head);
        // Tails before this index belong to cuts that were not made, so what they hold is not a
        // part of the text and must not be used as one.
        for (size_t k = c.left; k < c.cuts.size(); ++k) {
            SCOPED_TRACE(k);
            const int end = k + 1 < c.cuts.size() ? c.cuts[k + 1] : int(chars.size());
            CLxString alone = MakeRun(sans, chars.mid(c.cuts[k], end - c.cuts[k]));
            alone.Shape();
            ExpectShapedAlike(*tails[k], alone);
        }
    }
}

TEST(CLxStringShape, ARunPartedAndGivenItsCharactersBackIsShapedAsBefore)
{
    // The run keeps its shaping for its characters when it is parted: given them back, it
    // holds what it held before it was parted, not its first part's glyphs.
    const CLxFontInfo sans = Font(u"DejaVu Sans", 100);
    const struct {
        const char* what;
        QString chars;
        int cut;
    } cases[] = {
        {"right to left", kArabic, 14},
        {"left to right", QStringLiteral("Smythe-Jones, 12 Avenue"), 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLxString run = MakeArabicOrNot(sans, c.chars);
        run.Shape();
        const std::vector<WORD> glyphsBefore = run.glyphs;
        const std::vector<int> advancesBefore = run.advances;
        CLxString tail(run);
        // Right-to-left runs are parted with PartShaped and left-to-right ones with
        // MoveShapedTail, so both ways of splitting are followed by the same restoring steps.
        ASSERT_TRUE(run.analysis.fRTL ? bool(run.PartShaped({c.cut}, {&tail})) : bool(run.MoveShapedTail(c.cut, tail)));
        ASSERT_EQ(run.GetString(), c.chars.left(c.cut));
        // The run now has its first part's glyphs but the full text again. Shape has to bring back
        // the full set, checked against both a fresh run and the values saved before the split.
        run.SetString(c.chars);
        run.Shape();
        CLxString fresh = MakeArabicOrNot(sans, c.chars);
        fresh.Shape();
        ExpectShapedAlike(run, fresh);
        EXPECT_EQ(run.glyphs, glyphsBefore);
        EXPECT_EQ(run.advances, advancesBefore);
        // The metrics must be restored along with the glyphs; an array left at the first part's
        // length would no longer match them index for index.
        EXPECT_EQ(run.glyphMetrics.size(), run.glyphs.size());
    }
}

// The text has 50 different characters and the long run holds it twice, so glyph 73 must equal
// glyph 23 of the short run in number and metrics. The fixed-pitch font is included because its
// boxes are adjusted to the cells, and a repeated glyph must carry the adjusted box too.
TEST(CLxStringShape, ALongRunHoldsTheMetricsEachOfItsGlyphsHasInAShortRun)
{
    // Long runs ask the font once for each glyph they repeat: what they keep is that glyph's.
    const QString chars = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN");
    for (const CLxFontInfo& font :
         {Font(u"DejaVu Sans", 100), Font(u"DejaVu Sans Mono", 100, FIXED_PITCH | FF_MODERN)}) {
        CLxString shortRun = MakeRun(font, chars);
        shortRun.Shape();
        CLxString longRun = MakeRun(font, chars + chars);
        longRun.Shape();
        ASSERT_EQ(shortRun.glyphMetrics.size(), size_t(chars.size()));
        ASSERT_EQ(longRun.glyphMetrics.size(), 2 * size_t(chars.size()));
        for (size_t g = 0; g < longRun.glyphMetrics.size(); ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(longRun.glyphs[g], shortRun.glyphs[g % shortRun.glyphs.size()]);
            EXPECT_EQ(longRun.glyphMetrics[g], shortRun.glyphMetrics[g % shortRun.glyphMetrics.size()]);
        }
    }
}

// ShapeTogether handles neighbouring pieces in one go, and each must end up as if shaped by
// itself. It refuses when the joined text would behave differently: "Cafe" followed by a combining
// accent would form one cluster across the cut.
TEST(CLxStringShape, PiecesShapedTogetherHoldWhatEachShapedAloneHolds)
{
    CLxFontInfo gothic = Font(u"IPAGothic", 100);
    gothic.logFont.lfCharSet = SHIFTJIS_CHARSET;
    const QString latin = QStringLiteral("Smythe-Jones, 12 Avenue");
    const QString japanese = QString::fromUtf16(u"日本語のテキスト、\U00020BB7野家。ABC 12");
    const struct {
        const char* what;
        CLxFontInfo font;
        QString chars;
        std::vector<int> cuts;
        bool together;
    } cases[] = {
        {"single-byte, at word starts", Font(u"DejaVu Sans", 100), latin, {7, 14, 17}, true},
        {"single-byte, a piece a character", Font(u"Liberation Sans", 90), QStringLiteral("ABCDE"), {1, 2, 3, 4}, true},
        {"double-byte", gothic, japanese, {3, 8, 13}, true},
        {"a cut inside a cluster", Font(u"DejaVu Sans", 100), QString::fromUtf16(u"Cafe\u0301s"), {4}, false},
        {"letters the face lacks", Font(u"Liberation Sans", 100), japanese, {3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CLxString> pieces;
        pieces.reserve(c.cuts.size() + 1);
        for (size_t k = 0; k <= c.cuts.size(); ++k) {
            const int begin = k == 0 ? 0 : c.cuts[k - 1];
            const int end = k < c.cuts.size() ? c.cuts[k] : int(c.chars.size());
            pieces.push_back(MakeRun(c.font, c.chars.mid(begin, end - begin)));
        }
        std::vector<CLxString*> pointers(pieces.size());
        // Addresses are taken once the vector has its final number of pieces, since a reallocation
        // would leave them dangling.
        std::transform(pieces.begin(), pieces.end(), pointers.begin(), [](CLxString& piece) { return &piece; });
        // ShapesWith is a first test between neighbours and no promise of success: it also holds
        // for the pieces that ShapeTogether goes on to refuse.
        for (size_t k = 0; k + 1 < pointers.size(); ++k)
            ASSERT_TRUE(pointers[k]->ShapesWith(*pointers[k + 1]));
        ASSERT_EQ(bool(CLxString::ShapeTogether(pointers)), c.together);
        for (CLxString& piece : pieces) {
            SCOPED_TRACE(piece.GetString().toStdString());
            if (!c.together) {
                // After a refusal the pieces hold no glyphs, so a caller has to shape each of them
                // separately.
                EXPECT_TRUE(piece.glyphs.empty());
                continue;
            }
            CLxString alone = MakeRun(c.font, piece.GetString());
            alone.Shape();
            ExpectShapedAlike(piece, alone);
            EXPECT_EQ(piece.glyphMetrics.size(), alone.glyphMetrics.size());
            // Its shaping is kept as its own: shaping it again changes nothing, and it no
            // longer asks to be shaped with the next.
            piece.Shape();
            ExpectShapedAlike(piece, alone);
        }
        if (c.together) {
            EXPECT_FALSE(pieces[0].ShapesWith(pieces[1]));
        }
    }
}

TEST(CLxStringShape, ARunTakenFromTheThreadsCacheHoldsWhatShapingGives)
{
    // A value shaped twice on the thread is kept, and every run that holds it after takes the
    // kept glyphs: they must be what shaping the run gives, in every script and font kind.
    CLxFontInfo japanese = Font(u"IPAGothic", 90);
    japanese.logFont.lfCharSet = SHIFTJIS_CHARSET;
    const struct {
        const char* what;
        CLxFontInfo font;
        QString text;
    } cases[] = {
        {"Latin", Font(u"Liberation Sans", 90), QStringLiteral("Smythe-Jones 12")},
        {"Arabic, right to left", Font(u"DejaVu Sans", 90), kArabic},
        {"Japanese, double-byte font", japanese, QString::fromUtf16(u"\u5C71\u7530\u592A\u90CE")},
        {"Thai, from a linked face", Font(u"Liberation Sans", 90), kThai},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an empty cache fixes what each of the three shapings does: the first marks
        // the text, the second has it kept, and the third can take the kept result. The middle run
        // serves just to get the text stored.
        LxShapeCache::ForThread().Clear();
        CLxString shaped = MakeArabicOrNot(c.font, c.text);
        shaped.Shape();
        CLxString kept = MakeArabicOrNot(c.font, c.text);
        kept.Shape();
        CLxString fromCache = MakeArabicOrNot(c.font, c.text);
        fromCache.Shape();
        ExpectShapedAlike(fromCache, shaped);
        EXPECT_EQ(fromCache.glyphMetrics.size(), shaped.glyphMetrics.size());
        // A kept entry must also restore what shaping writes outside the glyph arrays. The script
        // and fNoGlyphIndex belong here because Shape may change them, and a run filled from the
        // cache must report the same values.
        EXPECT_EQ(fromCache.visAttrs.size(), shaped.visAttrs.size());
        EXPECT_EQ(fromCache.analysis.eScript, shaped.analysis.eScript);
        EXPECT_EQ(fromCache.analysis.fNoGlyphIndex, shaped.analysis.fNoGlyphIndex);
        EXPECT_EQ(fromCache.height, shaped.height);
        EXPECT_EQ(fromCache.naturalCharWidth, shaped.naturalCharWidth);
    }
}

TEST(CLxStringShape, TheThreadsCacheKeepsATextOnItsSecondShapingForItsFontOnly)
{
    const CLxFontInfo small = Font(u"Liberation Sans", 90);
    const QString text = QStringLiteral("Town 17");
    LxShapeCache& cache = LxShapeCache::ForThread();
    cache.Clear();
    // Looks the text up without calling Shape, so asking does not count as another shaping. The
    // lookup uses the measuring font and the run's analysis along with the text, which is why the
    // same text at another size or in another face is not found.
    const auto keptFor = [&](const CLxFontInfo& font) {
        const CLxString run = MakeRun(font, text);
        const LOGFONTW lf = run.MeasureLogFont();
        return cache.Find(LxShapeCache::KeyOf(text, lf, run.analysis), text, lf, run.analysis) != nullptr;
    };

    // The run is a temporary that is gone at the end of the statement, so anything found later is
    // held by the cache itself.
    MakeRun(small, text).Shape();
    EXPECT_FALSE(keptFor(small)) << "a text seen once is only marked";
    MakeRun(small, text).Shape();
    EXPECT_TRUE(keptFor(small));
    EXPECT_FALSE(keptFor(Font(u"Liberation Sans", 150)));
    EXPECT_FALSE(keptFor(Font(u"Liberation Serif", 90)));

    // Realised fonts dropped: what was shaped with them goes too.
    LxFontCache::Clear();
    // Clearing the font cache is enough to empty the shape cache of this text; cache.Clear is not
    // called again here.
    EXPECT_FALSE(keptFor(small));

    // One character over the limit gives key 0, which stands for a text that is not to be kept.
    const QString tooLong(LxShapeCache::kLongestText + 1, QLatin1Char('x'));
    EXPECT_EQ(LxShapeCache::KeyOf(tooLong, small.logFont, SCRIPT_ANALYSIS()), 0u);
}
