/*
 * Drives the LxScript text layer from end to end: strings are split into items by script and bidi
 * level, items are shaped into glyphs, clusters and advances, and the results are placed, measured
 * and drawn. The checks compare against fixed numbers, against ICU, or against a second route
 * through the same layer that has to agree. Most tests go through Itemize, ShapeItem and
 * ShapeLine, while argument checks and buffer limits call the LxScript functions directly. The
 * fixed advances belong to the named faces at the given size, so DejaVu Sans, DejaVu Serif,
 * IPAGothic and Garuda must be installed.
 */
#include "TextLayerHelpers.h"

#include "platform/text/LxShortCopy.h"
#include "platform/text/LxTextDraw.h"
#include "platform/text/LxUserLocaleHold.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <thread>

namespace {

// Builds an item's analysis by hand, so that a test can shape text as a chosen script and
// direction without itemizing it first. The direction fields have to agree: right to left sets
// both flags and the odd level 1, left to right clears them and uses level 0.
SCRIPT_ANALYSIS analysis(int script, bool rtl = false)
{
    SCRIPT_ANALYSIS sa;
    sa.eScript = WORD(script);
    sa.fRTL = rtl;
    sa.fLayoutRTL = rtl;
    sa.s.uBidiLevel = rtl ? 1 : 0;
    return sa;
}

// Widens the entries to int, because vectors compare only with vectors of the same element type
// and the expected values are written as lists of int.
std::vector<int> clustersOf(const ShapedText& s) { return {s.clusters.begin(), s.clusters.end()}; }

}  // namespace

TEST(LxScriptShape, GoldenRunsOfEachScript)
{
    // The vectors have two different lengths: clusters holds one entry per UTF-16 unit, advances
    // and diacritics one per glyph. The Arabic text shows the difference, with ten units but nine
    // glyphs, as lam and alef share glyph 7.
    struct Case {
        const char* name;
        const char* face;
        BYTE charset;
        QString text;
        int baseLevel;
        std::vector<int> clusters;
        std::vector<int> advances;
        std::vector<int> diacritics;
    };
    // Two rows traced. Hebrew: the first three characters are one cluster on glyphs 4 to 6, and
    // since the base letter is the highest of them all three entries are 6. Thai: the first two
    // characters become glyphs 0 to 2 and both point at 0, the next two become glyphs 3 and 4 and
    // point at 3, and the last is glyph 5.
    const Case cases[] = {
        // No kerning of "AV" and no "fi" ligature in a simple script.
        {"latin", "DejaVu Sans", ANSI_CHARSET, QStringLiteral("AVA fi"), 0, {0, 1, 2, 3, 4, 5}, {164, 164, 164, 76, 85, 67}, {0, 0, 0, 0, 0, 0}},
        // Right to left: glyphs in visual order, each character's entry is its cluster's
        // highest glyph; the points hang on their letters.
        {"hebrew", "DejaVu Sans", HEBREW_CHARSET, QStringLiteral("שָׁלוֹם"), 1, {6, 6, 6, 3, 2, 2, 0}, {159, 0, 65, 136, 0, 0, 170}, {0, 1, 0, 0, 1, 1, 0}},
        // Joining forms and the lam-alef ligature (one cluster of two characters).
        {"arabic", "DejaVu Sans", ARABIC_CHARSET, QStringLiteral("سلام عليكم"), 1, {8, 7, 7, 6, 5, 4, 3, 2, 1, 0},
         {160, 133, 72, 79, 143, 76, 149, 143, 201}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Kanji and kana at the full width of the em.
        {"japanese", "IPAGothic", SHIFTJIS_CHARSET, QStringLiteral("日本語のテスト"), 0, {0, 1, 2, 3, 4, 5, 6},
         {240, 240, 240, 240, 240, 240, 240}, {0, 0, 0, 0, 0, 0, 0}},
        // SARA AM splits into NIKHAHIT and SARA AA inside the consonant's cluster.
        {"thai", "Garuda", THAI_CHARSET, QStringLiteral("กำลัง"), 0, {0, 0, 3, 3, 5}, {150, 0, 105, 142, 0, 119}, {0, 1, 0, 0, 1, 0}},
        // A surrogate pair is one cluster of two code units (drawn with the missing glyph).
        {"surrogates", "DejaVu Sans", ANSI_CHARSET, QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), 0, {0, 1, 1, 2}, {147, 250, 152}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LxFont font(MakeLogFont(QString::fromUtf8(c.face), 240, c.charset));
        ASSERT_TRUE(font.IsValid());
        const std::vector<ShapedText> runs = ShapeLine(font, c.text, c.baseLevel);
        // Each text has to stay in one item, spaces and marks included; the assertion also guards
        // the access to runs[0] that follows.
        ASSERT_EQ(runs.size(), 1u);
        const ShapedText& r = runs[0];
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.glyphs.size(), c.advances.size());
        EXPECT_EQ(clustersOf(r), c.clusters);
        EXPECT_EQ(r.advances, c.advances);
        EXPECT_EQ(r.Diacritics(), c.diacritics);
        // Every cluster's entry points at a glyph marked as its cluster start.
        for (WORD entry : r.clusters) {
            // An assertion rather than an expectation, because the entry is used as an index into
            // attrs on the next line.
            ASSERT_LT(entry, r.attrs.size());
            EXPECT_TRUE(r.attrs[entry].fClusterStart);
        }
        // Even the glyphs marked as diacritics come out without a shift here: in these faces and
        // texts a mark differs from a letter by its zero advance, not by its offset.
        for (const GOFFSET& o : r.offsets)
            EXPECT_EQ(o, GOFFSET());
    }
}

