// The human-readable text of linear barcodes: prepared from the engine's text and the
// object's settings, set in OCR-B and placed as a whole, spread over the bars, or digit by
// digit at the module positions of UPC and EAN.
#include "barcode/BcdObj.h"

#include "barcode/BcdPanel.h"
#include "barcode/BcdPlacer.h"
#include "barcode/LxBarcodeEngine.h"
#include "platform/LxCodePage.h"
#include "platform/LxDC.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"

#include <QtMath>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace {
namespace bcdreadable {

// Distance of the text's top from the far edge, in base units. With an across scale of 2 the text
// starts 44 units before that edge.
constexpr double kTextInset = 22;
constexpr int kHeightWide = 22;
constexpr int kHeightNarrow = 16;
// The module positions in the digit tables include this margin. DrawHumanReadable takes it off
// again and scales it apart from the bars.
constexpr int kMarginModules = 46;
constexpr DWORD kScaleYFontFlag = 0x200;
constexpr int kJust = 3;
constexpr int kRight = 2;
constexpr int kAddOnFrom = 13;
constexpr int kIsbnStraightFirst = 13;
constexpr int kIsbnStraightShift = 16;
constexpr int kIsbnCellModules[3] = {14, 22, 30};
constexpr int kIsbnGapModules = 16;
constexpr uint8_t kHighByteShown = 0x01;
constexpr uint8_t kFirstHighByte = 127;
// From this StartStop value on, PrepareReadableText shows the CODABAR text in lower case.
constexpr int kLowerCaseStartStopFrom = 5;
constexpr int kNoPosition = -1;
// GS1 DataBar text, in base units.
constexpr int kRssTextMinAcross = 40;
constexpr int kRssTextExtra = 23;
constexpr int kRssTextHeight = 22;
constexpr int kRssTextNarrow = 16;
constexpr int kRssTwoLineHeight = 12;
constexpr int kRssTwoLineFont = 10;
constexpr double kRssSecondLine = 10.5;

// Digit placement of the UPC and EAN kinds: leading digit offset (base units), first group
// start, pitch and second group start (modules) per variant, group ends, trailing digit.
struct DigitLayout {
    // The first index is the variant taken from the record's pass, 0 to 2. An entry of -1 means
    // that the kind has no such digit or group.
    int leading[3];
    int groups[3][3];
    int firstEnd, secondEnd;
    int trailing[3];
};
// For variant 0, character 0 is the leading digit, 1 to 5 start at module 68 with a pitch of 14, 6
// to 10 start at 146, and 11 is the trailing digit at 244.
constexpr DigitLayout kUpcA = {{28, 19, 10}, {{68, 14, 146}, {82, 21, 199}, {92, 30, 248}}, 6, 11, {244, 348, 452}};
// No second group: character 0 leads, 1 to 6 start at module 54 and 7 trails.
constexpr DigitLayout kUpcE = {{28, 19, 10}, {{54, 14, -1}, {61, 21, -1}, {68, 28, -1}}, 7, -1, {152, 207, 264}};
constexpr DigitLayout kEan13 = {{24, 13, 2}, {{54, 14, 146}, {61, 21, 199}, {65, 29, 250}}, 7, 13, {-1, -1, -1}};
constexpr DigitLayout kEan8 = {{-1, -1, -1}, {{54, 14, 118}, {59, 22, 156}, {63, 31, 192}}, 4, 8, {-1, -1, -1}};
// The second group's end of 15 takes in two add-on digits, characters 13 and 14, which are placed
// from kAddOnStart and not from the group's own start. Isbn5 ends at 18 for five of them.
constexpr DigitLayout kIsbn2 = {{24, 13, 2}, {{54, 14, 146}, {61, 21, 199}, {65, 29, 250}}, 7, 15, {-1, -1, -1}};
constexpr DigitLayout kIsbn5 = {{24, 13, 2}, {{54, 14, 146}, {61, 21, 199}, {65, 29, 250}}, 7, 18, {-1, -1, -1}};
constexpr int kAddOnStart[3] = {264, 376, 485};

// A null result means that the text is not placed digit by digit. DrawHumanReadable also uses it
// as its test for the UPC and EAN kinds.
const DigitLayout* LayoutOf(int protocol)
{
    switch (protocol) {
    case LxBcd::UpcA: return &kUpcA;
    case LxBcd::UpcE: return &kUpcE;
    case LxBcd::Ean13: return &kEan13;
    case LxBcd::Ean8: return &kEan8;
    case LxBcd::Isbn2: return &kIsbn2;
    case LxBcd::Isbn5: return &kIsbn5;
    default: return nullptr;
    }
}

int CountWithoutParentheses(const QByteArray& text)
{
    return int(text.size() - text.count('(') - text.count(')'));
}

// Advances of the characters in an upright twin of the font.
std::vector<int> Advances(const LxFont& upright, const std::vector<WORD>& glyphs)
{
    std::vector<int> advances;
    advances.reserve(glyphs.size());
    for (WORD glyph : glyphs) {
        // Zeroed first, so a glyph whose metrics cannot be read counts with an advance of 0. The
        // font must be upright, because a rotated one would spread its advance over both axes.
        GLYPHMETRICS gm{};
        upright.GetGlyphOutline(glyph, GGO_METRICS | GGO_GLYPH_INDEX, &gm);
        advances.push_back(gm.gmCellIncX);
    }
    return advances;
}

}  // namespace bcdreadable
}  // namespace

