// Drawing of the image object: the picture through its prepared image, trimmed to its clip
// shape, keyed, flipped and tinted, the monochrome paths and the banded fallback, metafiles
// through the player, and the field name or placeholder instead of a picture.
#include "graphics/BitmapObj.h"

#include "platform/DibHelpers.h"
#include "graphics/OutlineList.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeField.h"
#include "layout/UserProfile.h"
#include "layout/drawing/DrawDashLine.h"
#include "layout/drawing/LxGdi.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxMetafile.h"
#include "platform/LxRegion.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"
#include "printer/PrintState.h"

#include <cstring>

namespace {

constexpr DWORD kDrawMonoCache = 0x100;
constexpr DWORD kDrawBilinear = 0x400;
constexpr DWORD kDrawMonoDevice = 0x10000;
// Both tint bits must be set for a grey picture to take the sheet's colours; one alone leaves it
// as it is.
constexpr DWORD kDrawTintA = 0x40;
constexpr DWORD kDrawTintB = 0x400000;
constexpr UINT kBitmapPlaceholderBitmap = 564;
constexpr int kClipShapeCategory = 205;
// A band covers up to 100 rows but the next starts 90 rows on, so neighbours share ten rows and
// rounding between their slices leaves no gap.
constexpr int kBandRows = 100;
constexpr int kBandStep = 90;
constexpr int kThumbnailSide = 120;
constexpr int kFieldNameHeight = 88;
constexpr int kDrawObjectShowsPictures = 0x10;
// Held as qint64 so that it compares with a 64-bit product of width and height, which could
// overflow an int.
constexpr qint64 kMaxDeviceRendering = qint64(64) << 20;  // pixels
// How many times the pixels it shows a screen draws a picture from: past it, the picture is
// first made at the size shown.
constexpr qint64 kMaxScreenShrink = 16;

// Both flags are shared by all image objects. g_inBands lets DrawBitmap through while the bands
// are drawn; without it, forced banding would refuse each band too and nothing would appear.
bool g_forceBanded = false;
bool g_inBands = false;
std::vector<std::pair<int, int>> g_lastBands;

// An empty result means that no header could be read; the drawing methods then draw nothing, and
// GetDrawDib hands the block on as it is.
std::optional<BITMAPINFOHEADER> InfoOf(const QByteArray& dib)
{
    return GetDibInfoHeader(LxPackedDib(dib));
}

// An unweighted sum from 0 to 765, enough to tell which of two palette entries is the darker.
int ColourSum(const RGBQUAD& c)
{
    return c.rgbRed + c.rgbGreen + c.rgbBlue;
}

// RGBQUAD stores blue first while a COLORREF keeps red in its low byte, so pure red 0x0000FF
// becomes {0, 0, 255, 0}.
RGBQUAD Quad(COLORREF c)
{
    return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
}

// The rows [first, last) of a bottom-up DIB (counted from the top) as a DIB of their own.
QByteArray BandDib(const QByteArray& bytes, int first, int last)
{
    const LxPackedDib dib(bytes);
    const auto layout = dib.Check();
    // Only uncompressed rows have a fixed length and place, which the copy below relies on. An
    // empty array tells the caller to skip the band.
    if (!layout || layout->compression != BI_RGB || first < 0 || last > layout->height || first >= last)
        return QByteArray();
    // With a height of 250 and the band 90 to 190, the copy starts at bottom-up row 250 - 190 =
    // 60, which is row 189 from the top, the lowest of the band.
    const int rows = last - first;
    // Width and bit depth stay the same, so a row has the same stride in both blocks and can be
    // copied whole.
    LxPackedDib band = LxPackedDib::Create(layout->width, rows, layout->bitCount, layout->colors,
                                           dib.InfoHeader().biXPelsPerMeter, dib.InfoHeader().biYPelsPerMeter);
    const auto bandLayout = band.Check();
    if (!bandLayout)
        return QByteArray();
    for (int i = 0; i < layout->colors; ++i)
        band.SetColorAt(*bandLayout, i, dib.ColorAt(*layout, i));
    // Bottom-up: the band's lowest row is the picture's row last - 1 from the top.
    for (int r = 0; r < rows; ++r)
        std::memcpy(band.StoredRow(*bandLayout, r), dib.BottomUpRow(*layout, layout->height - last + r),
                    size_t(layout->stride));
    return band.Bytes();
}

// The two-colour DIB of `colour` (itself when `twoColour`, else its conversion) with the colours
// first and second; null when none can be made. The last one made on this thread is handed to
// the next object that shows the same block in the same colours: the objects that show one
// picture then hold and draw one block, not a copy each.
QByteArray SharedMonochrome(const QByteArray& colour, bool twoColour, RGBQUAD first, RGBQUAD second)
{
    struct Last {
        QByteArray colour;
        bool twoColour = false;
        RGBQUAD first{}, second{};
        QByteArray made;
    };
    // One entry per thread needs no lock. It keeps its blocks alive until a later conversion
    // replaces them.
    thread_local Last last;
    // The source block is held, so that its address names no other block while it is kept.
    if (!colour.isEmpty() && colour.constData() == last.colour.constData() && colour.size() == last.colour.size() &&
        twoColour == last.twoColour && first == last.first && second == last.second)
        return last.made;
    LxPackedDib cache = twoColour ? LxPackedDib(colour) : ConvertDibToMonochrome(LxPackedDib(colour));
    const auto layout = cache.Check();
    if (!layout || layout->colors < 2)
        return QByteArray();
    // Only the palette is changed; the pixels keep their indices, so giving new colours needs no
    // second conversion.
    if (!(cache.ColorAt(*layout, 0) == first) || !(cache.ColorAt(*layout, 1) == second)) {
        cache.SetColorAt(*layout, 0, first);
        cache.SetColorAt(*layout, 1, second);
    }
    // Stored only after success, so a block that could not be converted is tried again at the next
    // call.
    last = Last{colour, twoColour, first, second, cache.Bytes()};
    return last.made;
}

}  // namespace