TEST(LxScriptItemize, MixedDirectionLineGivesRunsOfOneLevelAndScriptInVisualOrder)
{
    // Positions count UTF-16 units: "abc " fills 0 to 3, the Hebrew word and its space 4 to 8, the
    // digits 9 to 11, the next space 12, and the Arabic word 13 to 16.
    const QString text = QStringLiteral("abc שלום 123 سلام");
    const std::vector<SCRIPT_ITEM> items = Itemize(text, 0);
    struct Expected {
        int pos, level, script;
    };
    // Digits inside right-to-left text rise to level 2, which cuts them out of the Hebrew although
    // they keep its script. The space at 12 falls back to level 1 and still counts as Hebrew, so
    // it cannot join the Arabic item beside it even though both are at level 1.
    const Expected expected[] = {
        {0, 0, USCRIPT_LATIN}, {4, 1, USCRIPT_HEBREW}, {9, 2, USCRIPT_HEBREW}, {12, 1, USCRIPT_HEBREW}, {13, 1, USCRIPT_ARABIC}};
    // The list ends with one extra item whose position is the text length, so the end of item i
    // can be read from item i + 1 without a special case for the last one.
    ASSERT_EQ(items.size(), std::size(expected) + 1);
    std::vector<BYTE> levels;
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(items[i].iCharPos, expected[i].pos) << i;
        EXPECT_EQ(items[i].a.s.uBidiLevel, expected[i].level) << i;
        EXPECT_EQ(items[i].a.eScript, expected[i].script) << i;
        // Odd levels run right to left, so the lowest bit of the level is the direction flag.
        EXPECT_EQ(items[i].a.fRTL, expected[i].level & 1) << i;
        levels.push_back(BYTE(items[i].a.s.uBidiLevel));
    }
    EXPECT_EQ(items.back().iCharPos, text.size());
    // Levels are {0, 1, 2, 1, 1}. Reversing the stretches at level 2 or above moves nothing, as
    // item 2 stands alone; reversing those at level 1 or above turns items 1 to 4 around, giving
    // 0, 4, 3, 2, 1. That order is its own inverse, so both maps hold the same numbers.
    int visualToLogical[5], logicalToVisual[5];
    ASSERT_EQ(LxScriptLayout(5, levels.data(), visualToLogical, logicalToVisual), S_OK);
    EXPECT_EQ(std::vector<int>(visualToLogical, visualToLogical + 5), (std::vector<int>{0, 4, 3, 2, 1}));
    EXPECT_EQ(std::vector<int>(logicalToVisual, logicalToVisual + 5), (std::vector<int>{0, 4, 3, 2, 1}));

    const LxFont font(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    const std::vector<ShapedText> runs = ShapeLine(font, text, 0);
    // The runs come in logical order, not in the order on the line: runs[4] is the Arabic word,
    // which the layout above puts in second place from the left. Cluster entries count from the
    // start of their own run.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(clustersOf(runs[1]), (std::vector<int>{4, 3, 2, 1, 0}));  // "שלום " right to left
    EXPECT_EQ(clustersOf(runs[2]), (std::vector<int>{0, 1, 2}));        // the digits left to right
    EXPECT_EQ(clustersOf(runs[4]), (std::vector<int>{2, 1, 1, 0}));     // "سلام" with lam-alef
    EXPECT_EQ(runs[2].advances, (std::vector<int>{153, 153, 153}));

    // In a right-to-left document Latin text keeps its order and comes left of Hebrew.
    const std::vector<SCRIPT_ITEM> rtl = Itemize(QStringLiteral("שלום abc"), 1);
    // Two items and the closing one. The space goes with the Hebrew, and "abc" is raised to level
    // 2 because the paragraph itself is at level 1.
    ASSERT_EQ(rtl.size(), 3u);
    EXPECT_TRUE(rtl[0].a.fRTL);
    EXPECT_FALSE(rtl[1].a.fRTL);
    EXPECT_EQ(rtl[1].a.s.uBidiLevel, 2);
    // Level 2 is reversed alone, then both items together, so the item at the left edge is 1, the
    // Latin one. The second map is not wanted here and is passed as null.
    const BYTE rtlLevels[2] = {1, 2};
    int order[2];
    LxScriptLayout(2, rtlLevels, order, nullptr);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 0);
}

// The levels of the items agree with ICU's bidi levels for every text of up to four characters
// drawn from strong letters of each direction, the neutrals of each kind and characters that
// other rules act on (numbers, marks, brackets, separators), in either paragraph direction;
// and each character's item has the script of the last letter up to it (before the first
// letter, that letter's).
TEST(LxScriptItemize, LevelsAgreeWithTheBidiAlgorithmForShortMixedTexts)
{
    // A second, simpler statement of the script rule to compare with. A character without a script
    // of its own takes the script of the last letter, and the first letter found fills in what
    // came before it: a full stop, a Latin letter and a space give Latin three times. Text without
    // letters stays SCRIPT_UNDEFINED. It looks at single UTF-16 units, which is enough because the
    // alphabet below has no surrogates.
    const auto scriptsOf = [](const QString& text) {
        std::vector<int> scripts;
        int current = SCRIPT_UNDEFINED;
        for (const QChar c : text) {
            UErrorCode err = U_ZERO_ERROR;
            const UScriptCode s = uscript_getScript(c.unicode(), &err);
            if (s != USCRIPT_COMMON && s != USCRIPT_INHERITED && s != USCRIPT_UNKNOWN) {
                // At this point the list holds the characters before the first letter and not yet
                // the letter itself, which is appended after the branch.
                if (current == SCRIPT_UNDEFINED)
                    std::fill(scripts.begin(), scripts.end(), int(s));
                current = s;
            }
            scripts.push_back(current);
        }
        return scripts;
    };
    const char16_t alphabet[] = {u'a', u'\u00E9', u'\u05D0', u'\u0628', u' ', u'\u3000', u'.',  u'+',     u'%',
                                 u'!', u'\u00BF', u'1',      u'\u0661', u'(', u'\u064E', u'\t', u'\u200F'};
    // Seventeen characters give 17 + 289 + 4913 + 83521 = 88740 texts for each paragraph
    // direction, so one more letter or one more length makes the test noticeably slower.
    const int n = int(std::size(alphabet));
    UBiDi* bidi = ubidi_open();
    for (int baseLevel : {0, 1}) {
        for (int length = 1; length <= 4; ++length) {
            int count = 1;
            for (int k = 0; k < length; ++k)
                count *= n;
            // The number is read as digits in base n, lowest digit first, so counting up visits
            // each text of this length once. With length 2, code 19 is 2 + 1 * 17 and gives
            // alphabet[2] followed by alphabet[1].
            for (int code = 0; code < count; ++code) {
                QString text;
                for (int k = 0, rest = code; k < length; ++k, rest /= n)
                    text += QChar(alphabet[rest % n]);
                UErrorCode err = U_ZERO_ERROR;
                // ICU keeps a pointer to the text instead of a copy, so the string must stay alive
                // and unchanged while the levels are read. The levels belong to the bidi object
                // and hold until its next use.
                ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.utf16()), length, UBiDiLevel(baseLevel),
                              nullptr, &err);
                const UBiDiLevel* expected = ubidi_getLevels(bidi, &err);
                // One check covers both calls, because ICU functions return at once when the error
                // code passed in already reports a failure.
                ASSERT_TRUE(U_SUCCESS(err));
                const std::vector<SCRIPT_ITEM> items = Itemize(text, baseLevel);
                ASSERT_GE(items.size(), 2u);
                const std::vector<int> scripts = scriptsOf(text);
                // Compares character by character: an item that spans characters of different
                // levels or scripts fails, while a split between characters that agree in both
                // would go unnoticed. Exact item borders are checked in the tests with fixed
                // positions.
                for (size_t i = 0; i + 1 < items.size(); ++i) {
                    for (int c = items[i].iCharPos; c < items[i + 1].iCharPos; ++c) {
                        ASSERT_EQ(items[i].a.s.uBidiLevel, expected[c])
                            << "base " << baseLevel << " at " << c << " of " << qPrintable(text);
                        ASSERT_EQ(items[i].a.eScript, scripts[size_t(c)])
                            << "base " << baseLevel << " at " << c << " of " << qPrintable(text);
                    }
                }
            }
        }
    }
    ubidi_close(bidi);
}

