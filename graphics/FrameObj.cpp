/*
 * Draws, hit-tests and stores a hollow border in one of two ways, chosen by category through
 * OutlineCategory. Tile designs go from DrawContent to DrawTiles, which finds the sheet with
 * GetTileSource, gets a scaled and turned tile from the TileBitmap cache and lays out its corners
 * and edges. Outline designs go to DrawOutline, which stretches a numbered outline over the
 * rectangle. Category, style and centre flag start from the panel defaults and can then be
 * replaced by the archive, legacy and XML readers. A style has meaning only within its category,
 * so the two must change together.
 */
#include "graphics/FrameObj.h"

#include "platform/DibHelpers.h"
#include "graphics/FramePanel.h"
#include "graphics/OutlineList.h"
#include "layout/GeometryHelpers.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "layout/drawing/DecorationDrawing.h"
#include "layout/drawing/LxGdi.h"
#include "layout/drawing/PatternFill.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"
#include "platform/LxResources.h"
#include "platform/LxWorkProbe.h"

#include <QIODevice>
#include <QtEndian>

#include <deque>

IMPLEMENT_SERIAL(CFrameObj, CLxObj, 1)

namespace {

constexpr UINT kFrameStringTypeName = 1162;
constexpr UINT kFrameCapabilities = 0x2A;
// This bit alone selects just the frame's own category, style and centre flag; the full mask below
// selects them together with the base class groups.
constexpr UINT kFrameOwnGroupsOnly = 0x80000000u;
constexpr UINT kFrameAllGroups = 0xFFFFFFFFu;
constexpr int kFrameLegacyBlock = 14;
constexpr int kLowResolutionLimit = 225;
// Compared with the outline number, which is the style plus one, so styles from 32 up are filled
// without a pen line.
constexpr int kFirstInvisibleOutline = 33;
// Draw flag that keeps tiles at their sheet pixel size and switches off the stretched centre of
// outline designs.
constexpr DWORD kDesignSize = 0x8000;
// The names stand in the order of the Category enum, whose numbers they map to; reordering either
// one changes the meaning of saved layouts.
const QString kFrameCategories = QStringLiteral("THIN=0,THICK,SPECIAL,SIMPLE,SPECIAL2,SPECIAL3");

// Answers the outline list number, or 0 for tile designs and unknown categories, so callers also
// use the result as the test for outline drawing.
int OutlineCategory(int category)
{
    switch (category) {
    case CFrameObj::Special:
        return 204;
    case CFrameObj::Special2:
        return 300;
    case CFrameObj::Special3:
        return 301;
    default:
        return 0;
    }
}

// A tile is the same on every draw of its design at one size and angle: it is cut from its
// sheet, scaled and turned once, not once a frame (a page of 20,000 small frames spent seconds
// remaking it). A few designs are drawn at a time; the oldest make room.
struct FrameTile {
    qint64 sheet;
    int tile, size, angle;
    QImage bitmap;
};
constexpr size_t kKeptTiles = 32;
// Tile bitmaps cut from the sheets (each design, size and angle once while it is kept).
LxWorkProbe g_tilesBuilt("CFrameObj.TilesBuilt");

// The cache outlives the call and is shared by all frames. A hit needs the same image cache key,
// so it depends on the sheet being the same cached image each time.
QImage TileBitmap(const QImage& sheet, int tile, int size, int angle)
{
    static std::deque<FrameTile> kept;
    for (const FrameTile& t : kept)
        if (t.sheet == sheet.cacheKey() && t.tile == tile && t.size == size && t.angle == angle)
            return t.bitmap;
    g_tilesBuilt.Add();
    const int t = sheet.width() / 10;
    QImage bitmap;
    // Sheets hold ten tiles a row. With t = 24, tile 13 is column 3 of row 1, the source rectangle
    // (72, 24, 96, 48).
    const RECT source((tile % 10) * t, (tile / 10) * t, (tile % 10) * t + t, (tile / 10) * t + t);
    // A failure is kept as a null bitmap too, so it is not tried again while the entry lasts;
    // DrawTiles then draws nothing.
    if (!ExtractMonoBitmap(sheet, bitmap, source, RECT(0, 0, size, size)) || !RotateBitmapByAngle(bitmap, angle))
        bitmap = QImage();
    // The front is the entry made first, not the one used least recently: a hit does not move its
    // entry.
    if (kept.size() >= kKeptTiles)
        kept.pop_front();
    kept.push_back({sheet.cacheKey(), tile, size, angle, bitmap});
    return bitmap;
}

}  // namespace