// Stays in force for all image objects until it is set back. DrawBitmap then returns 0 outside the
// bands, which sends DrawImageData to DrawBitmapInBands.
void CBitmapObj::SetForceBandedDraw(bool force) { g_forceBanded = force; }

// The reference is to a shared list that the next banded draw clears, so copy it to keep it. It
// holds the bands passed on for drawing, in rows of the whole picture, without those skipped.
const std::vector<std::pair<int, int>>& CBitmapObj::LastBands() { return g_lastBands; }

// A height of 250 gives (0, 100), (90, 190) and (180, 250); a height of zero or less gives none.
std::vector<std::pair<int, int>> CBitmapObj::BandRows(int height)
{
    std::vector<std::pair<int, int>> bands;
    for (int start = 0; start < height; start += kBandStep) {
        const int end = std::min(start + kBandRows, height);
        bands.emplace_back(start, end);
        // Without this stop a height of 100 would give a second band (90, 100) that lies wholly
        // inside the first.
        if (end >= height)
            break;
    }
    return bands;
}

// Puts both stored rectangles in order in place, and returns true even when an empty target means
// that nothing is drawn.
bool CBitmapObj::DrawContent(LxDC* pDC, DWORD flags)
{
    m_rect.NormalizeRect();
    m_rcPlacement.NormalizeRect();
    // A trimmed picture fills the object's own rectangle with a part of itself, an untrimmed one
    // fills its placement. The frame line follows m_rect in both cases.
    const RECT target = m_bTrimming ? m_rect : m_rcPlacement;
    if (target.Width() > 0 && target.Height() > 0) {
        // The field name replaces picture and frame on screen only; a print shows the picture
        // whatever the profile says.
        if (m_pMergeField && !pDC->IsPrinting() && !(GetUserProfile().DrawObject & kDrawObjectShowsPictures)) {
            DrawFieldName(pDC, m_rect, m_pMergeField->GetDisplayText());
        } else {
            DrawImageData(pDC, flags, target);
            DrawFrameLine(pDC, flags, m_rect);
        }
    }
    return true;
}