TEST(LxScriptItemize, CommonAndInheritedCharactersJoinTheirNeighbours)
{
    struct Case {
        QString text;
        std::vector<int> positions;
        std::vector<int> scripts;
    };
    // Kana stays in the item of the kanji before it, so the first text has two items and not four.
    // A mark belongs to what precedes it: in the sixth text the accent at 4 stays Latin although a
    // kanji follows. In the last text the surrogate pair at 3 and 4 and its accent at 5 make one
    // Han item, and Latin starts again at 6.
    const Case cases[] = {
        {QStringLiteral("(abc) 日本かなカナ"), {0, 6}, {USCRIPT_LATIN, USCRIPT_HAN}},
        {QStringLiteral("123 abc"), {0}, {USCRIPT_LATIN}},
        {QStringLiteral("e\u0301t\u0301"), {0}, {USCRIPT_LATIN}},
        {QStringLiteral("abc αβγ"), {0, 4}, {USCRIPT_LATIN, USCRIPT_GREEK}},
        {QStringLiteral("!?"), {0}, {SCRIPT_UNDEFINED}},
        {QStringLiteral("\u0301ab \u0301\u65E5"), {0, 5}, {USCRIPT_LATIN, USCRIPT_HAN}},
        {QStringLiteral("ab \U00020B9F\u0301c"), {0, 3, 6}, {USCRIPT_LATIN, USCRIPT_HAN, USCRIPT_LATIN}},
    };
    for (const Case& c : cases) {
        const std::vector<SCRIPT_ITEM> items = Itemize(c.text, 0);
        ASSERT_EQ(items.size(), c.positions.size() + 1) << qPrintable(c.text);
        for (size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_EQ(items[i].iCharPos, c.positions[i]) << qPrintable(c.text);
            EXPECT_EQ(items[i].a.eScript, c.scripts[i]) << qPrintable(c.text);
        }
    }
}