void CBcdObj::CreateReadableFont(LxFont& font, int height, int width) const
{
    LOGFONTW lf;
    const QString face = QStringLiteral("QU-OCRB");
    for (qsizetype i = 0; i < face.size() && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face.at(i).unicode();
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH;
    // GDI counts escapement counterclockwise in tenths of a degree, while m_nAngle runs the other
    // way: 90 becomes 2700, and 0 becomes 3600, which the last remainder brings back to 0.
    lf.lfEscapement = lf.lfOrientation = LONG((3600 - 10 * (m_nAngle % 360)) % 3600);
    font = LxFont(lf);
}

// Rewrites the text in the engine's record, which DrawHumanReadable reads right afterwards.
// EAN-128 is rebuilt from the object's own data; other protocols keep the engine's text, apart
// from the CODABAR case change and the optional stripping at the end.
void CBcdObj::PrepareReadableText()
{
    _BCDDATA& record = *m_pBcdData;
    const int protocol = record.protocol & 0x7F;
    if (protocol == LxBcd::Ean128) {
        QByteArray text;
        if (m_pMergeField) {
            int limit = m_style.Length;
            // An automatic length takes its limit from the engine. Without an engine the limit
            // stays at m_style.Length.
            if (m_style.LengthAuto) {
                int minimum = 0;
                if (const LxBarcodeEngine* engine = Engine())
                    engine->GetProtocolLimit(LxBcd::Ean128, &minimum, &limit);
            }
            // Parentheses are shown but do not count toward the limit. With a limit of 3, "(01)12"
            // gives "(01)1": the loop stops at the fourth counted character, so a parenthesis
            // right after the third is still kept.
            if (m_style.RemoveParenthesis) {
                int counted = 0;
                for (char c : m_strMerge) {
                    if (c != '(' && c != ')') {
                        if (counted == limit)
                            break;
                        ++counted;
                    }
                    text += c;
                }
            } else {
                text = m_strMerge.left(std::max(limit, 0));
            }
        } else {
            text = m_strText;
        }
        // The fill must count as the limit does. With parentheses left out, "(01)12" counts as 4,
        // so a length of 6 gives "00(01)12".
        const int counted = m_style.RemoveParenthesis ? bcdreadable::CountWithoutParentheses(text) : int(text.size());
        if (m_style.ZeroFill && !m_style.LengthAuto && counted < m_style.Length)
            text.prepend(QByteArray(m_style.Length - counted, '0'));
        // The fill stops where the record's text ends.
        text.truncate(_BCDDATA::TextSize);
        std::copy(text.begin(), text.end(), record.text);
        record.textLength = uint16_t(text.size());
    } else if (protocol == LxBcd::Codabar && m_style.StartStop >= bcdreadable::kLowerCaseStartStopFrom) {
        const int length = std::min<int>(record.textLength, _BCDDATA::TextSize);
        // The cast to uchar is needed because tolower is undefined for negative values, which a
        // plain char above 127 can have.
        for (int i = 0; i < length; ++i)
            record.text[i] = char(std::tolower(uchar(record.text[i])));
    }
    // Runs after the text is final, so that it also covers the text rebuilt for EAN-128.
    if (DefaultsPanel()->m_bRemoveCtlCode)
        StripHighCharsFromText();
}

// Picks the font and measures it, then places the text in one of four ways: digit by digit in the
// UPC and EAN gaps, in equal cells for ISBN kinds with bars of the same length, spread over the
// bars, or as one aligned run.
void CBcdObj::DrawHumanReadable(LxDC* pDC, const RECT& rect, DWORD flags, int moduleWidth, double scaleX, double scaleY)
{
    using namespace bcdreadable;
    const int oldBkMode = pDC->SetBkMode(TRANSPARENT);
    PrepareReadableText();
    _BCDDATA& record = *m_pBcdData;
    const int protocol = record.protocol & 0x7F;
    const bool sideways = m_nAngle == 90 || m_nAngle == 270;
    // From here on, a is the scale along the bars' row and b the scale across it. They swap at 90
    // and 270 degrees, so the placement code needs no case for rotation.
    const double a = sideways ? scaleY : scaleX, b = sideways ? scaleX : scaleY;
    const bool textMode = pDC->GetMapMode() == MM_TEXT;
    const DigitLayout* layout = LayoutOf(protocol);
    const int M = moduleWidth;
    // The start margin in modules. UPC and EAN kinds keep 46 even without a margin, since their
    // leading digit stands there, unless their bars have the same length; other kinds without a
    // margin use 1.
    const int q = m_style.Margin ? kMarginModules : m_style.SameLengthBar ? 1 : layout ? kMarginModules : 1;

    // The font: OCR-B, its height from the across scale, stretched when the scales differ.
    const double c = textMode ? b : scaleY;
    const int units = m_style.Width == 0 ? kHeightNarrow : kHeightWide;
    // The scale is cut to half steps before it is multiplied: with 22 units, a scale of 1.3 gives
    // 2 * 22 / 2 = 22 and 1.6 gives 3 * 22 / 2 = 33.
    int height = int(std::trunc(2 * c)) * units / 2, width = 0;
    LxFont font, upright;
    CreateReadableFont(font, height, 0);
    // Besides returning the width of "0", this replaces upright with a twin of the current font.
    // It must therefore run again after each CreateReadableFont, or later advances and the ascent
    // would belong to the old font.
    const auto measureZero = [&]() {
        LOGFONTW lf = font.LogFont();
        lf.lfEscapement = lf.lfOrientation = 0;
        upright = LxFont(lf);
        const WCHAR zero = u'0';
        WORD glyph = 0;
        upright.GetGlyphIndices(&zero, 1, &glyph, 1);
        return Advances(upright, {glyph}).front();
    };
    int w0 = measureZero();
    if (a != b && textMode) {
        if (flags & kScaleYFontFlag) {
            height = int(std::trunc(2 * scaleY)) * units / 2;
        } else {
            // Stretches the characters by the ratio of the scales: a zero 10 wide with a = 3 and b
            // = 2 gets a width of 15.
            width = int(std::trunc(w0 * a / b));
        }
        CreateReadableFont(font, height, width);
        w0 = measureZero();
    }
    if (sideways && !textMode)
        w0 = int(std::trunc(w0 * scaleY / scaleX));

    // This sets the object's own alignment, not a local copy. The justified branch and
    // alignedStart below read the changed value.
    if (layout && m_style.SameLengthBar)
        m_style.Align = kJust;

    QByteArray text(record.text, std::min<int>(record.textLength, _BCDDATA::TextSize));
    // The replacement comes before the conversion, so that no byte from 127 up reaches
    // AnsiToWideString for these two protocols.
    if (protocol == LxBcd::Code128 || protocol == LxBcd::Ean128)
        for (char& ch : text)
            if (uchar(ch) >= kFirstHighByte)
                ch = char(kHighByteShown);
    const QString shown = AnsiToWideString(text);
    const int n = int(shown.size());
    std::vector<WORD> glyphs(static_cast<size_t>(n));
    font.GetGlyphIndices(reinterpret_cast<const WCHAR*>(shown.utf16()), n, glyphs.data(), n);
    std::vector<int> advances = Advances(upright, glyphs);

    const int E = sideways ? rect.right - rect.left : rect.bottom - rect.top;
    const int textTop = E - int(std::trunc(kTextInset * b));
    BcdPlacer placer(pDC, rect, m_nAngle);
    TEXTMETRICW tm{};
    upright.GetTextMetrics(&tm);
    const int runAngle = (10 * m_nAngle) % 3600;
    const double theta = qDegreesToRadians(runAngle / 10.0);
    const COLORREF colour = pDC->GetTextColor();
    // Draws characters [from, to) with their top-left at `along` and `across`.
    const auto draw = [&](int from, int to, int along, int across, const int* cells) {
        if (to <= from)
            return;
        const RECT at = placer.Place(along, along, across, across);
        // The placer gives the far corner of a degenerate box at 180 and 270; the point is
        // the same.
        const QPointF top(at.left, at.top);
        // Moves from the top of the text to its baseline by the ascent, at right angles to the
        // run. At 0 degrees this adds the ascent to y; at 90 degrees it takes it from x.
        const QPointF baseline(top.x() - std::sin(theta) * tm.tmAscent, top.y() + std::cos(theta) * tm.tmAscent);
        LxGlyphRun run;
        run.glyphs = glyphs.data() + from;
        // The advances are offset by from, but cells is not. This works because every caller fills
        // cells with one equal value, which must stay so.
        run.advances = cells ? cells : advances.data() + from;
        run.count = to - from;
        LxTextDraw::FillRunAsText(*pDC, font, run, baseline, runAngle, colour);
    };
    const auto runWidth = [&](int from, int to) {
        int total = 0;
        for (int i = from; i < to; ++i)
            total += advances[size_t(i)];
        return total;
    };

    const int B = M * record.moduleCount;
    const int qa = int(std::trunc(q * a));
    // The aligned start of the whole text, measured along from the start edge.
    const auto alignedStart = [&](int textWidth) {
        // The test uses n times the width of "0", not the real text width. Text that does not fit
        // is centred whatever its alignment. With qa = 46, B = 200 and a width of 100, centred
        // text starts at 96 and right-aligned text at 146.
        const bool fits = n * w0 < B;
        const int align = m_style.Align;
        if (align == kRight && fits)
            return qa + B - textWidth;
        if (align != kRight && align != 0 && !(align == kJust && n == 1) && fits)
            return qa;
        return (B + 2 * qa) / 2 - textWidth / 2;
    };

    const int variant = std::clamp(int(record.pass), 0, 2);
    if (layout && !m_style.SameLengthBar) {
        // Bars scale with M but the margin with a, so the two are added apart. With q = 46, M = 2
        // and a = 1, module 68 lies at 22 * 2 + 46 = 90.
        const auto position = [&](int p) { return int(std::trunc((p - q) * M + q * a)); };
        const int* g = layout->groups[variant];
        int i = 0;
        // The leading digit's offset is in base units and bypasses position. Once it is drawn, i =
        // 1 lets the first group begin with the second character.
        if (layout->leading[variant] != kNoPosition && n > 0) {
            draw(0, 1, int(std::trunc(layout->leading[variant] * a)), textTop, nullptr);
            i = 1;
        }
        for (int k = 0; i < std::min(layout->firstEnd, n); ++i, ++k)
            draw(i, i + 1, position(g[0]) + k * g[1] * M, textTop, nullptr);
        if (layout->secondEnd != kNoPosition) {
            int along = position(g[2]);
            for (; i < std::min(layout->secondEnd, n); ++i) {
                if (i >= kAddOnFrom && (protocol == LxBcd::Isbn2 || protocol == LxBcd::Isbn5)) {
                    // Add-on digits stand near the top edge, not at textTop. The first has a fixed
                    // start, and each later one moves by the pitch plus 2 * (variant + 2), so
                    // variant 0 with M = 1 steps by 14 + 4 = 18.
                    along = i == kAddOnFrom
                                ? int(std::trunc((kAddOnStart[variant] - kMarginModules) * M + kMarginModules * a))
                                : along + g[1] * M + 2 * (variant + 2);
                    draw(i, i + 1, along, int(std::trunc(b)), nullptr);
                } else {
                    draw(i, i + 1, along, textTop, nullptr);
                    along += g[1] * M;
                }
            }
        }
        // Here i is the first character after the groups, so the trailing digit is left out when
        // the text is too short.
        if (layout->trailing[variant] != kNoPosition && i < n)
            draw(i, i + 1, position(layout->trailing[variant]), textTop, nullptr);
    } else if (layout && (protocol == LxBcd::Isbn2 || protocol == LxBcd::Isbn5)) {
        const int cell = M * kIsbnCellModules[variant];
        std::vector<int> cells(size_t(n), cell);
        const int first = std::min(n, kIsbnStraightFirst);
        // The first 13 characters are aligned as one block of equal cells. The rest begins 16
        // modules and 14 cells further on: 16 + 196 = 212 for variant 0 with M = 1. With 13
        // characters or fewer, the second draw does nothing.
        const int start = alignedStart(first * cell) + kIsbnStraightShift;
        draw(0, first, start, textTop, cells.data());
        draw(first, n, start + kIsbnGapModules * M + (kIsbnStraightFirst + 1) * cell, textTop, cells.data());
    } else if (m_style.Align == kJust && n > 1 && n * w0 < B) {
        // The pitch makes the last character end with the bars: B = 200, w0 = 20 and n = 10 give
        // 20, so the last one covers 180 to 200. The test n > 1 keeps the divisor above zero.
        std::vector<int> cells(size_t(n), (B - w0) / (n - 1));
        draw(0, n, alignedStart(B), textTop, cells.data());
    } else {
        draw(0, n, alignedStart(runWidth(0, n)), textTop, nullptr);
    }
    pDC->SetBkMode(oldBkMode);
}

// Does what the draw lambda of DrawHumanReadable does, but for a given font. Glyphs and advances
// cover just [from, to), so they are indexed from 0.
void CBcdObj::DrawTextAt(LxDC* pDC, const RECT& rect, const LxFont& font, const QString& text, int from, int to,
                         int along, int across, const int* cells) const
{
    if (to <= from)
        return;
    LOGFONTW lf = font.LogFont();
    lf.lfEscapement = lf.lfOrientation = 0;
    const LxFont upright(lf);
    std::vector<WORD> glyphs(static_cast<size_t>(to - from));
    upright.GetGlyphIndices(reinterpret_cast<const WCHAR*>(text.utf16()) + from, to - from, glyphs.data(), to - from);
    const std::vector<int> advances = bcdreadable::Advances(upright, glyphs);
    TEXTMETRICW tm{};
    upright.GetTextMetrics(&tm);
    const int runAngle = (10 * m_nAngle) % 3600;
    const double theta = qDegreesToRadians(runAngle / 10.0);
    const RECT at = BcdPlacer(pDC, rect, m_nAngle).Place(along, along, across, across);
    const QPointF baseline(at.left - std::sin(theta) * tm.tmAscent, at.top + std::cos(theta) * tm.tmAscent);
    LxGlyphRun run;
    run.glyphs = glyphs.data();
    run.advances = cells ? cells : advances.data();
    run.count = to - from;
    LxTextDraw::FillRunAsText(*pDC, font, run, baseline, runAngle, pDC->GetTextColor());
}

bool CBcdObj::RssTextShown(const CBcdRssData& record, int extent, double b)
{
    using namespace bcdreadable;
    const int step = RssModuleStep(std::clamp(int(record.Width), 0, 3));
    const QByteArray& cells = record.rowBytes;
    int rows = 0;
    // The first two bytes hold the row count, low byte first, and a stored 0 counts as 1. With
    // fewer than two bytes the count stays 0 and the minimum height applies.
    if (cells.size() >= 2)
        rows = std::max(1, uint8_t(cells[0]) | (uint8_t(cells[1]) << 8));
    // With 30 rows and a step of 2 the symbol needs 30 + 23 = 53 base units, so at b = 2 the text
    // shows from an extent of 106. The result never falls below 40 units.
    const int T =
        rows ? std::max(kRssTextMinAcross, int(std::trunc(rows * step / 2.0)) + kRssTextExtra) : kRssTextMinAcross;
    return record.Char == 1 && !record.text.isEmpty() && extent >= T * b;
}

void CBcdObj::DrawRssText(LxDC* pDC, const RECT& rect, double scaleX, double scaleY)
{
    DrawRssRecordText(pDC, rect, scaleX, scaleY, m_rss, m_moduleCounts.empty() ? 0 : int(m_moduleCounts[0]));
}

void CBcdObj::DrawRssRecordText(LxDC* pDC, const RECT& rect, double scaleX, double scaleY, const CBcdRssData& record,
                                int modules)
{
    using namespace bcdreadable;
    const bool sideways = m_nAngle == 90 || m_nAngle == 270;
    const double a = sideways ? scaleY : scaleX, b = sideways ? scaleX : scaleY;
    const int step = RssModuleStep(std::clamp(int(record.Width), 0, 3));
    const int E = sideways ? rect.right - rect.left : rect.bottom - rect.top;
    const QString& text = record.text;
    const int n = int(text.size());
    if (!RssTextShown(record, E, b))
        return;
    // The module width is cut to a whole number before it is multiplied: a step of 3 with a = 1
    // gives 1 per module, so 95 modules measure 95.
    const int S = int(std::trunc(step * a / 2)) * modules;

    // The largest font from 22 (16) base units down whose characters fit the symbol's length,
    // on two lines when one is not enough and the font has become small.
    LxFont font;
    TEXTMETRICW tm{};
    int lines = 1;
    int t = record.Width == 0 ? kRssTextNarrow : kRssTextHeight;
    for (;; --t) {
        CreateReadableFont(font, int(std::trunc(t * b)), 0);
        LOGFONTW lf = font.LogFont();
        lf.lfEscapement = lf.lfOrientation = 0;
        LxFont(lf).GetTextMetrics(&tm);
        // The loop ends when the text fits, but also at a width of 2 or a size of 1, so it
        // finishes even for text that cannot fit. In that case fits is false below and the lines
        // are centred.
        if (tm.tmAveCharWidth <= 2 || tm.tmAveCharWidth * n < lines * S || t <= 1)
            break;
        if (lines == 1 && tm.tmHeight < kRssTwoLineHeight * b && record.Align != kJust) {
            lines = 2;
            // Set one above the two-line size because the loop's own decrement follows, so the
            // next try uses 10. Justified text does not come here and stays on one line.
            t = kRssTwoLineFont + 1;
        }
    }
    if (a != b && pDC->GetMapMode() == MM_TEXT) {
        CreateReadableFont(font, int(std::trunc(t * b)), int(std::trunc(tm.tmAveCharWidth * a / b)));
        LOGFONTW lf = font.LogFont();
        lf.lfEscapement = lf.lfOrientation = 0;
        // Measured again because the stretched font has a new character width, on which g and all
        // positions below depend.
        LxFont(lf).GetTextMetrics(&tm);
    }
    // At least 1, because S is divided by it below.
    const int g = std::max<int>(1, tm.tmAveCharWidth);
    const int top = E - int(std::trunc(kTextInset * b));
    const int qa = int(std::trunc((record.Margin ? kMarginModules : 1) * a));
    const bool fits = g * n < lines * S;
    // With S = 100 and g = 8 a line holds 12 characters, so 20 characters are split into 12 and 8.
    // If all of them fit on one line after all, twoLines stays false.
    const int perLine = S / g;
    const bool twoLines = lines == 2 && n > perLine;
    const int firstLine = twoLines ? perLine : n;
    const auto startOf = [&](int count) {
        const int width = g * count;
        if (!fits || (record.Align == kJust && count == 1))
            return (2 * qa + S) / 2 - width / 2;
        switch (record.Align) {
        case kRight: return qa + S - width;
        case 0: return (2 * qa + S) / 2 - width / 2;
        default: return qa;
        }
    };
    // Filled for justified text only; otherwise cellsOf is null and DrawTextAt uses the font's own
    // advances.
    std::vector<int> spread;
    if (record.Align == kJust && fits && n > 1)
        spread.assign(size_t(n), (S - g) / (n - 1));
    const int* cellsOf = spread.empty() ? nullptr : spread.data();
    // Each line is aligned by its own number of characters. The second lies trunc(10.5 * b + 1)
    // further across, which is 22 at b = 2.
    DrawTextAt(pDC, rect, font, text, 0, firstLine, startOf(firstLine), top, cellsOf);
    if (twoLines)
        DrawTextAt(pDC, rect, font, text, firstLine, n, startOf(n - firstLine),
                   top + int(std::trunc(kRssSecondLine * b + 1)), cellsOf);
}
