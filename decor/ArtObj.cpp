/*
 * Stores, edits and converts a text set in a shaped band. Up to six handle values, percentages of
 * the frame, bend the band: MoveHandleTo derives them from a point, LimitHandleValues holds them
 * to their range and ShapeHandle turns them back into points. Changes to the text, frame or angle
 * mark layoutState, so that the next drawing lays the characters out again. On the replace query
 * the object builds an arranged text from itself, puts it in the caller's slot and deletes itself.
 * A static initialiser at the end registers the reader for old layouts.
 */
#include "decor/ArtObj.h"

#include "decor/ArrangeObj.h"
#include "layout/LxObjList.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/files/LxLegacyLayout.h"
#include "layout/files/PackageLimits.h"
#include "platform/Archive.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"
#include "text/LxString.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(CArtObj, CFontObj, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr UINT kArtCapabilities = 0x312D;
constexpr int kArtMergeKinds = 0x402FF;
constexpr int kArtFormatVersion = 1;
// Indexed by shape: the 8 frame handles plus 4, 6, 2, 2, 6 and 6 shape handles.
constexpr int kArtHandleCounts[6] = {12, 14, 10, 10, 14, 14};
constexpr int kLegacySkip = 26;
constexpr int kLegacyHeader = 44;
constexpr int kLegacyCountAt = 10;

// x of the shape handles 9-14 in fractions of the width, per shape.
double ArtHandleFraction(int shape, int index)
{
    if (shape == CArtObj::StraightBand)
        return index % 2 == 0 ? 0.05 : 0.95;
    // Indices 0 to 2 run along one edge of the band and 3 to 5 along the other, in the same three
    // columns. The wave's middle handle stands halfway between the left end and the centre: (0.05
    // + 0.5) / 2 = 0.275.
    switch (index % 3) {
    case 0: return 0.05;
    case 1: return shape == CArtObj::WaveBand ? 0.275 : 0.5;
    default: return 0.95;
    }
}

}  // namespace

CArtObj::CArtObj()
{
    InitArt();
}

CArtObj::CArtObj(const RECT& rect) : CFontObj(rect)
{
    InitArt();
}

void CArtObj::InitArt()
{
    text.clear();
    layoutState = 3;
    m_pMergeField = nullptr;
    fontInfo.size = -1;
    fontInfo.underline = -1;
    fontInfo.strikeout = -1;
}

void CArtObj::Serialize(CArchive& ar)
{
    CFontObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The order and width of the fields from here on are the stored format; the reading half
        // below must take them in the same order.
        ar << DWORD(kArtFormatVersion);
        ar << text;
        ar << BYTE(shape) << LONG(orientation) << LONG(showGuide) << LONG(fitToGuide) << LONG(naturalProportion)
           << LONG(spacing) << LONG(reverseOrder);
        for (int32_t v : handleValues)
            ar << LONG(v);
        return;
    }
    DWORD version = 0;
    ar >> version;
    const QString read = ar.ReadString();
    BYTE s = 0;
    LONG o = 0, guide = 0, fit = 0, natural = 0, space = 0, rev = 0;
    ar >> s >> o >> guide >> fit >> natural >> space >> rev;
    for (int32_t& v : handleValues) {
        LONG value = 0;
        ar >> value;
        v = value;
    }
    shape = s;
    orientation = o;
    showGuide = guide;
    fitToGuide = fit;
    naturalProportion = natural;
    spacing = space;
    reverseOrder = rev;
    if (version == 0 && shape == Circle) {
        // Circles of the first version stood a quarter turn further round.
        m_nAngle += 90;
        // Orientations 1, 2, 3, 4 become 4, 1, 2, 3, which offsets the added quarter turn; other
        // values stay as read.
        static constexpr int kTurnBack[5] = {0, 4, 1, 2, 3};
        if (orientation >= 1 && orientation <= 4)
            orientation = kTurnBack[orientation];
    }
    // Stored values may lie outside the limits, so they are held before anything uses them; 0
    // means that no handle takes precedence.
    LimitHandleValues(0);
    SetText(read, 0);
}