TEST(LxScriptItemize, RejectsBadArgumentsAndTooFewItems)
{
    SCRIPT_ITEM items[3];
    // Starts at a value the call cannot leave behind by accident, so the zero expected after the
    // rejected call shows that the count is written on failure too.
    int count = -1;
    const WCHAR text[] = u"ab אב";
    EXPECT_EQ(LxScriptItemize(text, 0, 3, nullptr, nullptr, items, &count), E_INVALIDARG);
    EXPECT_EQ(count, 0);
    // Room for one item is a bad argument rather than a shortage, as even the shortest text needs
    // an item and the closing one. This text has two items, so room for 2 runs out and room for 3
    // is enough, while the reported count of 2 leaves out the closing item.
    EXPECT_EQ(LxScriptItemize(text, 5, 1, nullptr, nullptr, items, &count), E_INVALIDARG);
    EXPECT_EQ(LxScriptItemize(text, 5, 2, nullptr, nullptr, items, &count), E_OUTOFMEMORY);
    EXPECT_EQ(LxScriptItemize(text, 5, 3, nullptr, nullptr, items, &count), S_OK);
    EXPECT_EQ(count, 2);
    // Latin and Greek are both left to right, so here the split comes from the script alone. The
    // closing item needs its place on this path as well.
    const WCHAR ltr[] = u"ab \u03B1\u03B2";
    EXPECT_EQ(LxScriptItemize(ltr, 5, 2, nullptr, nullptr, items, &count), E_OUTOFMEMORY);
    EXPECT_EQ(LxScriptItemize(ltr, 5, 3, nullptr, nullptr, items, &count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(LxScriptLayout(0, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST(LxDigitSubstitution, TheUserLocaleDecidesNoneContextOrNative)
{
    struct Case {
        const char* locale;
        DWORD mode;
        char16_t zero;
    };
    // The mode says when digits are replaced, the zero says with what: a native digit is the
    // national zero plus the digit's value. The two Arabic-script locales share the context mode
    // but have different digit sets.
    const Case cases[] = {
        {"en_US", SCRIPT_DIGITSUBSTITUTE_NONE, u'0'},
        {"ar_EG", SCRIPT_DIGITSUBSTITUTE_CONTEXT, u'\u0660'},
        {"fa_IR", SCRIPT_DIGITSUBSTITUTE_CONTEXT, u'\u06F0'},
        {"mr_IN", SCRIPT_DIGITSUBSTITUTE_NATIONAL, u'\u0966'},
    };
    for (const Case& c : cases) {
        SCRIPT_DIGITSUBSTITUTE sds;
        ASSERT_EQ(LxScriptRecordDigitSubstitution(QString::fromLatin1(c.locale), &sds), S_OK);
        EXPECT_EQ(sds.DigitSubstitute, c.mode) << c.locale;
        EXPECT_EQ(sds.NationalZero, c.zero) << c.locale;
    }
    // A default-constructed QLocale is a copy of the current default. The default is shared by the
    // whole process, so it is put back at the end; the checks in between are expectations, which
    // do not leave the test early and skip that step.
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    EXPECT_EQ(LxUserLocaleName(), QStringLiteral("ar_EG"));
    {
        // A hold keeps the name it found, an inner hold the outer one's; after it the default is asked again.
        const LxUserLocaleHold outer;
        QLocale::setDefault(QLocale(QStringLiteral("fa_IR")));
        const LxUserLocaleHold inner;
        EXPECT_EQ(LxUserLocaleName(), QStringLiteral("ar_EG"));
    }
    // The holds freeze the name that is read, not Qt's default itself, so the change made while
    // they were alive shows once both are gone.
    EXPECT_EQ(LxUserLocaleName(), QStringLiteral("fa_IR"));
    QLocale::setDefault(saved);
}

TEST(LxDigitSubstitution, ContextDigitsFollowThePrecedingLettersOneForOne)
{
    SCRIPT_DIGITSUBSTITUTE sds;
    LxScriptRecordDigitSubstitution(QStringLiteral("ar_EG"), &sds);
    SCRIPT_CONTROL control;
    SCRIPT_STATE state;
    // Turns the locale's setting into the control and state that itemizing takes. Both are passed
    // to the calls below, as the mode takes effect while the text is split, not while it is
    // shaped.
    ASSERT_EQ(LxScriptApplyDigitSubstitution(&sds, &control, &state), S_OK);
    ASSERT_TRUE(state.fDigitSubstitute);

    const QString text = QStringLiteral("abc 123 سلام 456");
    const std::vector<SCRIPT_ITEM> items = Itemize(text, 0, &control, state);
    // A digitZero other than zero marks an item whose digits are to be replaced. The loop stops
    // before the closing item, which covers no text.
    std::vector<std::pair<int, char16_t>> digits;
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i].a.digitZero)
            digits.emplace_back(items[i].iCharPos, items[i].a.digitZero);
    ASSERT_EQ(digits.size(), 1u) << "only the digits after Arabic letters";
    // "abc " ends at 4, "123 " at 8 and the Arabic word with its space at 13, where "456" begins.
    // The digits at 4 follow Latin letters and stay as they are.
    EXPECT_EQ(digits[0].first, 13);
    EXPECT_EQ(digits[0].second, u'\u0660');

    const LxFont font(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    const std::vector<ShapedText> runs = ShapeLine(font, text, 0, &control, state);
    const ShapedText& substituted = runs.back();
    // The same digits typed natively: with the zero at U+0660, '4' becomes U+0664. They are
    // analysed left to right because digits keep that direction inside Arabic text too.
    const ShapedText native = ShapeItem(font, QStringLiteral("٤٥٦"), analysis(USCRIPT_ARABIC));
    EXPECT_EQ(substituted.glyphs, native.glyphs);
    EXPECT_EQ(clustersOf(substituted), (std::vector<int>{0, 1, 2}));

    // Digits before any letter take the native form only with the Arabic number context.
    EXPECT_EQ(Itemize(QStringLiteral("12 abc"), 0, &control, state)[0].a.digitZero, 0);
    // Stands in for an Arabic letter before the start of the text, so that leading digits have a
    // context to follow.
    state.fArabicNumContext = 1;
    EXPECT_EQ(Itemize(QStringLiteral("12 abc"), 0, &control, state)[0].a.digitZero, u'\u0660');

    // National digits replace every digit; "none" replaces none.
    SCRIPT_DIGITSUBSTITUTE national{SCRIPT_DIGITSUBSTITUTE_NATIONAL, u'\u0660'};
    LxScriptApplyDigitSubstitution(&national, &control, &state);
    // Replaced digits need an item of their own, since the replacement is recorded per item.
    // Without it "abc 12" would be a single Latin item at level 0.
    EXPECT_EQ(Itemize(QStringLiteral("abc 12"), 0, &control, state)[1].a.digitZero, u'\u0660');
    SCRIPT_DIGITSUBSTITUTE none;
    LxScriptApplyDigitSubstitution(&none, &control, &state);
    // The digits are still a separate item, two and the closing one making three, but now because
    // of their bidi level. That item must not ask for replacement.
    EXPECT_EQ(Itemize(QStringLiteral("سلام 12"), 0, &control, state).size(), 3u);
    EXPECT_EQ(Itemize(QStringLiteral("سلام 12"), 0, &control, state)[1].a.digitZero, 0);
}

TEST(LxScriptShape, AComplexScriptMissingFromTheFaceIsReportedAndShapesWithoutScript)
{
    struct Case {
        const char* face;
        QString text;
        int script;
        bool rtl;
    };
    const Case cases[] = {
        {"IPAGothic", QStringLiteral("سلام"), USCRIPT_ARABIC, true},
        {"Garuda", QStringLiteral("שלום"), USCRIPT_HEBREW, true},
        {"IPAGothic", QStringLiteral("ภาษาไทย"), USCRIPT_THAI, false},
    };
    for (const Case& c : cases) {
        // The face on its own, as a change of face asks.
        const LxFont font(MakeLogFont(QString::fromUtf8(c.face), 240));
        const ShapedText missing = ShapeItem(font, c.text, analysis(c.script, c.rtl), LxFaceLinking::Off);
        EXPECT_EQ(missing.hr, USP_E_SCRIPT_NOT_IN_FONT) << c.face;
        // The same text and direction without a script, which is what a caller can fall back on
        // after the error: it succeeds and gives the face's default glyph for each letter.
        const ShapedText plain = ShapeItem(font, c.text, analysis(SCRIPT_UNDEFINED, c.rtl), LxFaceLinking::Off);
        ASSERT_EQ(plain.hr, S_OK) << c.face;
        SCRIPT_FONTPROPERTIES fp;
        ASSERT_EQ(LxScriptGetFontProperties(font, &fp), S_OK);
        for (WORD g : plain.glyphs)
            EXPECT_EQ(g, fp.wgDefault) << "the text shows the missing glyph";
    }
    // Only complex scripts are reported; neutral characters have nothing to miss.
    const LxFont dejavu(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    EXPECT_EQ(ShapeItem(dejavu, QStringLiteral("日本"), analysis(USCRIPT_HAN)).hr, S_OK);
    const LxFont ipa(MakeLogFont(QStringLiteral("IPAGothic"), 240));
    EXPECT_EQ(ShapeItem(ipa, QStringLiteral(" 12 "), analysis(USCRIPT_ARABIC, true)).hr, S_OK);

    EXPECT_TRUE(LxScriptGetProperties(USCRIPT_ARABIC).fComplex);
    EXPECT_TRUE(LxScriptGetProperties(USCRIPT_THAI).fComplex);
    EXPECT_FALSE(LxScriptGetProperties(USCRIPT_LATIN).fComplex);
    EXPECT_FALSE(LxScriptGetProperties(USCRIPT_HAN).fComplex);
    EXPECT_FALSE(LxScriptGetProperties(SCRIPT_UNDEFINED).fComplex);
    EXPECT_FALSE(LxScriptGetProperties(1023).fComplex);
}

TEST(LxScriptShape, CharactersTheFaceLacksTakeTheGlyphsOfTheFaceThatHasThem)
{
    // DejaVu Serif has neither kana nor Arabic nor Thai: the installed faces that have them
    // shape those clusters at the run's size, as glyphs the run's font answers for; the Latin
    // around them stays the face's own.
    struct Case {
        const char* name;
        QString text;
        int script;
        bool rtl;
        QStringList faces;  // drawing each glyph
        QString linked;     // the linked stretch, shaped in its own face for comparison
    };
    const QString serifFace = QStringLiteral("DejaVu Serif");
    const Case cases[] = {
        {"japanese",
         QStringLiteral("A山田B"),
         USCRIPT_HAN,
         false,
         {serifFace, "IPAGothic", "IPAGothic", serifFace},
         QStringLiteral("山田")},
        {"arabic",
         QStringLiteral("سلام"),
         USCRIPT_ARABIC,
         true,
         {"DejaVu Sans", "DejaVu Sans", "DejaVu Sans"},
         QStringLiteral("سلام")},
        {"thai",
         QStringLiteral("กำลัง"),
         USCRIPT_THAI,
         false,
         {"Garuda", "Garuda", "Garuda", "Garuda", "Garuda", "Garuda"},
         QStringLiteral("กำลัง")},
    };
    const LxFont serif(MakeLogFont(serifFace, 240, ANSI_CHARSET));
    ASSERT_TRUE(serif.IsValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With linking left at its default the item succeeds in a face that lacks the letters,
        // where the same request with linking off could be refused for a complex script.
        const ShapedText linked = ShapeItem(serif, c.text, analysis(c.script, c.rtl));
        ASSERT_EQ(linked.hr, S_OK);
        QStringList faces;
        int linkedWidth = 0;
        for (size_t i = 0; i < linked.glyphs.size(); ++i) {
            // A glyph number taken from another face still has to be understood by the run's own
            // font, which names the face behind it and returns its outline. Callers can therefore
            // go on drawing the whole run with one font.
            faces.append(serif.DrawingFaceOf(linked.glyphs[i]));
            GLYPHMETRICS gm{};
            EXPECT_GT(serif.GetGlyphOutline(linked.glyphs[i], GGO_METRICS | GGO_GLYPH_INDEX, &gm), 0) << i;
            if (faces.back() != serifFace)
                linkedWidth += linked.advances[i];
        }
        EXPECT_EQ(faces, c.faces);
        // As wide as in the face that has them, at the same size.
        const LxFont own(MakeLogFont(c.faces[1], 240, ANSI_CHARSET));
        EXPECT_EQ(linkedWidth, ShapeItem(own, c.linked, analysis(c.script, c.rtl)).Width());
        // Asked about the face itself, the letters are missing.
        const ShapedText alone = ShapeItem(serif, c.text, analysis(SCRIPT_UNDEFINED, c.rtl), LxFaceLinking::Off);
        // Shaped without a script, because a complex script would be answered with an error
        // instead of glyphs. The count is just above zero, not the full length, since the Latin
        // letters around the kanji keep their own glyphs.
        EXPECT_GT(std::count(alone.glyphs.begin(), alone.glyphs.end(), WORD(0)), 0);
    }
}

TEST(LxScriptShape, ACharacterNoFaceHasShowsTheMissingGlyphBox)
{
    // A private-use character: no installed face covers it, so the face's glyph 0 stands for
    // it, and that glyph has an outline (the box), with its advance.
    const LxFont serif(MakeLogFont(QStringLiteral("DejaVu Serif"), 240, ANSI_CHARSET));
    // The "x" behind it shows that one unknown character neither swallows its neighbour nor fails
    // the item: two characters give two glyphs.
    const QString text = QString(QChar(0xE000)) + QStringLiteral("x");
    const ShapedText s = ShapeItem(serif, text, analysis(USCRIPT_LATIN));
    ASSERT_EQ(s.hr, S_OK);
    ASSERT_EQ(s.glyphs.size(), 2u);
    EXPECT_EQ(s.glyphs[0], 0);
    EXPECT_GT(s.advances[0], 0);
    LxGlyphRun run;
    // The run points into the shaped vectors and does not own them, so they must outlive it. A
    // count of 1 leaves the "x" out, so the path measured is the box alone.
    run.glyphs = s.glyphs.data();
    run.advances = s.advances.data();
    run.count = 1;
    const QRectF box = LxTextDraw::RunPath(serif, run, QPointF(0, 200), 0).boundingRect();
    // Loose lower limits, enough to tell a real box from an empty or tiny path. Only the size is
    // compared, so the position given to RunPath does not matter.
    EXPECT_GT(box.width(), 60);
    EXPECT_GT(box.height(), 100);
    // Without glyph indices the characters are the glyphs: a NUL draws nothing.
    const WORD nul = 0;
    run.glyphs = &nul;
    run.glyphIndices = false;
    EXPECT_TRUE(LxTextDraw::RunPath(serif, run, QPointF(0, 200), 0).isEmpty());
}

TEST(LxScriptShape, FontPropertiesNameTheBlankDefaultAndKashidaGlyphs)
{
    SCRIPT_FONTPROPERTIES fp;
    ASSERT_EQ(LxScriptGetFontProperties(LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240)), &fp), S_OK);
    EXPECT_EQ(fp.wgBlank, 3);
    EXPECT_EQ(fp.wgDefault, 0);
    // 0xFFFF is the value for a face without a kashida glyph. DejaVu Sans has Arabic and must name
    // one with a width; IPAGothic has none and must report the marker.
    EXPECT_NE(fp.wgKashida, 0xFFFF);
    EXPECT_GT(fp.iKashidaWidth, 0);
    ASSERT_EQ(LxScriptGetFontProperties(LxFont(MakeLogFont(QStringLiteral("IPAGothic"), 240)), &fp), S_OK);
    EXPECT_EQ(fp.wgKashida, 0xFFFF);
    // A default-constructed font is not valid, and asking for its properties is refused instead of
    // answered with defaults.
    EXPECT_EQ(LxScriptGetFontProperties(LxFont(), &fp), E_INVALIDARG);
}

TEST(LxScriptShape, ControlCharactersAreBlankWithoutAdvance)
{
    const LxFont font(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    SCRIPT_FONTPROPERTIES fp;
    LxScriptGetFontProperties(font, &fp);
    const ShapedText s = ShapeItem(font, QStringLiteral("ab\r"), analysis(USCRIPT_LATIN));
    ASSERT_EQ(s.glyphs.size(), 3u);
    // The control character keeps a glyph and a cluster entry, so characters and glyphs still
    // match one for one; it just takes no room on the line.
    EXPECT_EQ(s.glyphs[2], fp.wgBlank);
    EXPECT_EQ(s.advances[2], 0);
    EXPECT_TRUE(s.attrs[2].fZeroWidth);
    EXPECT_EQ(clustersOf(s), (std::vector<int>{0, 1, 2}));

    const LxFont ipa(MakeLogFont(QStringLiteral("IPAGothic"), 240, SHIFTJIS_CHARSET));
    SCRIPT_ANALYSIS sa = analysis(USCRIPT_HAN);
    // The rule has to hold too when characters stand in for glyph indices: the glyph is then the
    // carriage return itself, not the blank glyph, and must still measure 0 beside the 240 of the
    // kanji.
    sa.fNoGlyphIndex = 1;
    const ShapedText c = ShapeItem(ipa, QStringLiteral("日\r"), sa);
    EXPECT_EQ(c.advances, (std::vector<int>{240, 0}));
    GLYPHMETRICS gm;
    EXPECT_EQ(ipa.GetGlyphOutline(u'\r', GGO_METRICS, &gm), 0) << "nothing to draw";
}

TEST(LxScriptShape, WithoutGlyphIndicesTheCharactersAreTheGlyphs)
{
    const LxFont font(MakeLogFont(QStringLiteral("IPAGothic"), 240, SHIFTJIS_CHARSET));
    SCRIPT_ANALYSIS sa = analysis(USCRIPT_HAN);
    sa.fNoGlyphIndex = 1;
    const ShapedText s = ShapeItem(font, QStringLiteral("日本A"), sa);
    ASSERT_EQ(s.hr, S_OK);
    EXPECT_EQ(s.glyphs, (std::vector<WORD>{u'日', u'本', u'A'}));
    EXPECT_EQ(clustersOf(s), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.advances, (std::vector<int>{240, 240, 120}));
    // Placement without the shaping's cache gives the same advances.
    std::vector<int> advances(3);
    // With a null cache, placing has nothing but the glyph array and the analysis, whose flag says
    // that these values are characters. Offsets and total widths are optional and passed as null.
    EXPECT_EQ(LxScriptPlace(font, nullptr, s.glyphs.data(), 3, s.attrs.data(), &sa, advances.data(), nullptr, nullptr), S_OK);
    EXPECT_EQ(advances, s.advances);

    // Right to left the code units run in visual order.
    SCRIPT_ANALYSIS rtl = analysis(SCRIPT_UNDEFINED, true);
    rtl.fNoGlyphIndex = 1;
    // For "ab" the array is b, a, and the entries {1, 0} lead each character to its place:
    // character 0 is at 1, character 1 at 0.
    const ShapedText r = ShapeItem(font, QStringLiteral("ab"), rtl);
    EXPECT_EQ(r.glyphs, (std::vector<WORD>{u'b', u'a'}));
    EXPECT_EQ(clustersOf(r), (std::vector<int>{1, 0}));

    // A character's outline is its glyph's.
    GLYPHMETRICS byChar, byGlyph;
    const LxFont horizontal(MakeLogFont(QStringLiteral("IPAGothic"), 240, SHIFTJIS_CHARSET));
    const ShapedText g = ShapeItem(horizontal, QStringLiteral("本"), analysis(USCRIPT_HAN));
    // Both calls must succeed before the metrics are compared. Without GGO_GLYPH_INDEX the value
    // is taken as a character, with it as a glyph number.
    ASSERT_GT(horizontal.GetGlyphOutline(u'本', GGO_METRICS, &byChar), 0);
    ASSERT_GT(horizontal.GetGlyphOutline(g.glyphs[0], GGO_METRICS | GGO_GLYPH_INDEX, &byGlyph), 0);
    EXPECT_EQ(byChar, byGlyph);
}

TEST(LxScriptShape, AShortItemShapedAgainGivesWhatShapingItAloneGives)
{
    // Short items keep their shaping by the thread: shaped in turn in fonts, scripts and
    // directions that share their characters, each must give what a thread that never shaped
    // anything before gives for it.
    const LxFont fonts[] = {
        LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240)),
        LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 100, ARABIC_CHARSET)),
        LxFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 240, ANSI_CHARSET, FW_BOLD)),
        LxFont(MakeLogFont(QStringLiteral("DejaVu Serif"), 240)),
        LxFont(MakeLogFont(QStringLiteral("IPAGothic"), 240)),
        LxFont(MakeLogFont(QStringLiteral("Garuda"), 240)),
    };
    // Texts whose result depends on more than their characters: neutrals that fit several scripts,
    // letters that join or form ligatures, and a control character.
    const QString texts[] = {QStringLiteral(" "),  QStringLiteral("."),  QStringLiteral(". "), QStringLiteral("، "),
                             QStringLiteral("AV"), QStringLiteral("fi"), QStringLiteral("سل"), QStringLiteral("لا"),
                             QStringLiteral("12"), QStringLiteral("a\r")};
    const SCRIPT_ANALYSIS analyses[] = {analysis(USCRIPT_LATIN), analysis(USCRIPT_ARABIC),
                                        analysis(USCRIPT_ARABIC, true), analysis(USCRIPT_SYRIAC, true),
                                        analysis(SCRIPT_UNDEFINED, true)};
    struct Shaping {
        const LxFont* font;
        QString text;
        SCRIPT_ANALYSIS sa;
        ShapedText alone;
    };
    // By text, then analysis, then font: neighbours differ in the font alone.
    std::vector<Shaping> shapings;
    for (const QString& text : texts) {
        for (const SCRIPT_ANALYSIS& sa : analyses) {
            for (const LxFont& font : fonts) {
                ASSERT_TRUE(font.IsValid());
                Shaping s{&font, text, sa, {}};
                // A new thread starts with nothing kept, so its result is the reference. It is
                // joined at once, which makes it fine to capture the local by reference and to
                // move it into the list afterwards.
                std::thread([&s] { s.alone = ShapeItem(*s.font, s.text, s.sa, LxFaceLinking::Off); }).join();
                shapings.push_back(std::move(s));
            }
        }
    }
    // Six fonts per analysis and five analyses per text: the entry for text t, analysis a and font
    // f is at t * 30 + a * 6 + f.
    const size_t perAnalysis = std::size(fonts), perText = perAnalysis * std::size(analyses);
    // Packs the flags into one number so that whole runs can be compared and printed: cluster
    // start counts 1, diacritic 2, zero width 4, unsafe to break 8. A cluster start that is unsafe
    // to break gives 9.
    const auto bits = [](const std::vector<SCRIPT_VISATTR>& attrs) {
        std::vector<int> v;
        v.reserve(attrs.size());
        for (const SCRIPT_VISATTR& a : attrs)
            v.push_back(a.fClusterStart | a.fDiacritic << 1 | a.fZeroWidth << 2 | a.fUnsafeToBreak << 3);
        return v;
    };
    // Twice over, the second time by text, font, then analysis: neighbours differ in the
    // script or direction alone.
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < shapings.size(); ++k) {
            // Reads the same counter with the analysis running fastest, for the second round.
            // There k = 1 is analysis 1 with font 0, entry 6, and k = 5 is analysis 0 with font 1,
            // entry 1. The first round uses k directly and ignores these values.
            const size_t sa = k % std::size(analyses), font = k / std::size(analyses) % perAnalysis, text = k / perText;
            const Shaping& s = shapings[round == 0 ? k : text * perText + sa * perAnalysis + font];
            SCOPED_TRACE(s.text.toStdString() + " script " + std::to_string(s.sa.eScript) +
                         (s.sa.fRTL ? " rtl" : " ltr"));
            const ShapedText again = ShapeItem(*s.font, s.text, s.sa, LxFaceLinking::Off);
            // Compared with the reference and not with S_OK, because some pairs fail by design,
            // such as Arabic letters in IPAGothic with linking off. A failure must repeat just as
            // a success does.
            ASSERT_EQ(again.hr, s.alone.hr);
            EXPECT_EQ(again.glyphs, s.alone.glyphs);
            EXPECT_EQ(clustersOf(again), clustersOf(s.alone));
            EXPECT_EQ(bits(again.attrs), bits(s.alone.attrs));
            EXPECT_EQ(again.advances, s.alone.advances);
            EXPECT_EQ(again.offsets, s.alone.offsets);
        }
    }
}

