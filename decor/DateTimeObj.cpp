// The date/time object: construction, style, fitting its frame or its text, drawing and the
// queries of the conversion around older archives.
#include "decor/DateTimeObj.h"

#include "decor/CalendarObj.h"
#include "layout/LxObjCodes.h"
#include "platform/Archive.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/drawing/LxGdi.h"
#include "layout/drawing/PatternFill.h"
#include "platform/LxDC.h"
#include "platform/LxFormat.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxResources.h"
#include "platform/LxWorkProbe.h"
#include "resources/CnStringIds.h"
#include "text/FontPanel.h"
#include "text/LxString.h"
#include "text/TextObj.h"

#include <algorithm>
#include <cmath>

// Puts a CDateTimeDraw engine into a layout object: the engine holds the settings and makes the
// text, the object holds frame, pen, font and angle. RecalcLayout and SetRect measure the text in
// a shaped CLxString and then change the font, the frame or both. Drawing works on copies of the
// engine and the font, so the stored ones stay as they are. The content of a calendar is not drawn
// here: Query exchanges a calendar-mode object for a CCalendarObj after loading, and for the kept
// calendar after saving.
IMPLEMENT_SERIAL(CDateTimeObj, CFontObj, VERSIONABLE_SCHEMA | 2)

namespace {

constexpr UINT kTypeNameDateTime = 1179;
constexpr UINT kBadgeBitmap = 13910;
constexpr UINT kUnitAbbreviations = 18858;

// Room between frame and text on each side: a pen 20 wide takes 30, no pen takes none. The fits
// add the same margin back when they rebuild the frame, so both directions must agree.
int DateTimePenMargin(const CLxObj& obj)
{
    return obj.m_pen.lopnStyle == PS_NULL ? 0 : int(obj.m_pen.lopnWidth.x) + 10;
}

RECT DateTimeInnerFrame(const CLxObj& obj, const RECT& frame)
{
    RECT r = frame.Normalized();
    const int m = DateTimePenMargin(obj);
    r.left += m, r.top += m, r.right -= m, r.bottom -= m;
    return r;
}

// How many times the last text-to-frame fit shaped its run (the benchmarks report it).
LxWorkProbe g_fitShapings("CDateTimeObj.LastFitShapings");

bool IsCjkChar(char16_t c)
{
    // Tests one UTF-16 unit at a time, so characters stored as surrogate pairs do not count.
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

CDateTimeObj::CDateTimeObj()
{
    fontInfo.underline = 0;
    fontInfo.strikeout = 0;
    m_pParent = nullptr;
    m_pen.lopnStyle = PS_NULL;
}

CDateTimeObj::CDateTimeObj(const RECT& rect, int mode) : CFontObj(rect)
{
    m_pen.lopnStyle = PS_NULL;
    // Only the calendar mode is taken over; any other value leaves the engine's default, date.
    // Clone passes 0 and gets the real mode from CopyFrom.
    if (mode == kModeCalendar)
        engine.mode = kModeCalendar;
    m_rect = rect;
}

void CDateTimeObj::CopyFrom(const CDateTimeObj& other)
{
    CLxObj::CopyFrom(other);
    CFontObj::CopyStyle(&other, 0xFFFFFFFFu);
    CopyFontPart(other);
    CopyStyle(&other, 0xFFFFFFFFu);
}

LxObjPtr CDateTimeObj::Clone()
{
    auto copy = MakeLxObj<CDateTimeObj>(m_rect, 0);
    copy->CopyFrom(*this);
    return copy;
}

void CDateTimeObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(engine.mode == kModeCalendar ? CnStr::CalendarTypeName : kTypeNameDateTime);
    const qsizetype lf = name.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        name = name.mid(lf + 1);
}

UINT CDateTimeObj::GetCapabilities(UINT mask) const
{
    return mask & kCapabilities;
}

int CDateTimeObj::CopyStyle(const CLxObj* source, UINT mask)
{
    int result = 0;
    // A mask with its top bit set skips the font part, unless all bits are set. The engine is
    // copied below whatever the mask says.
    if (mask == 0xFFFFFFFFu || !(mask & 0x80000000u))
        result = CFontObj::CopyStyle(source, mask);
    if (const auto* other = dynamic_cast<const CDateTimeObj*>(source)) {
        engine.CopyFrom(other->engine);
        result = 1;
    }
    return result;
}

COLORREF CDateTimeObj::SetFontInfo(const CLxFontInfo& record)
{
    const COLORREF color = CFontObj::SetFontInfo(record);
    // Cleared after the base call, so that attributes the record brings in do not stay in any of
    // the three fonts.
    for (CLxFontInfo* f : {&fontInfo, &singleByteFont, &multiByteFont}) {
        f->underline = 0;
        f->strikeout = 0;
    }
    return color;
}

// The text is made anew on each call, so an object showing the current moment may be drawn with
// another text than it was fitted to. Any mode but date takes the time path.
QString CDateTimeObj::GetDisplayText() const
{
    QString text;
    if (engine.mode == kModeDate)
        engine.GetDateText(text);
    else
        engine.GetTimeText(text);
    return text;
}

void CDateTimeObj::GetText(QString& text) const
{
    text = GetDisplayText();
}

BOOL CDateTimeObj::HasCjkText() const
{
    const QString text = GetDisplayText();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return IsCjkChar(c.unicode()); }) ? TRUE : FALSE;
}

