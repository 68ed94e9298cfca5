/*
 * Turns 4-, 8- and 24-bit pictures into 1-bit ones in two stages: each pixel first becomes a grey
 * level through a weighted, gamma-corrected table, then one of four methods decides from those
 * levels which bits to set. Reversal touches the output colour table alone; the bits are the same
 * either way. The form taking a settings reference does the work and leaves the process-wide
 * settings alone, while the form taking a pointer overwrites them before it converts.
 */
#include "platform/MonoConversion.h"

#include "platform/DibHelpers.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace {

// 4 x 4 thresholds by dither kind, row and column: a pixel is set above its entry.
constexpr BYTE DitherMatrix[3][4][4] = {
    {{8, 136, 40, 168}, {200, 72, 232, 104}, {56, 184, 24, 152}, {248, 120, 216, 88}},   // STANDARD
    {{184, 72, 104, 152}, {200, 8, 40, 232}, {120, 136, 168, 88}, {56, 248, 216, 24}},   // MESH
    {{8, 40, 136, 232}, {104, 72, 168, 200}, {152, 248, 24, 56}, {184, 216, 120, 88}},   // SWIRL
};

// Grey of a colour: weighted mean by the settings' proportions, then the gamma table.
class GreyScale {
public:
    explicit GreyScale(const _MONO_SETTINGS& s)
    {
        m_blue = s.byBlue, m_green = s.byGreen, m_red = s.byRed;
        // All-zero weights leave nothing to divide by: the defaults stand in.
        if (m_blue + m_green + m_red == 0)
            m_blue = 30, m_green = 59, m_red = 11;
        const int sum = m_blue + m_green + m_red;
        std::array<BYTE, 256> gamma;
        for (int i = 0; i < 256; ++i)
            gamma[i] = BYTE(i);
        // Entry 0 stays 0 whatever the gamma. At 200 percent, level 128 becomes 64, so values
        // above 100 darken the middle greys and values below lighten them.
        if (s.nGamma != 100 && s.nGamma >= 1 && s.nGamma <= 800) {
            for (int i = 1; i < 256; ++i)
                gamma[i] = BYTE(int(std::pow(i / 255.0, s.nGamma / 100.0) * 255));
        }
        // Every weighted sum maps straight to its grey, so a pixel costs one look-up.
        m_byWeightedSum.resize(size_t(255 * sum + 1));
        // Each grey owns `sum` consecutive entries, which amounts to dividing the weighted sum and
        // rounding down; 255 needs just the last one. With weights 30, 59, 11, pure red gives 255
        // * 11 = 2805 and so grey 28 before gamma.
        for (int g = 0; g < 256; ++g)
            std::fill_n(m_byWeightedSum.begin() + g * sum, g < 255 ? sum : 1, gamma[g]);
    }
    BYTE operator()(int blue, int green, int red) const
    {
        return m_byWeightedSum[size_t(red * m_red + green * m_green + blue * m_blue)];
    }

private:
    int m_blue, m_green, m_red;
    std::vector<BYTE> m_byWeightedSum;
};