void CBitmapObj::DrawPlaceholderClipped(LxDC* pDC)
{
    // Saved so that the narrower clip for a text parent ends with the placeholder.
    const int saved = pDC->SaveDC();
    // Within a text run the placeholder keeps to the text's frame.
    if (m_pParent && std::strcmp(m_pParent->GetRuntimeClass()->m_lpszClassName, "CTextObj") == 0)
        pDC->IntersectClipRect(m_pParent->m_rect.Normalized());
    DrawPlaceholder(pDC, m_pMergeField ? 0 : kBitmapPlaceholderBitmap);
    pDC->RestoreDC(saved);
}

void CBitmapObj::DrawImageData(LxDC* pDC, DWORD flags, const RECT& dest)
{
    if (!pDC)
        return;
    // An object without data counts as KindNone whatever its kind says, and so gets the
    // placeholder.
    switch (GetDataSize() > 0 ? GetImageKind() : int(KindNone)) {
    case KindBitmap: {
        const RECT source = m_bTrimming ? m_rcSource : ImageRect();
        // A result of 0 comes when banding is forced or the monochrome rendering was not made; the
        // picture is then drawn band by band.
        if (!DrawBitmap(pDC, flags, dest, source))
            DrawBitmapInBands(pDC, flags, dest);
        break;
    }
    case KindPlaceable:
    case KindEnhanced:
        DrawMetafile(pDC, flags, m_imageData, dest);
        break;
    default:
        DrawPlaceholderClipped(pDC);
        break;
    }
}

// Builds the shape in the coordinates it is given and cuts it to `within`. The region is assigned
// only on success, so after FALSE it still holds what the caller had in it.
BOOL CBitmapObj::CreateClipRegion(LxRegion& region, int x, int y, int width, int height, const QRect& within) const
{
    const LxRect r(x, y, x + width, y + height);
    switch (m_nClipShape) {
    case Rectangle:
        region = LxRegion::Rect(r);
        if (!within.isEmpty())
            region = LxRegion(region.ToQRegion().intersected(within));
        return TRUE;
    case Ellipse: region = LxRegion::Ellipse(r, within); return TRUE;
    default:
        break;
    }
    if (m_nClipShape < Zigzagged || m_nClipShape > Heart || width <= 0 || height <= 0)
        return FALSE;
    COutlineList list(kClipShapeCategory);
    // Shapes are numbered one above their place in the outline list. The outline must be loaded
    // and then scaled to the rectangle before its points are read.
    if (!list.Load(m_nClipShape - 1, r, m_nAngle) || !list.ScaleToRect() || !list.GetFirst())
        return FALSE;
    const CPolyPolygon* shape = list.GetFirst();
    region =
        LxRegion::PolyPolygon(shape->m_points.data(), shape->m_counts.data(), shape->m_nPolygons, ALTERNATE, within);
    return TRUE;
}

// Returns the saved DC state, which the caller must restore once the picture is drawn, or 0 when
// no clip was set and there is nothing to restore.
int CBitmapObj::SelectTrimmingClip(LxDC* pDC, const RECT& dest) const
{
    LxRect device = dest;
    pDC->LPtoDP(device);
    device.NormalizeRect();
    // A shape far larger than the page is made where the page can show it, and its rows are
    // counted before they are made; where nothing shows, the clip leaves nothing.
    const QRect seen = QRect(device.left, device.top, device.Width() + 1, device.Height() + 1) & pDC->ClipBounds();
    if (!seen.isEmpty() && !pDC->CountRegionRows(seen.height(), 4))
        return 0;
    LxRegion region;
    if (!seen.isEmpty() &&
        !CreateClipRegion(region, device.left, device.top, device.Width() + 1, device.Height() + 1, seen))
        return 0;
    // The state is saved only once the region exists, so the early returns above leave no saved
    // state behind.
    const int saved = pDC->SaveDC();
    pDC->SelectClipRgn(&region, RGN_AND);
    return saved;
}