int CArtObj::GetHandleCount(int) const
{
    // The shape is a byte taken from the archive as it is, so an unknown one gets no handles
    // instead of an index past the table.
    return shape < std::size(kArtHandleCounts) ? kArtHandleCounts[shape] : 0;
}

POINT CArtObj::GetHandlePoint(int handle, int mode) const
{
    const int i = handle - kFirstShapeHandle;
    if (handle <= 8 || shape > WaveBand || i < 0 || i >= GetHandleCount(mode) - 8)
        return CLxObj::GetHandlePoint(handle, mode);
    const POINT p = ShapeHandle(handle);
    return TurnForward(p.x, p.y);
}

POINT CArtObj::ShapeHandle(int handle) const
{
    const RECT r = ShapeFrame();
    const int i = std::clamp(handle - kFirstShapeHandle, 0, kHandleValues - 1);
    const int64_t w = r.Width(), h = r.Height();
    // Handle 9 uses values 0 and 1 as x and y, handle 10 uses 2 and 3, each a percentage of the
    // half frame left of and above the centre. In a frame 200 wide, 50 puts the handle 50 left of
    // the centre.
    if (shape == Circle || shape == Rectangle) {
        const int k = std::min(i, 1);
        const int64_t cx = (int64_t(r.left) + r.right) / 2, cy = (int64_t(r.top) + r.bottom) / 2;
        return POINT(LONG(cx - w / 2 * handleValues[2 * k] / 100), LONG(cy - h / 2 * handleValues[2 * k + 1] / 100));
    }
    // For bands the x is fixed by the column and the value is a height above the bottom edge: 25
    // in a frame 200 high lies 50 above it.
    const double fraction = ArtHandleFraction(shape, i);
    if (shape == StraightBand)
        return POINT(LONG(r.left + int64_t(double(w) * fraction)), LONG(r.bottom - handleValues[i] * h / 100));
    return POINT(LONG(std::lround(double(r.left) + double(w) * fraction)),
                 LONG(std::lround(double(r.bottom) - double(handleValues[i]) * double(h) / 100)));
}

// Bands keep their upper values, the first half, at least 5 above the lower ones, all starting
// from a range of 5 to 95. Circle and rectangle use four independent values from 10 to 95.
void CArtObj::LimitHandleValues(int moved)
{
    int32_t* v = handleValues;
    switch (shape) {
    case StraightBand:
        // The moved handle is held by the other one of its pair; it does not push it.
        if (moved == 11 || moved == 12) {
            // With v[0] at 60, a lower handle dragged to 80 stops at 55 and v[0] stays. Without
            // this step the clamps below would push v[0] up to 85.
            v[2] = std::clamp(v[2], 5, std::max(v[0] - 5, 5));
            v[3] = std::clamp(v[3], 5, std::max(v[1] - 5, 5));
        }
        // The inner min keeps the lower bound from passing 95, since std::clamp needs ordered
        // bounds. A stored v[2] of 98 gives v[0] = 95, and v[2] then drops to 90.
        v[0] = std::clamp(v[0], std::min(v[2] + 5, 95), 95);
        v[1] = std::clamp(v[1], std::min(v[3] + 5, 95), 95);
        v[2] = std::clamp(v[2], 5, std::max(v[0] - 5, 5));
        v[3] = std::clamp(v[3], 5, std::max(v[1] - 5, 5));
        break;
    case BentBand:
    case ArchBand:
    case WaveBand:
        if (shape == WaveBand) {
            // Both ends of a wave's edge share one height, so the end just moved is copied to its
            // partner, 9 with 11 and 12 with 14, before any limit applies.
            if (moved == 9 || moved == 12)
                v[moved == 9 ? 2 : 5] = v[moved == 9 ? 0 : 3];
            if (moved == 11 || moved == 14)
                v[moved == 11 ? 0 : 3] = v[moved == 11 ? 2 : 5];
        }
        for (int k = 0; k < 3; ++k) {
            // A moved lower handle yields to the upper row first; for any other handle the upper
            // value is settled first and the lower one follows.
            if (moved >= 12)
                v[k + 3] = std::clamp(v[k + 3], 5, std::max(v[k] - 5, 5));
            v[k] = std::clamp(v[k], std::min(v[k + 3] + 5, 95), 95);
            v[k + 3] = std::clamp(v[k + 3], 5, std::max(v[k] - 5, 5));
        }
        if (shape == WaveBand) {
            // Twice the end value less the middle one stays within 5 to 95.
            for (int row : {0, 3})
                v[row + 1] = std::clamp(v[row + 1], 2 * v[row] - 95, 2 * v[row] - 5);
        }
        break;
    case Circle:
    case Rectangle:
        for (int k = 0; k < 4; ++k)
            v[k] = std::clamp(v[k], 10, 95);
        break;
    default: break;
    }
}