TEST(LxScriptShape, PlacementWithoutItsShapingUsesTheGlyphsOwnAdvances)
{
    const LxFont font(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    const ShapedText s = ShapeItem(font, QStringLiteral("AVA fi"), analysis(USCRIPT_LATIN));
    std::vector<int> advances(s.glyphs.size());
    std::vector<GOFFSET> offsets(s.glyphs.size());
    ABC abc;
    LxScriptCache other;
    const ShapedText t = ShapeItem(font, QStringLiteral("xyz"), analysis(USCRIPT_LATIN));
    std::vector<int> otherAdvances = t.advances;
    std::vector<GOFFSET> otherOffsets = t.offsets;
    // Loads the cache with the positions of another run. Placing has to notice that the glyphs
    // differ and measure them afresh instead of handing out the widths of "xyz".
    other.Store(font.Instance(), t.glyphs.data(), otherAdvances, otherOffsets);
    ASSERT_EQ(LxScriptPlace(font, &other, s.glyphs.data(), int(s.glyphs.size()), s.attrs.data(), &s.sa, advances.data(), offsets.data(), &abc), S_OK);
    // The glyphs' own advances match the shaped ones because this Latin run has no kerning.
    // Together they are 164 + 164 + 164 + 76 + 85 + 67 = 720, which is the width expected in abcB.
    EXPECT_EQ(advances, s.advances);
    EXPECT_EQ(int(abc.abcB), s.Width());
}

TEST(LxShortCopy, EveryLengthCopiesExactlyTheSourceWhateverTheTargetHeld)
{
    // Every tail length in words, bytes and halves, up to past the hand-over to the library,
    // and lengths about where a whole array is assigned at once.
    std::vector<size_t> lengths(161);
    // Gives all lengths from 0 to 160, the empty source included, before the larger ones are
    // added.
    std::iota(lengths.begin(), lengths.end(), 0);
    lengths.insert(lengths.end(), {511, 512, 513, 2047, 2048, 2049, 5000});
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        std::vector<BYTE> bytes(n);
        std::vector<WORD> words(n);
        std::vector<GOFFSET> offsets(n);
        for (size_t i = 0; i < n; ++i) {
            // Neighbouring elements differ, so a copy that is shifted or repeats a block shows up.
            // The words do not repeat within the longest length, as the odd factor is coprime to
            // 65536, and the largest square, 4999 * 4999, still fits a LONG.
            bytes[i] = BYTE(i * 7 + 1);
            words[i] = WORD(i * 7919 + 3);
            offsets[i] = GOFFSET{LONG(i) - 80, LONG(i * i)};
        }
        // Targets longer and shorter than the source, filled with what must not survive.
        std::vector<BYTE> toBytes(n / 2, 0xEE);
        // This target has to shrink by nine, the byte target has to grow from half the length, and
        // the offsets start at three whatever the length, so they shrink, keep or grow. Comparing
        // whole vectors checks the size as well as the contents.
        std::vector<WORD> toWords(n + 9, 0xEEEE);
        std::vector<GOFFSET> toOffsets(3, GOFFSET{-1, -1});
        LxAssignShort(toBytes, bytes);
        LxAssignShort(toWords, words);
        LxAssignShort(toOffsets, offsets.data(), offsets.size());
        EXPECT_EQ(toBytes, bytes);
        EXPECT_EQ(toWords, words);
        EXPECT_EQ(toOffsets, offsets);
    }
}