// The two colours are written only when a current page exists; on false they keep the caller's
// values.
bool CBitmapObj::SheetColours(COLORREF& fore, COLORREF& back) const
{
    if (!m_pDocument || !m_pDocument->GetCurrentPage())
        return false;
    const CLayoutSheet* sheet = m_pDocument->GetCurrentSheet();
    fore = sheet->paperInk;
    back = sheet->paperColor;
    return true;
}

// The cheap conditions come first, as the grey test has to look at the picture. Its answer is kept
// in m_nGreyTest: 0 not tested, 1 not grey, 2 grey. DrawMetafile uses the same field with the same
// values.
bool CBitmapObj::UsesGreyTint(LxDC* pDC, DWORD flags, const QByteArray& dib)
{
    if (pDC->IsPrinting() || GetImageKind() != KindBitmap || (flags & (kDrawTintA | kDrawTintB)) != (kDrawTintA | kDrawTintB))
        return false;
    if (Query(LxQuery::HasMergeField, 0, nullptr))
        return false;
    if (m_nGreyTest == 0)
        m_nGreyTest = CPreparedImage::IsGrey24(dib) ? 2 : 1;
    return m_nGreyTest == 2;
}

// Chooses the block to draw: the picture with its effects, or a two-colour version that carries
// the DC's text and background colours. Where no two-colour version can be made, the colour block
// is returned so that the picture still shows.
QByteArray CBitmapObj::GetDrawDib(LxDC* pDC, DWORD flags)
{
    // Must run before m_effectCache is read, since the next line chooses by whether that cache is
    // empty.
    EnsureEffectCache();
    const QByteArray& colour = !m_effectCache.isEmpty() ? m_effectCache : m_imageData;
    const auto info = InfoOf(colour);
    if (!info)
        return colour;
    const bool oneBit = info->biBitCount == 1;
    const bool printing = pDC && pDC->IsPrinting();
    const bool mono = (printing && GetPrintPreviewBand()) || info->biClrUsed == 2 || oneBit ||
                      ((flags & kDrawMonoCache) && !printing && oneBit);
    if (!mono)
        return colour;
    const LxPackedDib colourDib(colour);
    const auto colourLayout = colourDib.Check();
    // The darker entry takes the text colour. A one-bit palette of white then black has the sums
    // 765 and 0, so darkFirst is false: entry 0 gets the background and entry 1 the text colour. A
    // converted picture counts as dark first.
    bool darkFirst = !oneBit;
    if (oneBit && colourLayout && colourLayout->colors >= 2)
        darkFirst = ColourSum(colourDib.ColorAt(*colourLayout, 0)) < ColourSum(colourDib.ColorAt(*colourLayout, 1));
    const COLORREF text = pDC ? pDC->GetTextColor() : 0, bk = pDC ? pDC->GetBkColor() : 0xFFFFFF;
    const RGBQUAD first = Quad(darkFirst ? text : bk), second = Quad(darkFirst ? bk : text);
    // Made when first needed (most pictures never show it), then only given other colours.
    const bool made = !m_monoCache.isEmpty();
    // The DC's colours can differ from one draw to the next, so the cache is used as it stands
    // only while both palette entries match.
    if (made) {
        const LxPackedDib cache(m_monoCache);
        const auto layout = cache.Check();
        if (layout && layout->colors >= 2 && cache.ColorAt(*layout, 0) == first && cache.ColorAt(*layout, 1) == second)
            return m_monoCache;
    }
    // An existing cache is already two-coloured and is only recoloured; the costlier conversion
    // from the colour block happens once.
    const QByteArray shared = SharedMonochrome(made ? m_monoCache : colour, made || oneBit, first, second);
    if (shared.isEmpty())
        return colour;
    m_monoCache = shared;
    return m_monoCache;
}