CFrameObj::CFrameObj()
{
    LoadStyleFromPanel(kFrameAllGroups);
}

CFrameObj::CFrameObj(const RECT& rect) : CLxObj(rect)
{
    LoadStyleFromPanel(kFrameAllGroups);
}

// The double remainder brings even a negative category into the table (-1 becomes 5), so the
// lookup cannot leave the array. A Thick style of 15 comes back as 9, the last of ten.
int CFrameObj::ClampStyle(int category, int style)
{
    const int count = kStyleCounts[((category % kCategoryCount) + kCategoryCount) % kCategoryCount];
    return std::clamp(style, 0, count - 1);
}

void CFrameObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The three words form the stored record, so their order and width must match the reading
        // branch below.
        ar << WORD(m_nCategory) << WORD(m_nStyle) << WORD(m_bStretchCenter);
    } else {
        WORD category = 0, style = 0, center = 0;
        ar >> category >> style >> center;
        m_nCategory = category;
        m_nStyle = style;
        m_bStretchCenter = center;
    }
}

// Estimates the hollow from the rectangle alone, without loading artwork, so hit testing stays
// independent of the drawing context.
RECT CFrameObj::GetInnerRect() const
{
    RECT r = m_rect.Normalized();
    const int64_t w = r.Width(), h = r.Height();
    int64_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    if (OutlineCategory(m_nCategory)) {
        // Angles are folded into 0 to 179 first, so 200 counts as 20 and the ends lie left and
        // right; from 45 on they lie at top and bottom.
        if (((m_nAngle % 180) + 180) % 180 < 45) {
            // With a stretched centre each end is as long as the frame is high, otherwise a third
            // of the width. A 1200 by 300 frame keeps a hollow 600 wide in the first case and 400
            // in the second; both are 240 high.
            const int64_t end = m_bStretchCenter ? h : w / 3;
            left += end;
            right -= end;
            top += h / 10;
            bottom -= h / 10;
        } else {
            const int64_t end = m_bStretchCenter ? w : h / 3;
            top += end;
            bottom -= end;
            left += w / 10;
            right -= w / 10;
        }
    } else {
        const int64_t u = m_nCategory == Thick ? 64 : (m_nCategory == Simple && m_nStyle >= 12) ? 48 : 32;
        // Takes one border unit plus half of what does not fill whole units. For a width of 1000
        // and u = 32 the remainder is 8, so each side loses 36 and 928 remains, exactly 29 units.
        left += u + (w % u) / 2;
        right -= u + (w % u) / 2;
        top += u + (h % u) / 2;
        bottom -= u + (h % u) / 2;
    }
    // A frame too small for its border has no hollow; Intersects then treats the whole rectangle
    // as solid.
    if (left >= right || top >= bottom)
        return RECT();
    return RECT(LONG(left), LONG(top), LONG(right), LONG(bottom));
}

BOOL CFrameObj::Intersects(const RECT& rect) const
{
    if (!CLxObj::Intersects(rect))
        return FALSE;
    const RECT inner = GetInnerRect();
    const RECT r = rect.Normalized();
    // Only a rectangle strictly inside the hollow misses the frame; one that touches the hollow's
    // edge still hits.
    if (!inner.IsRectEmpty() && inner.left < r.left && inner.top < r.top && r.right < inner.right && r.bottom < inner.bottom)
        return FALSE;
    return TRUE;
}

void CFrameObj::GetTypeName(QString& name) const
{
    name = LxResources::LoadString(kFrameStringTypeName);
}

CLxPanel* CFrameObj::GetPanel() const
{
    return CLxPanelList::Instance().Singleton<CFramePanel>();
}