TEST(LxScriptShape, PositionsTakenIntoVectorsAreThoseStoredAndNeverOnFarLargerStorage)
{
    const LxFont font(MakeLogFont(QStringLiteral("DejaVu Sans"), 240));
    const ShapedText s = ShapeItem(font, QStringLiteral("AVA fi"), analysis(USCRIPT_LATIN));
    const ShapedText other = ShapeItem(font, QStringLiteral("xyz"), analysis(USCRIPT_LATIN));
    const int count = int(s.glyphs.size());
    // Stored storage that fits the glyphs, and storage left by a far longer run.
    for (const size_t room : {s.glyphs.size(), size_t(4000)}) {
        SCOPED_TRACE(room);
        LxScriptCache cache;
        std::vector<int> advances;
        std::vector<GOFFSET> offsets;
        // Assigning into reserved vectors keeps their capacity, so in the second pass the cache
        // receives six positions on storage for 4000.
        advances.reserve(room);
        offsets.reserve(room);
        advances = s.advances;
        offsets = s.offsets;
        cache.Store(font.Instance(), s.glyphs.data(), advances, offsets);
        std::vector<int> takenAdvances;
        std::vector<GOFFSET> takenOffsets;
        // A request for other glyphs is refused and must leave the stored positions in place, as
        // the next call still has to find them.
        EXPECT_FALSE(
            cache.Take(font.Instance(), other.glyphs.data(), int(other.glyphs.size()), takenAdvances, takenOffsets));
        ASSERT_TRUE(cache.Take(font.Instance(), s.glyphs.data(), count, takenAdvances, takenOffsets));
        EXPECT_EQ(takenAdvances, s.advances);
        EXPECT_EQ(takenOffsets, s.offsets);
        // For six glyphs the limit is 2 * 6 + 16 = 28. Storage for 4000 must therefore not pass to
        // the caller, where a short run would hold on to far more memory than it needs.
        EXPECT_LE(takenAdvances.capacity(), 2 * s.glyphs.size() + 16);
        EXPECT_LE(takenOffsets.capacity(), 2 * s.glyphs.size() + 16);
        // Taken once: the cache holds no positions after.
        EXPECT_FALSE(cache.Take(font.Instance(), s.glyphs.data(), count, takenAdvances, takenOffsets));
    }
}