// Returns 1 when the drawing has been dealt with and 0 when the caller should fall back to the
// bands. DrawBitmapInBands calls it again for each band, with that band in place of the picture.
int CBitmapObj::DrawBitmap(LxDC* pDC, DWORD flags, const RECT& dest, const RECT& source)
{
    if (!pDC || m_imageData.isEmpty() || GetImageKind() != KindBitmap)
        return 0;
    if (g_forceBanded && !g_inBands)
        return 0;
    const RECT d = dest.Normalized();
    const int saved = m_bTrimming ? SelectTrimmingClip(pDC, d) : 0;
    int result = 1;
    if (flags & kDrawMonoDevice) {
        result = DrawMonochromeDevice(pDC, d) ? 1 : 0;
    } else {
        const QByteArray dib = GetDrawDib(pDC, flags);
        CPreparedImage::Options options;
        options.keyed = m_bTransparent != 0;
        // The mask drops the top byte of the COLORREF, which is no part of the colour.
        options.key = m_clrTransparent & 0xFFFFFF;
        options.flip = m_nFlip;
        // Tinting is switched on only if the sheet could supply both colours; otherwise the
        // picture keeps its own.
        if (UsesGreyTint(pDC, flags, dib))
            options.tinted = SheetColours(options.fore, options.back);
        DrawPrepared(pDC, flags, d, QRect(source.left, source.top, source.Width(), source.Height()), dib, options);
    }
    // Restored on failure too, because the banded fallback sets its own clip.
    if (saved)
        pDC->RestoreDC(saved);
    return result;
}

void CBitmapObj::DrawPrepared(LxDC* pDC, DWORD flags, const RECT& dest, const QRect& source, const QByteArray& dib,
                              const CPreparedImage::Options& options)
{
    const auto info = InfoOf(dib);
    if (!info)
        return;
    const QSize whole(info->biWidth, std::abs(info->biHeight));
    LxRect device = dest;
    pDC->LPtoDP(device);
    const QSize target(std::abs(device.Width()), std::abs(device.Height()));
    const bool oneBit = InfoOf(m_imageData) && InfoOf(m_imageData)->biBitCount == 1;
    // A difference of one pixel counts as rounding, not scaling: a picture 200 wide shown at 201
    // is not smoothed. One-bit pictures stay sharp under kDrawMonoCache, but the printing flag
    // below overrides both.
    bool smooth = (std::abs(target.width() - whole.width()) > 1 || std::abs(target.height() - whole.height()) > 1) &&
                  !((flags & kDrawMonoCache) && oneBit);
    if (pDC->IsPrinting() && (flags & kDrawBilinear))
        smooth = true;
    // A print target is handed no more pixels than it shows the part at: a large picture on a
    // small frame goes out at the printer's resolution, not at its own. The screen draws from
    // the whole picture, unless that is more than kMaxScreenShrink times the pixels it shows:
    // many small frames of a large picture would otherwise each sample, and hold, all of it.
    // Its size follows from the frame's size alone, so that objects of one size share the image
    // wherever they stand.
    const QSize shown(pDC->LPtoDPX(std::abs(dest.right - dest.left)), pDC->LPtoDPY(std::abs(dest.bottom - dest.top)));
    // Never larger than the source, so nothing is enlarged here, and at least 1 by 1, so a tiny
    // frame still yields an image.
    const QSize needed = shown.boundedTo(source.size()).expandedTo(QSize(1, 1));
    // On screen, a source of 1000 by 800 shown at 200 by 160 has 800,000 pixels against 16 *
    // 32,000 = 512,000 and is shrunk first. At 250 by 200 the limit is exactly 800,000 and the
    // whole picture is used.
    const bool shrunk = pDC->IsPrinting() ? needed != source.size()
                                          : qint64(source.width()) * source.height() >
                                                kMaxScreenShrink * needed.width() * needed.height();
    // A source that reaches outside the picture, or a scaled image that comes back null, goes on
    // to the full image below.
    if (shrunk && QRect(QPoint(0, 0), whole).contains(source)) {
        const QImage& part = m_prepared.GetScaled(dib, options, source, needed, !smooth);
        if (!part.isNull()) {
            // A part already made at the target size, within a pixel, is not smoothed again, which
            // would only blur it.
            const bool stretched =
                std::abs(part.width() - target.width()) > 1 || std::abs(part.height() - target.height()) > 1;
            pDC->DrawImage(dest, part, part.rect(), smooth && stretched);
            return;
        }
    }
    const QImage& image = m_prepared.Get(dib, options);
    if (!image.isNull())
        pDC->DrawImage(dest, image, source, smooth);
}