UINT CFrameObj::GetCapabilities(UINT mask) const
{
    return mask & kFrameCapabilities;
}

int CFrameObj::CopyStyle(const CLxObj* source, UINT mask)
{
    // The base is skipped when the own-groups bit is set without the full mask. The frame's own
    // fields below are copied under any mask, provided the source is a frame.
    if (mask == kFrameAllGroups || !(mask & kFrameOwnGroupsOnly))
        CLxObj::CopyStyle(source, mask);
    if (const auto* other = dynamic_cast<const CFrameObj*>(source)) {
        m_nCategory = other->m_nCategory;
        m_nStyle = other->m_nStyle;
        m_bStretchCenter = other->m_bStretchCenter;
    }
    return TRUE;
}

// The own fields are taken only for the two exact masks that include them; any other mask leaves
// them alone and passes on the base result. The constructors rely on this for their starting
// values.
int CFrameObj::LoadStyleFromPanel(UINT mask, int unused, CLxPanel* panel)
{
    const int result = mask != kFrameOwnGroupsOnly ? CLxObj::LoadStyleFromPanel(mask, unused, panel) : 0;
    if (!panel)
        panel = GetPanel();
    auto* own = dynamic_cast<CFramePanel*>(panel);
    if ((mask == kFrameOwnGroupsOnly || mask == kFrameAllGroups) && own) {
        m_nCategory = own->m_nCategory;
        m_nStyle = own->m_nStyle;
        m_bStretchCenter = own->m_bStretchCenter;
        return TRUE;
    }
    return result;
}

int CFrameObj::StoreStyleToPanel(UINT mask, int colorSelector, CLxPanel* panel)
{
    const int result = mask != kFrameOwnGroupsOnly ? CLxObj::StoreStyleToPanel(mask, colorSelector, panel) : 0;
    if (!panel)
        panel = GetPanel();
    auto* own = dynamic_cast<CFramePanel*>(panel);
    if ((mask == kFrameOwnGroupsOnly || mask == kFrameAllGroups) && own) {
        own->m_nCategory = m_nCategory;
        own->m_nStyle = m_nStyle;
        own->m_bStretchCenter = m_bStretchCenter;
        return TRUE;
    }
    return result;
}

LxObjPtr CFrameObj::Clone()
{
    auto copy = MakeLxObj<CFrameObj>();
    copy->CopyFrom(*this);
    // The full mask brings over category, style and centre flag, for which this class has no
    // CopyFrom of its own.
    copy->CopyStyle(this, kFrameAllGroups);
    return copy;
}

int CFrameObj::Query(int code, intptr_t param, void* out)
{
    if (code == LxQuery::ContentKind)
        return LxContentKind::Frame;
    return CLxObj::Query(code, param, out);
}

BOOL CFrameObj::UsesHighResolution(const LxDC* pDC) const
{
    if (!pDC || !pDC->IsPrinting())
        return FALSE;
    // While printing, an unknown document, sheet or printer counts as high resolution.
    if (!m_pDocument)
        return TRUE;
    const CLayoutSheet* sheet = m_pDocument->GetCurrentSheet();
    if (!sheet || !sheet->printer)
        return TRUE;
    return sheet->GetPrinterResolution().cx > kLowResolutionLimit ? TRUE : FALSE;
}