void CDateTimeObj::ApplyMultiByteFace(CLxFontInfo& font)
{
    CLxFontInfo multi;
    GetMultiByteFontInfo(multi);
    font.SetFaceName(multi.FaceName());
    font.logFont.lfCharSet = multi.logFont.lfCharSet;
}

void CDateTimeObj::RelayoutInRun(BOOL refit)
{
    if (refit)
        RecalcLayout();
}

void CDateTimeObj::SetVerticalInRun(BOOL vertical)
{
    // Sets the flag only; font and frame follow at the next fit.
    engine.vertical = vertical ? 1 : 0;
}

// ---- Fitting -----------------------------------------------------------------------------------

void CDateTimeObj::BuildRun(CLxString& run, const CLxFontInfo& font) const
{
    QString text = GetDisplayText();
    // Digits are widened before the run is measured, as the wider forms change its size.
    if (font.GetMultiByteCharsetKind() != 0)
        ToFullWidthDigits(text);
    run.SetString(text);
    // The whole record when it can show the text; else only its sizes and attributes.
    const bool sameFace = run.fontInfo.FaceName() == font.FaceName() && run.fontInfo.StyleName() == font.StyleName();
    run.SetFontInfo(font, (sameFace || run.IsTextSupportedByFont(font)) ? -1 : 0);
    run.SetVertical(engine.vertical);
    run.SetCharSpace(engine.charSpace);
    run.textAlign = 6;
    run.Shape(nullptr);
}

void CDateTimeObj::RecalcLayout()
{
    if (engine.mode == kModeCalendar)
        return;
    const int anchor = std::clamp(int(m_byAnchor), 1, 9);
    const POINT before = GetRectHandlePoint(m_rect, anchor);
    if (engine.fixedFrame)
        FitTextToFrame();
    else
        FitFrameToText();
    const POINT after = GetRectHandlePoint(m_rect, anchor);
    // Moves the frame back so that its anchor handle stays put: an anchor at x = 100 that the fit
    // took to 120 shifts the frame by -20.
    m_rect.OffsetRect(before.x - after.x, before.y - after.y);
}

void CDateTimeObj::FitFrameToText()
{
    CLxFontInfo font = fontInfo;
    if (engine.aspectNormal)
        font.logFont.lfWidth = 0;
    CLxString run(font);
    BuildRun(run, font);
    const int m = DateTimePenMargin(*this);
    RECT r = DateTimeInnerFrame(*this, m_rect);
    int w = run.width, h = run.height;
    // run.width is measured along the line of text. Turned or vertical text swaps the sides, and
    // both together cancel out: a run of 300 by 40 set vertically at angle 0 needs a frame 40 wide
    // and 300 high, plus margins.
    const bool turned = m_nAngle == 90 || m_nAngle == 270;
    if ((!engine.vertical && turned) || (engine.vertical && !turned))
        std::swap(w, h);
    m_rect = RECT(r.left - m, r.top - m, r.left + w + m, r.top + h + m);
}