// Scales the picture to device pixels first and reduces it to two colours afterwards, so that each
// dot of the error diffusion falls on one device pixel. Scaling after the reduction would spoil
// the dot pattern.
BOOL CBitmapObj::DrawMonochromeDevice(LxDC* pDC, const RECT& dest)
{
    LxRect device = dest;
    pDC->LPtoDP(device);
    device.NormalizeRect();
    // Nothing to show counts as done; FALSE would start the banded drawing for no purpose.
    if (device.Width() <= 0 || device.Height() <= 0)
        return TRUE;
    // A rendering this large is left to the banded drawing.
    if (qint64(device.Width()) * device.Height() > kMaxDeviceRendering)
        return FALSE;
    const QByteArray& colour = !m_effectCache.isEmpty() ? m_effectCache : m_imageData;
    CPreparedImage::Options options;
    options.flip = m_nFlip;
    // A local image keeps this one-off rendering out of m_prepared, which holds what the ordinary
    // path draws from.
    CPreparedImage whole;
    const QImage& picture = whole.Get(colour, options);
    if (picture.isNull())
        return FALSE;
    QImage rendered = picture.scaled(device.Width(), device.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (rendered.isNull())
        return FALSE;
    _MONO_SETTINGS settings;
    settings.nOperation = MONO_ERRORDIFFUSION;
    const LxPackedDib mono = ConvertDibToMonochrome(CreateDibFromBitmap(rendered), settings);
    const QImage bits = CPreparedImage::FromDib(mono.Bytes());
    if (bits.isNull() || bits.height() != device.Height())
        return FALSE;
    return pDC->StretchBlt(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, bits, 0, 0, bits.width(),
                           bits.height(), SRCCOPY)
               ? TRUE
               : FALSE;
}

// Puts each band in turn into the object's own data members and lets DrawBitmap draw it as if it
// were the whole picture, then puts the members back. During the loop the object does not hold its
// real picture.
void CBitmapObj::DrawBitmapInBands(LxDC* pDC, DWORD flags, const RECT& dest)
{
    g_lastBands.clear();
    EnsureEffectCache();
    const QByteArray colour = !m_effectCache.isEmpty() ? m_effectCache : m_imageData;
    const auto info = InfoOf(colour);
    // BandDib counts rows from the bottom, so only bottom-up pictures, with a positive height, are
    // drawn in bands.
    if (!info || info->biHeight <= 0)
        return;
    const int height = info->biHeight;
    const RECT d = dest.Normalized();
    const RECT source = m_bTrimming ? RECT(m_rcSource).Normalized() : ImageRect();
    if (source.Height() <= 0)
        return;

    // Trimming is applied once around the whole draw; each band is drawn untrimmed.
    const int saved = m_bTrimming ? SelectTrimmingClip(pDC, d) : 0;
    // These copies are what the members are restored from after the loop, so an exit added inside
    // the loop must restore them too, along with g_inBands.
    const QByteArray image = m_imageData, effect = m_effectCache, mono = m_monoCache;
    const int trimming = m_bTrimming;
    m_bTrimming = 0;
    g_inBands = true;
    for (const auto& [first, last] : BandRows(height)) {
        // Only the band's rows that lie in the trimmed source are drawn; a band wholly outside it
        // is skipped.
        const int top = std::max(first, int(source.top)), bottom = std::min(last, int(source.bottom));
        if (top >= bottom)
            continue;
        const QByteArray band = BandDib(colour, first, last);
        if (band.isEmpty())
            continue;
        m_imageData = band;
        // GetDrawDib prefers the effect cache to the image data, so the band must stand in both.
        // The colour block was taken with its effects already in it.
        m_effectCache = band;
        // A two-colour cache left from the band before would be recoloured and drawn in place of
        // this band.
        m_monoCache.clear();
        // Each edge is worked out from the top of the whole target, so rounding does not add up.
        // With 250 source rows on a height of 500, the band 90 to 190 covers 180 to 380, and the
        // band before it ends at 200.
        const RECT slice(d.left, d.top + MulDiv(d.Height(), top - source.top, source.Height()), d.right,
                         d.top + MulDiv(d.Height(), bottom - source.top, source.Height()));
        // Rows are counted from the start of the band here: with a source top of 120, the band 90
        // to 190 is read from its row 30.
        const RECT bandSource(source.left, top - first, source.right, bottom - first);
        g_lastBands.emplace_back(first, last);
        DrawBitmap(pDC, flags, slice, bandSource);
    }
    g_inBands = false;
    m_bTrimming = trimming;
    m_imageData = image;
    m_effectCache = effect;
    m_monoCache = mono;
    if (saved)
        pDC->RestoreDC(saved);
}

// Plays the records straight to the DC unless the picture is all grey and the sheet's colours
// apply; then it is played into an image that can be tinted.
void CBitmapObj::DrawMetafile(LxDC* pDC, DWORD flags, const QByteArray& data, const RECT& dest)
{
    if (!pDC)
        return;
    const RECT d = dest.Normalized();
    if (pDC->IsPrinting() || !m_pDocument || m_pMergeField || (flags & (kDrawTintA | kDrawTintB)) != (kDrawTintA | kDrawTintB)) {
        // Forgets the answer, so the next draw that may tint tests the picture again.
        m_nGreyTest = 0;
    } else if (m_nGreyTest == 0) {
        // A small thumbnail tells whether the picture is all grey.
        const QRect side(0, 0, kThumbnailSide, kThumbnailSide);
        m_thumbnail.GetPlayed(data, {}, side.size(), side, QSize(96, 96));
        m_nGreyTest = m_thumbnail.PlayedIsGrey() ? 2 : 1;
    }
    COLORREF fore = 0, back = 0xFFFFFF;
    if (m_nGreyTest != 2 || !SheetColours(fore, back)) {
        LxMetafile::Play(*pDC, data, d, m_metafileDecodes);
        return;
    }
    // Tinted: the visible part is played into an image, coloured, then drawn.
    LxRect device = d;
    pDC->LPtoDP(device);
    device.NormalizeRect();
    // Only what falls on the device is rendered, so a greatly enlarged picture needs no image
    // larger than the device.
    const QRect visible = QRect(device.left, device.top, device.Width(), device.Height())
                              .intersected(QRect(0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES)));
    if (visible.isEmpty())
        return;
    CPreparedImage::Options options;
    options.tinted = true;
    options.fore = fore;
    options.back = back;
    // The frame keeps its full size and is shifted against the visible part: a picture 300 wide
    // that starts at -50 has a visible width of 250 and a frame that starts at -50, so the scale
    // does not change.
    const QRect frame(device.left - visible.left(), device.top - visible.top(), device.Width(), device.Height());
    const QImage& picture = m_prepared.GetPlayed(data, options, visible.size(), frame,
                                                 QSize(pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY)));
    if (picture.isNull())
        return;
    // QRect's right and bottom name the last pixel inside, while this rectangle's edges lie one
    // past it, hence the + 1.
    LxRect target(visible.left(), visible.top(), visible.right() + 1, visible.bottom() + 1);
    pDC->DPtoLP(target);
    pDC->DrawImage(target, picture, picture.rect(), false);
}