TEST(LxScriptShape, RejectsBadArgumentsAndTooSmallGlyphArrays)
{
    const LxFont font(MakeLogFont(QStringLiteral("Garuda"), 240));
    SCRIPT_ANALYSIS sa = analysis(USCRIPT_THAI);
    // Four places are enough for both counts here: clusters takes one entry per character, two,
    // while glyphs and attrs take one per glyph, three.
    WORD glyphs[4], clusters[4];
    SCRIPT_VISATTR attrs[4];
    int n = -1;
    const WCHAR text[] = u"กำ";
    EXPECT_EQ(LxScriptShape(font, nullptr, text, 0, 4, &sa, glyphs, clusters, attrs, &n), E_INVALIDARG);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(LxScriptShape(LxFont(), nullptr, text, 2, 4, &sa, glyphs, clusters, attrs, &n), E_INVALIDARG);
    // SARA AM makes three glyphs of two characters.
    EXPECT_EQ(LxScriptShape(font, nullptr, text, 2, 2, &sa, glyphs, clusters, attrs, &n), E_OUTOFMEMORY);
    // The fifth argument is the room in the glyph arrays. Room for as many glyphs as characters is
    // too little here, so a caller has to be ready to enlarge the arrays and shape again.
    EXPECT_EQ(LxScriptShape(font, nullptr, text, 2, 3, &sa, glyphs, clusters, attrs, &n), S_OK);
    EXPECT_EQ(n, 3);
}

