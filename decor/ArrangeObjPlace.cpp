// Placement of arranged text: the glyphs are measured, fitted into the range of the guide by
// lowering the gap and then the width, spread by the alignment and turned into parameters of
// the guide path; at drawing each glyph takes its anchor between the guides.
#include "decor/ArrangeObj.h"

#include "platform/text/LxFont.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int ArrangePlaceMod(int64_t value, int64_t modulus)
{
    const int64_t r = value % modulus;
    return int(r < 0 ? r + modulus : r);
}

int ClampToParam(double value)
{
    if (!(value > double(INT_MIN)))
        return INT_MIN;
    return value < double(INT_MAX) ? int(value) : INT_MAX;
}

int64_t ClampToOffset(double value)
{
    constexpr double kLimit = double(int64_t(1) << 62);
    return int64_t(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

int CArrangeObj::AdvanceAt(int glyph) const
{
    return glyph >= 0 && size_t(glyph) < advances.size() ? advances[size_t(glyph)] : 0;
}

int64_t CArrangeObj::MeasureGlyphWidths(const LxFont& font, int64_t gapUnits, std::vector<int64_t>& widths) const
{
    const int n = int(glyphs.size());
    widths.assign(size_t(n) + 2, 0);
    const UINT format = GGO_METRICS | (glyphIndexFlag ? GGO_GLYPH_INDEX : 0);
    int64_t total = 0;
    for (int k = 0; k < n; ++k) {
        const int g = reverse ? n - 1 - k : k;
        int64_t advance = 0;
        GLYPHMETRICS gm{};
        if (AdvanceAt(g) != 0 && font.GetGlyphOutline(glyphs[size_t(g)], format, &gm) >= 0)
            advance = gm.gmCellIncX;
        widths[size_t(k) + 1] = advance + gapUnits;
        total += widths[size_t(k) + 1];
    }
    return total;
}

bool CArrangeObj::ComputeGlyphPositions(Placement& out)
{
    out = Placement();
    out.alignment = alignment;
    const int n = int(glyphs.size());
    GuideMeasure guide;
    if (n == 0 || !MeasureGuide(guide))
        return false;
    const bool circle = GuideCategory() == CIRCLE;

    LOGFONTW lf = fontInfo.logFont;
    lf.lfWidth = 0;
    TEXTMETRICW natural{};
    if (!LxFont(lf).GetTextMetrics(&natural))
        natural = TEXTMETRICW();
    const int64_t average = natural.tmAveCharWidth;
    // The fitting loops start from copies held to sane percentages, so that a stored width
    // or gap far out of range cannot make a drawing take millions of steps.
    const int widthStart = std::clamp(charWidth, 0, kMaxFitPercent);
    auto widthUnits = [&](int percent) { return LONG(std::clamp<int64_t>(average * percent / 100, 0, INT_MAX)); };
    lf.lfWidth = widthUnits(widthStart);
    fontInfo.logFont.lfWidth = lf.lfWidth;

    // The widths of the glyphs do not depend on the gap: measured once, the gap is lowered
    // on the sum, as far as it takes to fit, but not below 0.
    std::vector<int64_t> widths;
    int gap = std::clamp(charGap, 0, kMaxFitPercent);
    const int64_t bare = MeasureGlyphWidths(LxFont(lf), 0, widths);
    while (bare + n * (gap * average / 100) > guide.range && gap >= 1)
        --gap;
    const int64_t gapUnits = gap * average / 100;
    for (int k = 1; k <= n; ++k)
        widths[size_t(k)] += gapUnits;
    int64_t total = bare + n * gapUnits;

    if (charWidth >= 2 && total > guide.range) {
        // Narrower glyphs never take more room: the widest width that fits is searched for
        // by halving, as a step-by-step search from the top would find it.
        int low = 2, high = widthStart, best = 0;
        std::vector<int64_t> trial;
        while (low <= high) {
            const int w = low + (high - low) / 2;
            lf.lfWidth = widthUnits(w);
            if (MeasureGlyphWidths(LxFont(lf), gapUnits, trial) <= guide.range) {
                best = w;
                low = w + 1;
            } else {
                high = w - 1;
            }
        }
        lf.lfWidth = widthUnits(best != 0 ? best : 2);
        fontInfo.logFont.lfWidth = lf.lfWidth;
        if (best != 0) {
            total = MeasureGlyphWidths(LxFont(lf), gapUnits, widths);
            if (alignment != JUSTIFY && !circle)
                out.alignment = kSpreadEvenly;
        }
    }
    out.gap = gap;

    // Spreading of the slack by the alignment.
    int64_t range = guide.range;
    const int64_t slack = range - total;
    const size_t last = size_t(n) + 1;
    switch (out.alignment) {
    case LEFT: widths[last] = 2 * slack; break;
    case CENTER:
        widths[0] += circle ? slack : slack / 2;
        widths[last] = widths[0];
        break;
    case RIGHT: widths[0] += circle ? 2 * slack : slack; break;
    case JUSTIFY:
    case kSpreadEvenly: {
        auto laidAdvance = [&](int k) { return AdvanceAt(reverse ? n - 1 - k : k); };
        int inked = 0;
        for (int k = 0; k < n; ++k)
            inked += laidAdvance(k) != 0 ? 1 : 0;
        const auto share = int64_t(std::trunc(double(slack) / (inked + 1) + 0.5));
        if (share < 1)
            range = total;
        for (int i = 0; i <= n; ++i) {
            if (i == 0 || laidAdvance(i - 1) != 0)
                widths[size_t(i)] += share / 2;
            if (i == n || laidAdvance(i) != 0)
                widths[size_t(i) + 1] += share - share / 2;
        }
        break;
    }
    default: break;
    }

    // Path parameters.
    out.positions.resize(size_t(n));
    if (circle) {
        const int lastDegree = ArrangePlaceMod(450 - ArrangePlaceMod(guide.end - 1, 360), 360);
        int64_t running = 0;
        for (int i = 0; i < n; ++i) {
            const auto at = size_t(i);
            if (out.alignment == JUSTIFY)
                running += i == 0 ? widths[1] / 2 + widths[0] : widths[at + 1] / 2 + widths[at] / 2;
            else if (out.alignment == kSpreadEvenly)
                running += i == 0 ? range / n / 2 : range / n;
            else
                running += (widths[at + 1] + widths[at]) / 2;
            int param = lastDegree * 10;
            int64_t sum = 0;
            for (int j = guide.begin; j < guide.end; ++j) {
                const int f = ArrangePlaceMod(450 - ArrangePlaceMod(j, 360), 360);
                const int64_t segment = guide.degrees[size_t(f)];
                sum += segment;
                if (sum >= running * 10) {
                    param = ClampToParam(double(f) * 10 + double(sum - running * 10) * 10 / double(segment));
                    break;
                }
            }
            out.positions[at] = param;
        }
    } else {
        const double perMille = 1000.0 / double(std::max<int64_t>(1, guide.total));
        int64_t before = 0;
        for (int i = 0; i < n; ++i) {
            before += widths[size_t(i)];
            const int64_t centre = before + widths[size_t(i) + 1] / 2;
            // Counted from the range's start, a parameter may pass an int that the range's
            // start brings back.
            const int64_t param = ClampToOffset(perMille * double(centre)) + guide.begin;
            out.positions[size_t(i)] =
                int(std::clamp<int64_t>(std::min<int64_t>(param, int64_t(guide.end) - 1), INT_MIN, INT_MAX));
        }
    }
    return true;
}

// Not const: it moves the owned base guide.
void CArrangeObj::SeparateEqualGuides()  // NOLINT(readability-make-member-function-const)
{
    if (!baseGuide || !subGuide || !(baseGuide->m_rect == subGuide->m_rect))
        return;
    RECT& r = baseGuide->m_rect;
    r.left += 10;
    r.top += 10;
    r.right -= 10;
    r.bottom -= 10;
}

int CArrangeObj::MaxGuideDistance(const std::vector<int>& positions)
{
    SeparateEqualGuides();
    int largest = 0;
    for (int param : positions)
        largest = std::max(largest, subGuide ? GuideDistanceAt(param) : 0);
    return largest > 0 ? largest : 10;
}

bool CArrangeObj::GetGlyphAnchor(int param, POINT& point, int* direction, int* distance)
{
    const int incoming = direction ? *direction : 0;
    POINT base;
    int baseDir = incoming;
    if (!PointOnGuide(baseGuide.get(), param, &base, direction ? &baseDir : nullptr))
        return false;
    if (!distance) {
        point = base;
        if (direction && baseDir != 0)
            *direction = baseDir;
        return true;
    }
    SeparateEqualGuides();
    POINT sub = base;
    int subDir = incoming;
    *distance = 0;
    if (PointOnGuide(subGuide.get(), param, &sub, &subDir))
        *distance = GuideDistanceAt(param);
    const bool polyline = GuideCategory() == POLYLINE;
    int chosen = baseDir;
    switch (verticalAlignment) {
    case TOP:
        point = sub;
        chosen = subDir;
        break;
    case MIDDLE:
        point = POINT(LONG((int64_t(base.x) + sub.x) / 2), LONG((int64_t(base.y) + sub.y) / 2));
        chosen = polyline || std::abs(baseDir - subDir) <= 1800 ? (baseDir + subDir) / 2 : std::max(baseDir, subDir);
        if (polyline && orient == 0 && m_nAngle == 0)
            chosen = ArrangePlaceMod(int64_t(chosen) * 2, 3600);
        break;
    default: point = base; break;
    }
    if (direction && chosen != 0)
        *direction = chosen;
    return true;
}