void CBitmapObj::DrawFieldName(LxDC* pDC, const RECT& rect, const QString& text)
{
    if (!pDC || text.isEmpty())
        return;
    LOGFONTW lf;
    const QString face = QStringLiteral("Arial");
    std::copy(face.utf16(), face.utf16() + face.size(), lf.lfFaceName);
    lf.lfHeight = kFieldNameHeight;
    lf.lfWidth = 0;
    const LxFont font(lf);
    if (!font.IsValid())
        return;
    std::vector<WORD> glyphs;
    std::vector<int> advances;
    int width = 0;
    for (QChar c : text) {
        GLYPHMETRICS gm{};
        // A character whose metrics cannot be had counts as zero wide, so the width and the
        // advances still agree.
        const int advance = font.GetGlyphOutline(c.unicode(), GGO_METRICS, &gm) == int(GDI_ERROR) ? 0 : gm.gmCellIncX;
        glyphs.push_back(c.unicode());
        advances.push_back(advance);
        width += advance;
    }
    TEXTMETRICW tm{};
    font.GetTextMetrics(&tm);
    const RECT r = rect.Normalized();
    // Single line, centred vertically, and across only when it fits.
    const double x = width < r.Width() ? r.left + (r.Width() - width) / 2.0 : double(r.left);
    // For a height of 200, an ascent of 80 and a descent of 20, the baseline lies 50 + 80 = 130
    // below the top.
    const double baseline = r.top + (r.Height() - (tm.tmAscent + tm.tmDescent)) / 2.0 + tm.tmAscent;
    LxGlyphRun run;
    // The run only points into the two vectors, so they must stay unchanged until FillRun has
    // returned.
    run.glyphs = glyphs.data();
    run.advances = advances.data();
    run.count = int(glyphs.size());
    // The values are character codes, not glyph numbers of the font.
    run.glyphIndices = false;
    const int saved = pDC->SaveDC();
    pDC->IntersectClipRect(r);
    LxTextDraw::FillRun(*pDC, font, run, QPointF(x, baseline), 0, pDC->GetTextColor());
    pDC->RestoreDC(saved);
}