void CDateTimeObj::FitTextToFrame(const RECT* previous)
{
    // The direction of the text, brought into 0 to 359: vertical adds 90, so vertical text at
    // angle 270 counts as 0.
    const int o = ((m_nAngle + (engine.vertical ? 90 : 0)) % 360 + 360) % 360;
    const int margin = DateTimePenMargin(*this);
    const RECT frame = DateTimeInnerFrame(*this, m_rect);
    const RECT before = previous ? DateTimeInnerFrame(*this, *previous) : frame;
    int W = frame.Width(), H = frame.Height(), W0 = before.Width(), H0 = before.Height();
    if (o % 180 != 0) {
        std::swap(W, H);
        std::swap(W0, H0);
    }
    CLxFontInfo& font = fontInfo;
    if (engine.aspectNormal) {
        if (engine.fixedFrame) {
            // Starts again from orgSize, not the current size, so text shrunk for a small frame
            // grows back when the frame does.
            font.orgSize = CLxFontInfo::ClampSize(font.orgSize);
            font.SetSize(font.orgSize);
        }
        font.logFont.lfWidth = 0;
    } else if (font.logFont.lfWidth == 0) {
        // Scaling needs a real width: 0 times any factor stays 0.
        SetAverageCharWidth(font.logFont);
    }
    CLxString run(font);
    BuildRun(run, font);
    int shapings = 1;
    const auto overflows = [&] { return run.width > W || run.height > H; };
    // Skipped when a fixed frame already holds text of natural proportions, and for an empty run,
    // which would divide by zero.
    if (!(engine.fixedFrame && engine.aspectNormal && !overflows()) && run.width > 0 && run.height > 0) {
        const double sx = double(W) / run.width, sy = double(H) / run.height;
        if (engine.aspectNormal) {
            // In a fixed frame the smaller scale makes the text fit both ways. Otherwise the text
            // follows the side that moved, or the larger scale when both did: widening a frame so
            // that sx = 2 and sy = 1 doubles the size, and the height follows at the end.
            double scale = std::max(sx, sy);
            if (engine.fixedFrame)
                scale = std::min(sx, sy);
            else if (W == W0)
                scale = sy;
            else if (H == H0)
                scale = sx;
            int size = CLxFontInfo::ClampSize(int(std::lround(font.size * scale)));
            // orgSize is the ceiling: a fixed frame shrinks text but does not enlarge it beyond
            // that.
            if (engine.fixedFrame)
                size = std::min(size, std::max(font.orgSize, CLxFontInfo::kMinSize));
            font.SetSize(size);
        } else {
            const bool swapScales = engine.vertical && font.GetMultiByteCharsetKind() == 0;
            const double sizeScale = swapScales ? sx : sy, widthScale = swapScales ? sy : sx;
            font.SetSize(CLxFontInfo::ClampSize(int(std::lround(font.size * sizeScale))));
            const int width = int(std::lround(font.logFont.lfWidth * widthScale));
            // A width rounded to 0 would bring back the font's natural proportions.
            if (width != 0)
                font.logFont.lfWidth = width;
        }
        run.SetFontInfo(font, -1);
        run.Shape(nullptr);
        ++shapings;
    }
    g_fitShapings.Reset();
    g_fitShapings.Add(shapings);
    if (engine.fixedFrame) {
        // Scaling is an estimate, as glyph widths need not follow the size exactly, so the rest
        // comes off one unit at a time. Each pass lowers the size, the character width or both, or
        // ends the loop; in a very small frame the text may therefore still overflow at the
        // minimum.
        while (overflows()) {
            const bool heightOver = run.height > H;
            bool stepped = false;
            if (font.size > CLxFontInfo::kMinSize && (engine.aspectNormal || heightOver)) {
                font.SetSize(font.size - 1);
                stepped = true;
            }
            if (!engine.aspectNormal && run.width > W && font.logFont.lfWidth >= 2) {
                --font.logFont.lfWidth;
                stepped = true;
            }
            if (!stepped)
                break;
            run.SetFontInfo(font, -1);
            run.Shape(nullptr);
            g_fitShapings.Add();
        }
        return;
    }
    // A free frame closes around the scaled text, its top left corner kept.
    int w = run.width, h = run.height;
    if (o % 180 != 0)
        std::swap(w, h);
    m_rect = RECT(frame.left - margin, frame.top - margin, frame.left + w + margin, frame.top + h + margin);
}

BOOL CDateTimeObj::SetRect(const RECT& rect)
{
    // Kept because the fit compares both frames. m_rect may end up different from the rectangle
    // passed in, since a free frame is closed around the text.
    const RECT old = m_rect;
    if (rect != m_rect)
        m_rect = rect;
    FitTextToFrame(&old);
    return TRUE;
}

void CDateTimeObj::DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int /*mode*/, RECT* out)
{
    if (handle < 1 || handle > 8)
        return;
    // Works on a copy: dragging leaves m_rect alone.
    RECT r = m_rect;
    SetRectHandlePoint(handle, r, x, y);
    DrawShape(pDC, r);
    if (out)
        *out = r;
}

// ---- Drawing ------------------------------------------------------------------------------------