TEST(LxScriptShape, VerticalFontsTakeVerticalFormsForUprightCharactersOnly)
{
    const LxFont horizontal(MakeLogFont(QStringLiteral("IPAGothic"), 240, SHIFTJIS_CHARSET));
    // A leading '@' on the face name asks for the vertical variant of the same face, and TextFace
    // reports the name with the '@' kept.
    const LxFont vertical(MakeLogFont(QStringLiteral("@IPAGothic"), 240, SHIFTJIS_CHARSET));
    ASSERT_TRUE(vertical.IsVertical());
    EXPECT_EQ(vertical.TextFace(), QStringLiteral("@IPAGothic"));
    const QString text = QStringLiteral("、ー（日A");
    const ShapedText h = ShapeItem(horizontal, text, analysis(USCRIPT_HAN));
    const ShapedText v = ShapeItem(vertical, text, analysis(USCRIPT_HAN));
    // Both runs must have one glyph per character before they are compared place by place: the
    // comma, the long-vowel mark and the bracket change form, while the kanji and the Latin letter
    // do not.
    ASSERT_EQ(h.glyphs.size(), 5u);
    ASSERT_EQ(v.glyphs.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(v.glyphs[size_t(i)], h.glyphs[size_t(i)]) << "vertical form of character " << i;
    EXPECT_EQ(v.glyphs[3], h.glyphs[3]) << "no vertical form: the same glyph";
    EXPECT_EQ(v.glyphs[4], h.glyphs[4]) << "a single-byte character lies sideways";
    // Measuring with the horizontal font and drawing with the vertical one agree.
    EXPECT_EQ(v.advances, h.advances);
}