void CBitmapObj::DrawFrameLine(LxDC* pDC, DWORD flags, const RECT& rect)
{
    const RECT r = rect.Normalized();
    // A rectangle of four units or less either way gets no frame.
    if (!pDC || r.Width() <= 4 || r.Height() <= 4)
        return;
    CLxGdi gdi;
    gdi.Select(pDC, this, flags);
    const int oldRop = pDC->SetROP2(R2_COPYPEN);
    CDrawDashLine dash(pDC, 0, 0, flags, m_pDocument);
    // Only bitmaps are clipped to a shape; a metafile or placeholder is framed with a plain
    // rectangle even when trimming is on.
    const bool trimmed = m_bTrimming && GetDataSize() > 0 && GetImageKind() == KindBitmap;
    if (trimmed && m_nClipShape == Ellipse) {
        dash.DrawEllipse(pDC, r);
    } else if (trimmed && m_nClipShape >= Zigzagged && m_nClipShape <= Heart) {
        // Loads the outline that CreateClipRegion uses, but over the logical rectangle, so that
        // the line follows the edge of the trimmed picture.
        COutlineList list(kClipShapeCategory);
        if (list.Load(m_nClipShape - 1, r, m_nAngle) && list.ScaleToRect() && list.GetFirst()) {
            const CPolyPolygon* shape = list.GetFirst();
            size_t at = 0;
            // The points of all polygons lie one after another. With counts of 4 and 3 the
            // polygons start at 0 and 4; a count that would run past the points is not drawn.
            for (int count : shape->m_counts) {
                if (count > 0 && at + size_t(count) <= shape->m_points.size())
                    dash.DrawPolygon(pDC, shape->m_points.data() + at, count);
                at += size_t(std::max(count, 0));
            }
        }
    } else {
        dash.DrawRectangle(pDC, r);
    }
    // Undone in reverse order: the raster mode was changed after gdi made its selections.
    pDC->SetROP2(oldRop);
    gdi.Restore(pDC);
}