// The grey level of every pixel, rows in bottom-up order.
std::vector<BYTE> Levels(const LxPackedDib& dib, const LxPackedDib::Layout& l, const GreyScale& grey)
{
    std::vector<BYTE> levels(size_t(qint64(l.width) * l.height));
    // Indices past the colour table read as level 0.
    std::array<BYTE, 256> table{};
    for (int i = 0; i < l.colors && l.bitCount <= 8; ++i) {
        const RGBQUAD c = dib.ColorAt(l, i);
        table[i] = grey(c.rgbBlue, c.rgbGreen, c.rgbRed);
    }
    BYTE* out = levels.data();
    for (int y = 0; y < l.height; ++y) {
        const BYTE* s = dib.BottomUpRow(l, y);
        switch (l.bitCount) {
        case 4:
            // Two pixels share a byte, the left one in the high four bits.
            for (int x = 0; x < l.width; ++x)
                *out++ = table[(x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4];
            break;
        case 8:
            for (int x = 0; x < l.width; ++x)
                *out++ = table[s[x]];
            break;
        default:
            for (int x = 0; x < l.width; ++x, s += 3)
                *out++ = grey(s[0], s[1], s[2]);
            break;
        }
    }
    return levels;
}

// Level times (neighbours + 1) minus the neighbours' levels, over the neighbours that exist
// among the pixels above, below, left and right.
int EdgeValue(const BYTE* levels, int w, int h, int x, int y)
{
    // In a flat area the result is the pixel's own level, at borders too, because the factor
    // follows the number of neighbours found. An inner pixel of 100 among four of 130 gives 500 -
    // 520 = -20.
    const BYTE* p = levels + qint64(y) * w + x;
    int k = 0, sum = 0;
    if (y > 0)
        sum += p[-w], ++k;
    if (y + 1 < h)
        sum += p[w], ++k;
    if (x > 0)
        sum += p[-1], ++k;
    if (x + 1 < w)
        sum += p[1], ++k;
    return *p * (k + 1) - sum;
}

// Error diffusion over three rows of errors: each pixel gathers 5/48 and 7/48 from the two
// pixels before it, 3-5-7-5-3 from the row before and 1-3-5-3-1 from the row before that.
void Diffuse(const std::vector<BYTE>& levels, int w, int h, BYTE* bits, qint64 stride)
{
    // Two spare slots on each side stay in range for the five-wide window, so border pixels need
    // no special case.
    std::vector<double> rows[3] = {std::vector<double>(size_t(w) + 4), std::vector<double>(size_t(w) + 4),
                                   std::vector<double>(size_t(w) + 4)};
    double* cur = rows[0].data();
    double* prev = rows[1].data();
    double* prev2 = rows[2].data();
    for (int y = 0; y < h; ++y) {
        const BYTE* level = levels.data() + qint64(y) * w;
        BYTE* out = bits + y * stride;
        // The buffer still holds an older row's errors. Column 0 is added to, not assigned, so its
        // slot must be cleared; each later slot is overwritten by the pixel before it.
        cur[2] = 0;
        for (int x = 0; x < w; ++x) {
            // Slot x + 2 holds column x.
            const double* c = cur + x;
            const double* p = prev + x;
            const double* q = prev2 + x;
            const double gathered = 5 * c[0] + 7 * c[1] + 3 * p[0] + 5 * p[1] + 7 * p[2] + 5 * p[3] + 3 * p[4] +
                                    q[0] + 3 * q[1] + 5 * q[2] + 3 * q[3] + q[4];
            const double value = level[x] + gathered / 48;
            double error;
            if (value >= 128) {
                out[x >> 3] |= BYTE(0x80 >> (x & 7));
                // Errors are halved because each one is stored twice, in its own slot and in the
                // next.
                error = (value - 255) / 2;
            } else {
                error = value / 2;
            }
            // The slot already holds the left neighbour's error, so this must add, while the next
            // line assigns. In a first row of level 100, pixel 0 leaves 50 in both slots; pixel 1
            // then gathers 7 * 50 / 48, reaches about 107.3 and adds its own 53.6.
            cur[x + 2] += error;
            cur[x + 3] = error;
        }
        // The three buffers rotate without copying: the oldest row becomes the next one to fill.
        double* oldest = prev2;
        prev2 = prev;
        prev = cur;
        cur = oldest;
    }
}

} // namespace

std::optional<_MONO_SETTINGS> _MONO_SETTINGS::FromBytes(const QByteArray& bytes)
{
    // Longer input is accepted and the excess ignored.
    if (bytes.size() < StoredSize)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    _MONO_SETTINGS s;
    s.nOperation = qFromLittleEndian<int32_t>(p);
    s.bReverse = qFromLittleEndian<int32_t>(p + 4);
    s.nDitherKind = qFromLittleEndian<int32_t>(p + 8);
    s.wThreshold = qFromLittleEndian<uint16_t>(p + 12);
    // The two-byte threshold leaves the fields after it unaligned, so they are read by offset and
    // not through a struct overlay. ToBytes must keep the same offsets.
    s.nGamma = qFromLittleEndian<int32_t>(p + 14);
    s.bDitherEdge = qFromLittleEndian<int32_t>(p + 18);
    s.byBlue = p[22];
    s.byGreen = p[23];
    s.byRed = p[24];
    s.byProportionReversed = p[25];
    s.dwReserved = qFromLittleEndian<uint32_t>(p + 26);
    return s;
}