BOOL CArtObj::MoveHandleTo(int handle, int x, int y, int mode)
{
    layoutState = 3;
    if (handle <= 8) {
        RECT r = m_rect;
        SetRectHandlePoint(handle, r, x, y);
        return SetRect(r);
    }
    const int i = handle - kFirstShapeHandle;
    if (shape > WaveBand || i < 0 || i >= GetHandleCount(mode) - 8)
        return FALSE;
    const RECT r = ShapeFrame();
    const int64_t w = r.Width(), h = r.Height();
    // Handle values belong to the unturned shape frame, so the point is turned back before it is
    // measured.
    const POINT back = TurnBack(POINT(x, y));
    x = back.x;
    y = back.y;
    if (shape == Circle || shape == Rectangle) {
        const int64_t hw = w / 2, hh = h / 2;
        // Both halves are divisors below; a frame less than 2 units wide or high cannot be
        // measured.
        if (hw == 0 || hh == 0)
            return FALSE;
        // The inverse of ShapeHandle: with the left edge at 0 and a half width of 100, x = 50
        // gives 50. A point past the centre gives a negative value, which the limits raise to 10.
        handleValues[2 * i] = int32_t((r.left + hw - x) * 100 / hw);
        handleValues[2 * i + 1] = int32_t((r.top + hh - y) * 100 / hh);
    } else {
        if (h == 0)
            return FALSE;
        handleValues[i] = shape == StraightBand
                              ? int32_t((r.bottom - int64_t(y)) * 100 / h)
                              : int32_t(std::lround(double(r.top + h - int64_t(y)) / double(h) * 100));
    }
    LimitHandleValues(handle);
    return TRUE;
}

void CArtObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(CnStr::ArrangeText);
}

UINT CArtObj::GetCapabilities(UINT mask) const
{
    return mask & kArtCapabilities;
}

int CArtObj::CopyStyle(const CLxObj* source, UINT mask)
{
    int result = 0;
    // A mask with the top bit set, other than all ones, skips the inherited style and copies the
    // art settings alone.
    if (mask == 0xFFFFFFFFu || !(mask & 0x80000000u))
        result = CFontObj::CopyStyle(source, mask);
    const auto* art = dynamic_cast<const CArtObj*>(source);
    if (!art)
        return result;
    // Text, spacing and handle values are not part of the style; Clone copies them itself.
    shape = art->shape;
    orientation = art->orientation;
    reverseOrder = art->reverseOrder;
    fitToGuide = art->fitToGuide;
    naturalProportion = art->naturalProportion;
    showGuide = art->showGuide;
    return 1;
}

int CArtObj::LoadStyleFromPanel(UINT mask, int selector, CLxPanel* panel)
{
    const int result = CFontObj::LoadStyleFromPanel(mask, selector, panel);
    layoutState = 3;
    return result;
}

LxObjPtr CArtObj::Clone()
{
    auto copy = MakeLxObj<CArtObj>(m_rect);
    copy->CopyFrom(*this);
    // Named with its class so that the inherited style is copied without passing through the
    // override above.
    copy->CFontObj::CopyStyle(this, 0xFFFFFFFFu);
    copy->mergeFieldFlag = mergeFieldFlag;
    copy->text = text;
    copy->shape = shape;
    copy->orientation = orientation;
    copy->spacing = spacing;
    copy->reverseOrder = reverseOrder;
    copy->fitToGuide = fitToGuide;
    copy->naturalProportion = naturalProportion;
    copy->showGuide = showGuide;
    std::copy(std::begin(handleValues), std::end(handleValues), copy->handleValues);
    return copy;
}