bool CDateTimeObj::DrawContent(LxDC* pDC, DWORD flags)
{
    CLxGdi gdi;
    gdi.Select(pDC, this, flags, TRUE);
    if (m_nFillKind == LxFill::Pattern || m_nFillKind == LxFill::PicturePattern)
        FillPattern(pDC, m_rect, flags);
    const RECT frame = DateTimeInnerFrame(*this, m_rect);
    // For masked drawing the plain frame is only the fallback, drawn when DrawShapeMasked returns
    // false.
    if (!(flags & LxDraw::MonoMask) || !DrawShapeMasked(pDC, this, flags))
        DrawFrame(pDC, m_rect, flags);

    CDateTimeDraw draw = engine;
    draw.angle = m_nAngle;
    CLxFontInfo font = fontInfo;
    if (HasCjkText() && font.GetMultiByteCharsetKind() == 0)
        ApplyMultiByteFace(font);
    // Inside a text object the effect is dropped for this drawing only; fontInfo keeps it.
    if (dynamic_cast<CTextObj*>(m_pParent) && font.effect == LxFontEffect::FrameOut)
        font.effect = LxFontEffect::NoEffect;
    if (engine.mode == kModeDate)
        draw.DrawDate(pDC, font, flags, frame);
    else if (engine.mode == kModeTime)
        draw.DrawTime(pDC, font, flags, frame);
    gdi.Restore(pDC);

    if (engine.mode != kModeCalendar && (flags & 0x2) && !(flags & LxDraw::NoDecorations))
        DrawBadge(pDC);
    return true;
}

QString CDateTimeObj::AdditionLabel(int units, int amount)
{
    // Units the engine does not know count as days.
    if (units < CDateTimeDraw::kMinutes || units > CDateTimeDraw::kYears)
        units = CDateTimeDraw::kDays;
    // The strings come in pairs, for an amount of one and for others, in the order of the unit
    // ids: 1 hour is 18858 + 2 + 0 = 18860, 3 days is 18858 + 4 + 1 = 18863.
    const UINT id =
        kUnitAbbreviations + UINT(2 * (units - CDateTimeDraw::kMinutes)) + (amount == 1 || amount == -1 ? 0 : 1);
    return LxFormat::Sprintf(u"%+d%s", {amount, LxResourceStrings::LoadString(id)});
}

void CDateTimeObj::DrawBadge(LxDC* pDC) const
{
    const QImage bitmap = LxResources::LoadBitmap(kBadgeBitmap);
    if (bitmap.isNull())
        return;
    const RECT frame = m_rect.Normalized();
    const COLORREF savedColor = pDC->SetTextColor(0xFF0000);
    const_cast<CDateTimeObj*>(this)->DrawBitmapStretched(pDC, bitmap, frame);
    pDC->SetTextColor(savedColor);
    if (!engine.addition || engine.addPeriod == 0)
        return;
    CLxFontInfo font;
    font.SetFaceName(LxResourceStrings::LoadString(CFontPanel::IsDbcsSystem() ? CnStr::DefaultMultiByteFace
                                                                              : CnStr::DefaultSingleByteFace));
    font.logFont.lfWeight = FW_NORMAL;
    font.logFont.lfCharSet = CharsetFromCodePage(0);
    // The label is as tall as the bitmap, whose pixels are first converted to layout units, but
    // not below the smallest font size.
    font.SetSize(std::max(CLxFontInfo::kMinSize, pDC->DPtoLPY(bitmap.height())));
    font.textColor = 0xFF0000;
    font.Resolve();
    CLxString label(font);
    label.SetString(AdditionLabel(engine.units, engine.addPeriod));
    label.Shape(nullptr);
    label.penX = frame.left + pDC->DPtoLPX(bitmap.width() + 1);
    label.penY = frame.bottom;
    label.textAlign = 24;
    label.Draw(pDC, 0);
}

// ---- Queries ------------------------------------------------------------------------------------

int CDateTimeObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::IniExportKind:
        // Answers 0 for a calendar and, when bit 0x1 is set, for an object with a stored date or
        // time; bit 0x2 gives 0 in any case.
        if ((param & 0x2) || engine.mode == kModeCalendar || ((param & 0x1) && !engine.atPrint))
            return 0;
        return 1;
    case LxQuery::Code34: return 1;
    case LxQuery::ReplaceAfterLoad: {
        // param carries the address of the caller's pointer; the exchange happens only if that
        // pointer refers to this object.
        auto** slot = reinterpret_cast<CLxObj**>(param);  // NOLINT(performance-no-int-to-ptr): the slot protocol
        if (engine.mode == kModeCalendar && slot && *slot == this) {
            auto calendar = MakeLxObj<CCalendarObj>(m_rect);
            calendar->CopyFromDateTime(*this);
            *slot = calendar.release();
            // Comes last, once the calendar has copied the settings and taken the slot; nothing of
            // this object is used afterwards.
            Delete();
        }
        return 1;
    }
    case LxQuery::ReplaceAfterSave: {
        auto** slot = reinterpret_cast<CLxObj**>(param);  // NOLINT(performance-no-int-to-ptr): the slot protocol
        if (slot && *slot == this && engine.mode == kModeCalendar && keptCalendar) {
            *slot = keptCalendar;
            // The slot holds the calendar now, so this object lets go of it before it is deleted.
            keptCalendar = nullptr;
            Delete();
        }
        return 1;
    }
    default: return CFontObj::Query(code, param, out);
    }
}