QByteArray _MONO_SETTINGS::ToBytes() const
{
    QByteArray bytes(StoredSize, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<int32_t>(nOperation, p);
    qToLittleEndian<int32_t>(bReverse, p + 4);
    qToLittleEndian<int32_t>(nDitherKind, p + 8);
    qToLittleEndian<uint16_t>(wThreshold, p + 12);
    qToLittleEndian<int32_t>(nGamma, p + 14);
    qToLittleEndian<int32_t>(bDitherEdge, p + 18);
    p[22] = byBlue;
    p[23] = byGreen;
    p[24] = byRed;
    p[25] = byProportionReversed;
    qToLittleEndian<uint32_t>(dwReserved, p + 26);
    return bytes;
}

_MONO_SETTINGS& GetMonoSettings()
{
    static _MONO_SETTINGS settings;
    return settings;
}

LxPackedDib ConvertDibToMonochrome(const LxPackedDib& dib) { return ConvertDibToMonochrome(dib, GetMonoSettings()); }

LxPackedDib ConvertDibToMonochromeWithSettings(const LxPackedDib& dib, const _MONO_SETTINGS* settings)
{
    const auto layout = dib.Check();
    if (!layout)
        return LxPackedDib();
    // The bytes are copied in full, not shared with the input, and the process-wide settings stay
    // as they were.
    if (layout->bitCount == 1 && dib.InfoHeader().biPlanes == 1)
        return LxPackedDib(QByteArray(dib.Bytes().constData(), dib.Bytes().size()));
    LxPackedDib input = dib;
    if (layout->compression != BI_RGB) {
        input = ExpandCompressedDib(LxPackedDib(QByteArray(dib.Bytes().constData(), dib.Bytes().size())));
        if (input.IsNull())
            return LxPackedDib();
    }
    // From here the shared settings are replaced, even if the conversion then fails; the earlier
    // returns leave them untouched. The byte is cleared in the shared record after copying, which
    // is what the one-argument form reads.
    _MONO_SETTINGS& shared = GetMonoSettings();
    shared = settings ? *settings : _MONO_SETTINGS();
    shared.byProportionReversed = 0;
    return ConvertDibToMonochrome(input);
}

LxPackedDib ConvertDibToMonochrome(const LxPackedDib& dib, const _MONO_SETTINGS& settings)
{
    const auto l = dib.Check();
    if (!l || l->compression != BI_RGB || (l->bitCount != 4 && l->bitCount != 8 && l->bitCount != 24))
        return {};
    // Settings may come from a stored record: an unknown method or matrix converts nothing.
    if (settings.nOperation < MONO_DITHER || settings.nOperation > MONO_BINARY)
        return {};
    // The matrix number matters to ordered dither alone, so other methods accept any value there.
    if (settings.nOperation == MONO_DITHER && (settings.nDitherKind < 0 || settings.nDitherKind > 2))
        return {};
    const int w = l->width, h = l->height;
    const BITMAPINFOHEADER src = dib.InfoHeader();
    LxPackedDib out = LxPackedDib::Create(w, h, 1, 2, src.biXPelsPerMeter, src.biYPelsPerMeter);
    const auto ol = out.Check();
    if (!ol)
        return {};
    const qint64 stride = ol->stride;
    std::vector<BYTE> levels;
    // Both the grey table and the level buffer are allocated here.
    try {
        levels = Levels(dib, *l, GreyScale(settings));
    } catch (const std::bad_alloc&) {
        return {};
    }

    // The methods below only ever set bits, so pixels left alone count on the new picture starting
    // out zeroed. Level row y goes to stored row y, both counted from the bottom.
    BYTE* bits = out.Data() + ol->bitsOffset;
    const BYTE* level = levels.data();
    switch (settings.nOperation) {
    case MONO_ERRORDIFFUSION:
        try {
            Diffuse(levels, w, h, bits, stride);
        } catch (const std::bad_alloc&) {
            return {};
        }
        break;
    // A bit stays clear where a pixel is darker than its surroundings by enough to turn the value
    // negative; flat areas, even black ones, come out set.
    case MONO_EDGE:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (EdgeValue(level, w, h, x, y) >= 0)
                    bits[y * stride + (x >> 3)] |= BYTE(0x80 >> (x & 7));
        break;
    // The comparison is strict: at the default 128, level 128 stays clear and 129 is set.
    case MONO_BINARY:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (level[qint64(y) * w + x] > settings.wThreshold)
                    bits[y * stride + (x >> 3)] |= BYTE(0x80 >> (x & 7));
        break;
    default: {
        const auto& matrix = DitherMatrix[settings.nDitherKind];
        for (int y = 0; y < h; ++y) {
            const BYTE* row = level + qint64(y) * w;
            BYTE* out1 = bits + y * stride;
            for (int x = 0; x < w; ++x) {
                // Edge values can run from -1020 to 1275, hence the clamp to the range of the
                // thresholds.
                const int v = settings.bDitherEdge ? std::clamp(EdgeValue(level, w, h, x, y), 0, 255) : row[x];
                // The matrix repeats every four pixels both ways. Level 128 under STANDARD passes
                // 8 and 40 but not 136 and 168 in the first row, and half of all 16 entries.
                // Levels up to 8 set nothing; 249 and above set everything.
                if (v > matrix[y & 3][x & 3])
                    out1[x >> 3] |= BYTE(0x80 >> (x & 7));
            }
        }
        break;
    }
    }

    const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
    // A set bit means a light pixel, so entry 1 is white unless reversed.
    out.SetColorAt(*ol, 0, settings.bReverse ? white : black);
    out.SetColorAt(*ol, 1, settings.bReverse ? black : white);
    return out;
}