// The high-resolution sheet has the lower number for Thin and the first Simple designs, but the
// higher one for Thick and the later Simple designs.
BOOL CFrameObj::GetTileSource(int category, int style, BOOL high, UINT& sheet, int& tile)
{
    tile = style;
    switch (category) {
    case Thin:
        sheet = high ? 602 : 603;
        break;
    case Thick:
        sheet = high ? 601 : 600;
        break;
    case Simple:
        // Simple designs are split over two sheets: style 12 is tile 0 of the second one and style
        // 20 is its tile 8.
        if (style >= 12) {
            sheet = high ? 607 : 606;
            tile = style - 12;
        } else {
            sheet = high ? 604 : 605;
        }
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

bool CFrameObj::DrawContent(LxDC* pDC, DWORD flags)
{
    // Monochrome output takes the colour already set in the context instead of the object's pen
    // colour.
    const COLORREF color = (flags & LxDraw::MonoMask) ? pDC->GetTextColor() : GetColor(LxColorKind::Pen);
    if (OutlineCategory(m_nCategory))
        DrawOutline(pDC, flags, color);
    else if (m_nCategory == Thin || m_nCategory == Thick || m_nCategory == Simple)
        DrawTiles(pDC, flags, color);
    return true;
}

void CFrameObj::DrawTiles(LxDC* pDC, DWORD flags, COLORREF color)
{
    const BOOL high = UsesHighResolution(pDC);
    UINT sheetId = 0;
    int tile = 0;
    // Stored styles are not checked on every path: a design past the sheet draws nothing.
    if (m_nStyle < 0 || m_nStyle >= kStyleCounts[m_nCategory] || !GetTileSource(m_nCategory, m_nStyle, high, sheetId, tile))
        return;
    const QImage sheet = LoadCachedBitmap(sheetId);
    const int t = sheet.width() / 10;
    // The tile's whole row must lie on the sheet: tile 13 with t = 24 needs a height of at least
    // 48. A sheet that failed to load has t = 0 and ends here as well.
    if (t <= 0 || (tile / 10 + 1) * t > sheet.height())
        return;
    // A low-resolution pixel becomes four units and a high-resolution one two, so tiles of 24 and
    // 48 pixels both give c = 96. The tile is a grid of three by three cells, here with d = 32.
    const int c = (flags & kDesignSize) ? t : t * 720 / (high ? 360 : 180);
    const int d = c / 3;
    if (d <= 0)
        return;
    const RECT whole = m_rect.Normalized();
    RECT r = whole;
    // Rounds the size to whole cells so that no edge cell is cut. With d = 32 a width of 100
    // becomes 96; the added 1 lets a width of 95 reach 96 as well.
    r.right = r.left + LONG((int64_t(whole.Width()) + 1) / d * d);
    r.bottom = r.top + LONG((int64_t(whole.Height()) + 1) / d * d);
    CenterRectOn(whole, r);
    // A border narrower than a third of a tile shows nothing: no tile is made for it.
    if (r.Width() < d || r.Height() < d)
        return;
    const QImage bitmap = TileBitmap(sheet, tile, c, m_nAngle);
    if (bitmap.isNull())
        return;

    const int ppi = pDC->GetDeviceCaps(LOGPIXELSX);
    // COLORONCOLOR drops surplus pixel rows, while BLACKONWHITE merges them in favour of black,
    // which keeps thin lines. A 96 dpi screen gets the first, a 600 dpi printer the second.
    const int oldStretch = pDC->SetStretchBltMode(ppi >= 90 && ppi <= 360 ? COLORONCOLOR : BLACKONWHITE);
    const COLORREF oldText = pDC->SetTextColor(color);
    const COLORREF oldBack = pDC->SetBkColor(RGB(255, 255, 255));
    CLxGdi gdi;
    // Counted from the tile's far side, because c need not divide by three: c = 64 gives d = 21
    // and far = 43, not 42.
    const int far = c - d;
    gdi.BlitMasked(pDC, r.left, r.top, d, d, bitmap, 0, 0);
    gdi.BlitMasked(pDC, r.right - d, r.top, d, d, bitmap, far, 0);
    gdi.BlitMasked(pDC, r.left, r.bottom - d, d, d, bitmap, 0, far);
    gdi.BlitMasked(pDC, r.right - d, r.bottom - d, d, d, bitmap, far, far);
    if (r.Width() >= t) {
        // The middle cell of the tile's top row is repeated between the corners: a border 320 wide
        // with d = 32 takes eight of them. The other edges use their own middle cells.
        gdi.TileBlitMasked(pDC, r.left + d, r.top, r.Width() - 2 * d, d, bitmap, d, 0, d, d);
        gdi.TileBlitMasked(pDC, r.left + d, r.bottom - d, r.Width() - 2 * d, d, bitmap, d, far, d, d);
    }
    if (r.Height() >= t) {
        gdi.TileBlitMasked(pDC, r.left, r.top + d, d, r.Height() - 2 * d, bitmap, 0, d, d, d);
        gdi.TileBlitMasked(pDC, r.right - d, r.top + d, d, r.Height() - 2 * d, bitmap, far, d, d, d);
    }
    pDC->SetBkColor(oldBack);
    pDC->SetTextColor(oldText);
    pDC->SetStretchBltMode(oldStretch);
}

void CFrameObj::DrawOutline(LxDC* pDC, DWORD flags, COLORREF color)
{
    COutlineList list(OutlineCategory(m_nCategory));
    // Outlines are numbered from 1 and styles from 0, hence the added 1 here and in the
    // DrawStretched call.
    const LxPen oldPen = pDC->SelectPen(LxPen(m_nStyle + 1 < kFirstInvisibleOutline ? PS_SOLID : PS_NULL, 1, color));
    const LxBrush oldBrush = pDC->SelectBrush(LxBrush::Solid(color));
    // Alternate filling leaves areas enclosed twice open, so nested contours show as holes.
    const int oldFill = pDC->SetPolyFillMode(ALTERNATE);
    RECT r = m_rect.Normalized();
    r.InflateRect(-1, -1);
    list.DrawStretched(pDC, m_nStyle + 1, r, m_nAngle, m_bStretchCenter && !(flags & kDesignSize));
    pDC->SetPolyFillMode(oldFill);
    pDC->SelectBrush(oldBrush);
    pDC->SelectPen(oldPen);
}

// Answers the number of bytes consumed, base record plus block, or 0 when either read falls short;
// the frame's own fields are then untouched.
int CFrameObj::ImportLegacy(QIODevice& file, int version, QByteArrayView header)
{
    BYTE record[24];
    const int base = ReadLegacyRecord(file, header, record);
    if (base == 0)
        return 0;
    char block[kFrameLegacyBlock];
    if (file.read(block, kFrameLegacyBlock) != kFrameLegacyBlock)
        return 0;
    const auto* b = reinterpret_cast<const uchar*>(block);
    if (qFromLittleEndian<int16_t>(record) == 6) {
        // Values from 20 up are thick designs: 27 gives Thick style 7, while 35 leaves 15 and is
        // held at 9. A negative value becomes Thin style 0.
        const int w = qFromLittleEndian<int16_t>(b + 2);
        m_nCategory = w >= 20 ? Thick : Thin;
        // The remainder can pass the ten thick designs: held within them as the XML reader does.
        m_nStyle = ClampStyle(m_nCategory, w % 20);
    } else {
        m_nCategory = Special;
        // The remainder keeps the style within the 45 Special designs (50 becomes 5); negative
        // remainders become 0.
        m_nStyle = std::max(0, qFromLittleEndian<int16_t>(b) % 45);
        m_bStretchCenter = qFromLittleEndian<uint32_t>(b + 8) & 1;
    }
    return base + kFrameLegacyBlock;
}

void CFrameObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    if (!loading) {
        if (!package)
            return;
        const LxXmlElement e = package->CreateElement(QStringLiteral("draw:frameStyle"), element);
        if (!e)
            return;
        SetEnumAttribute(QStringLiteral("category"), m_nCategory, e, kFrameCategories);
        SetIntAttribute(QStringLiteral("style"), m_nStyle, e);
        SetBoolAttribute(QStringLiteral("stretchCenter"), m_bStretchCenter, e);
        return;
    }
    const LxXmlElement e = GetChildElement(QStringLiteral("draw:frameStyle"), element, 0);
    // Without the element the object keeps the values it already has.
    if (!e)
        return;
    m_nCategory = GetEnumAttribute(QStringLiteral("category"), e, kFrameCategories, Thin);
    // The category must be read first, since it decides the limit for the style.
    m_nStyle = ClampStyle(m_nCategory, GetIntAttribute(QStringLiteral("style"), e, 0));
    m_bStretchCenter = GetBoolAttribute(QStringLiteral("stretchCenter"), e, TRUE);
}