BOOL CArtObj::Offset(int dx, int dy)
{
    // A plain move sets the lowest bit alone and leaves the other as it was, whereas a changed
    // frame, text or angle sets both.
    layoutState |= 1;
    if (dx == 0 && dy == 0)
        return FALSE;
    m_rect.OffsetRect(dx, dy);
    return TRUE;
}

BOOL CArtObj::SetRect(const RECT& rect)
{
    layoutState = 3;
    // A drag under way keeps the rectangle as the mouse makes it.
    const RECT stored = rect.Normalized();
    // The layout is marked above even when the frame turns out equal; the answer tells only
    // whether the rectangle changed.
    if (stored == m_rect)
        return FALSE;
    m_rect = stored;
    return TRUE;
}

int CArtObj::EditProperties()
{
    return 0;
}

BOOL CArtObj::Rotate(int angle)
{
    layoutState = 3;
    return CFontObj::Rotate(angle);
}

int CArtObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::AutoContentReplaceable: return m_pMergeField ? 0 : 1;
    case LxQuery::MergeKinds: return kArtMergeKinds;
    case LxQuery::ContentKind: return LxContentKind::Barcode;
    case LxQuery::ReplaceAfterLoad: {
        // The query protocol carries the slot address as its integer parameter.
        auto** slot = reinterpret_cast<CLxObj**>(param);  // NOLINT(performance-no-int-to-ptr)
        // The slot must hold this very object; otherwise nothing is replaced, though the answer is
        // still 1.
        if (!slot || *slot != this)
            return 1;
        // The order matters: the new object reads this one while it is built and styled, and the
        // slot is switched before the deletion. Afterwards the caller must go on with the slot's
        // pointer, whose object now belongs to the slot's holder.
        auto arranged = MakeLxObj<CArrangeObj>(this);
        arranged->CreateGuidesAndFitFrame();
        if (arranged->subGuide)
            arranged->subGuide->CopyStyle(this, 0xFFFFFFFFu);
        else
            arranged->FitFrameToBaseGuide();
        *slot = arranged.release();
        // Last: nothing of this object is used after it is gone.
        Delete();
        return 1;
    }
    default: return CFontObj::Query(code, param, out);
    }
}

void CArtObj::GetText(QString& out) const
{
    out = text;
}

void CArtObj::SetText(const QString& value, int)
{
    text = value;
    layoutState = 3;
}

int CArtObj::SetMergeField(LxMergeField* field, UINT)
{
    m_pMergeField = field;
    return 1;
}

int ImportLegacyArtObjects(QIODevice& file, int version, QByteArrayView data, CLxObjList& list, CLxDoc* doc)
{
    const qint64 start = file.pos();
    if (!file.seek(start + kLegacySkip))
        return 0;
    const QByteArray header = file.read(kLegacyHeader);
    if (header.size() < kLegacyHeader)
        return 0;
    // Every copy reads the same bytes from the record's start: when one is refused, all are. A
    // damaged count makes no more copies than a layout may hold objects.
    const int count = std::min(uint8_t(header[kLegacyCountAt]) | (uint8_t(header[kLegacyCountAt + 1]) << 8),
                               PackageLimits::kMaxObjects);
    for (int i = 0; i < count; ++i) {
        auto art = MakeLxObj<CArtObj>();
        // Each import moves the file position, so every pass goes back to the record's start.
        file.seek(start);
        if (art->ImportLegacy(file, version, data) <= 0)
            break;
        art->SetDocument(doc);
        // The list takes over the object here; one refused above is freed with its owning pointer.
        list.AddTail(art.release());
    }
    return 0;
}

namespace {
// The comma expression registers the importer during static initialisation; the constant only
// gives that call a place to run.
const bool kArtTextReader = (LxLegacyLayout::SetArtTextImporter(&ImportLegacyArtObjects), true);
}  // namespace
