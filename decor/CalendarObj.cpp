// The calendar object: its grid of month sheets, drawing, the conversion to and from the
// calendar-mode date/time object of older archives, and its archive and XML forms.
#include "decor/CalendarObj.h"

#include "decor/CalendarRuns.h"
#include "decor/DateTimeObj.h"
#include "layout/LxObjCodes.h"
#include "layout/drawing/PatternFill.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxTextBudget.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxResourceStrings.h"
#include "platform/OleException.h"
#include "resources/CnStringIds.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(CCalendarObj, CFontObj, VERSIONABLE_SCHEMA | 2)

const CCalendarObj::FormatPair CCalendarObj::CalendarFormatPairs[7] = {
    {18301, 13140}, {18302, 13141}, {18304, 13150}, {18305, 13151}, {18304, 13142}, {18305, 13143}, {0, 0},
};

namespace {

RECT CalendarArea(const CLxObj& obj)
{
    RECT r = obj.m_rect.Normalized();
    const int m = obj.m_pen.lopnStyle == PS_NULL ? 0 : int(obj.m_pen.lopnWidth.x) + 10;
    r.left += m, r.top += m, r.right -= m, r.bottom -= m;
    return r;
}

// Where a month sheet drawn into `cell` may leave ink: its texts are clipped to the cell turned
// back and forth with the object, which is the cell itself at a quarter angle (nothing when
// the cell is empty) and otherwise lies within the circle through the cell's corners. A few
// units more cover the rounding of the turns and the frame an effect draws on the clip's edge.
RECT SheetReach(const RECT& cell, int angle)
{
    RECT reach = cell.Normalized();
    if (angle % 90 == 0 && reach.IsRectEmpty())
        return RECT();
    if (angle % 90 != 0) {
        const qint64 w = reach.Width(), h = reach.Height();
        const LONG r = LONG(std::ceil(std::sqrt(double(w * w + h * h)) / 2));
        const LONG cx = LONG((qint64(reach.left) + reach.right) / 2), cy = LONG((qint64(reach.top) + reach.bottom) / 2);
        reach = RECT(cx - r, cy - r, cx + r, cy + r);
    }
    reach.InflateRect(4, 4);
    return reach;
}

}  // namespace

CCalendarObj::CCalendarObj()
{
    engine.mode = CDateTimeObj::kModeCalendar;
    fontInfo.underline = 0;
    fontInfo.strikeout = 0;
    m_pen.lopnStyle = PS_NULL;
}

CCalendarObj::CCalendarObj(const RECT& rect) : CFontObj(rect)
{
    engine.mode = CDateTimeObj::kModeCalendar;
    m_pen.lopnStyle = PS_NULL;
}

void CCalendarObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(CnStr::CalendarTypeName);
}

UINT CCalendarObj::GetCapabilities(UINT mask) const
{
    return mask & kCapabilities;
}

void CCalendarObj::GetText(QString& text) const
{
    engine.GetDateText(text);
}

BOOL CCalendarObj::SetRect(const RECT& rect)
{
    if (rect != m_rect)
        m_rect = rect;
    return TRUE;
}

int CCalendarObj::CopyStyle(const CLxObj* source, UINT mask)
{
    int result = 0;
    if (mask == 0xFFFFFFFFu || !(mask & 0x80000000u))
        result = CFontObj::CopyStyle(source, mask);
    if (const auto* other = dynamic_cast<const CCalendarObj*>(source)) {
        engine.CopyFrom(other->engine);
        result = 1;
    }
    return result;
}

LxObjPtr CCalendarObj::Clone()
{
    auto copy = MakeLxObj<CCalendarObj>(m_rect);
    copy->CopyFrom(*this);
    copy->CFontObj::CopyStyle(this, 0xFFFFFFFFu);
    copy->CopyFontPart(*this);
    copy->CopyStyle(this, 0xFFFFFFFFu);
    return copy;
}

// ---- Conversion -----------------------------------------------------------------------------------

void CCalendarObj::CopyToDateTime(CDateTimeObj& target) const
{
    target.CLxObj::CopyFrom(*this);
    target.CopyFontPart(*this);
    target.engine.CopyFrom(engine);
    for (const FormatPair* p = CalendarFormatPairs; p->calendarFormat; ++p) {
        if (p->calendarFormat == engine.format) {
            target.engine.format = p->archiveFormat;
            break;
        }
    }
}

void CCalendarObj::CopyFromDateTime(const CDateTimeObj& source)
{
    CLxObj::CopyFrom(source);
    CopyFontPart(source);
    const CDateTimeDraw& e = source.engine;
    engine.year = e.year;
    engine.month = e.month;
    engine.calendarPeriod = std::clamp(e.calendarPeriod, 1, 120);
    engine.calendarRow = e.calendarRow;
    engine.calendarAlign = e.calendarAlign;
    engine.festColor = e.festColor;
    engine.holiColor = e.holiColor;
    std::copy(std::begin(e.weekHolyday), std::end(e.weekHolyday), engine.weekHolyday);
    std::copy(std::begin(e.monthHolyday), std::end(e.monthHolyday), engine.monthHolyday);
    engine.format = 0;
    for (const FormatPair* p = CalendarFormatPairs; p->calendarFormat; ++p) {
        if (p->archiveFormat == e.format) {
            engine.format = p->calendarFormat;
            break;
        }
    }
    ChargeSheets();
}

int CCalendarObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::IniExportKind: return 0;
    case LxQuery::Code34: return 1;
    case LxQuery::ReplaceAfterLoad: {
        auto** slot = reinterpret_cast<CLxObj**>(param);  // NOLINT(performance-no-int-to-ptr): the slot protocol
        // Only a writer of the older format stands a calendar in for storing; after a current
        // list is read the calendar stays, since nothing would turn it back.
        if (!slot || *slot != this || LxFormatVersion::Get() >= LxFormatVersion::Unicode)
            return 1;
        auto standIn = MakeLxObj<CDateTimeObj>(m_rect, CDateTimeObj::kModeCalendar);
        CopyToDateTime(*standIn);
        standIn->keptCalendar = this;
        *slot = standIn.release();
        return 1;
    }
    default: return CFontObj::Query(code, param, out);
    }
}

// ---- Grid and drawing ---------------------------------------------------------------------------------

void CCalendarObj::GetGrid(int& columns, int& rows) const
{
    columns = rows = 1;
    if (engine.format == 18302 || engine.format == 18305) {
        const int r = engine.calendarRow;
        const int p = std::clamp(engine.calendarPeriod, 1, 120);
        if (r >= 1 && r <= 3) {
            columns = r;
            rows = (p + r - 1) / r;
        } else if (r >= 4 && r <= 6) {
            rows = r - 3;
            columns = (p + rows - 1) / rows;
        }
    }
    if (m_nAngle % 90 != 0)
        std::swap(columns, rows);
}

RECT CCalendarObj::GetCell(const RECT& area, int columns, int rows, int i, int j) const
{
    const int w = area.Width(), h = area.Height();
    const int angle = ((m_nAngle % 360) + 360) % 360;
    if (angle == 0) {
        const int cw = w / columns, rh = h / rows;
        return RECT(area.left + j * cw, area.top + i * rh, area.left + (j + 1) * cw, area.top + (i + 1) * rh);
    }
    if (angle == 180) {
        const int cw = w / columns, rh = h / rows;
        return RECT(area.right - (j + 1) * cw, area.bottom - (i + 1) * rh, area.right - j * cw, area.bottom - i * rh);
    }
    // Turned a quarter: a column step runs along the height, a row step along the width.
    const int cs = h / columns, rs = w / rows;
    if (angle == 90)
        return RECT(area.right - (i + 1) * rs, area.top + j * cs, area.right - i * rs, area.top + (j + 1) * cs);
    return RECT(area.left + i * rs, area.bottom - (j + 1) * cs, area.left + (i + 1) * rs, area.bottom - j * cs);
}

int CCalendarObj::MonthIndexOfCell(int columns, int rows, int i, int j) const
{
    return engine.calendarAlign ? i * columns + j : j * rows + i;
}

void CCalendarObj::ChargeSheets() const
{
    // A refused charge marks the operation's scope, which refuses the read as it ends.
    const qint64 each = CDateTimeDraw::EffectDrawsOutlines(fontInfo.effect) ? kEffectSheetCost : kSheetCost;
    LxTextBudget::Charge(each * std::clamp(engine.calendarPeriod, 1, 120));
}

bool CCalendarObj::SelectsDrawingAttributes() const
{
    return true;
}

bool CCalendarObj::DrawContent(LxDC* pDC, DWORD flags)
{
    if (m_nFillKind == LxFill::Pattern || m_nFillKind == LxFill::PicturePattern)
        FillPattern(pDC, m_rect, flags);
    const RECT area = CalendarArea(*this);
    if (!(flags & LxDraw::MonoMask) || !DrawShapeMasked(pDC, this, flags))
        DrawFrame(pDC, m_rect, flags);

    CDateTimeDraw draw = engine;
    draw.angle = m_nAngle;
    draw.firstWeekday = 0;
    CLxFontInfo font = fontInfo;
    if (engine.format >= 18301 && engine.format <= 18303 && font.GetMultiByteCharsetKind() == 0) {
        const int effect = font.effect;
        GetMultiByteFontInfo(font);
        font.effect = effect;
        font.underline = 0;
        font.strikeout = 0;
    }
    int columns = 1, rows = 1;
    GetGrid(columns, rows);
    const int period = std::clamp(engine.calendarPeriod, 1, 120);
    // A sheet that cannot show is not laid out: many months in a small calendar have cells too
    // small to hold anything, and a clip (a print band, a part of the window) shows a few of
    // a large calendar's sheets.
    LxRect clip;
    if (pDC->GetClipBox(clip) == NULLREGION)
        return true;
    clip.InflateRect(2, 2);
    for (int i = 0; i < rows && !pDC->Stopped(); ++i) {
        for (int j = 0; j < columns; ++j) {
            const int index = MonthIndexOfCell(columns, rows, i, j);
            if (index >= period)
                continue;
            const RECT cell = GetCell(area, columns, rows, i, j);
            LxRect shown;
            if (!shown.IntersectRect(SheetReach(cell, m_nAngle), clip))
                continue;
            try {
                draw.DrawMonth(pDC, font, flags, index, cell, &CCalendarRuns::ForThread());
            } catch (const COleException&) {
                // A month the engine cannot show (before 1900) leaves its cell empty; the
                // others still draw.
            }
        }
    }
    return true;
}

// ---- Archive and XML -----------------------------------------------------------------------------------

void CCalendarObj::Serialize(CArchive& ar)
{
    CFontObj::Serialize(ar);
    CDateTimeDraw& e = engine;
    if (ar.IsStoring()) {
        // Older layouts hold calendars as calendar-mode date/time objects.
        if (ar.GetFormatVersion() < LxFormatVersion::Unicode)
            return;
        std::vector<int> fields{kRecordVersion};
        CDateTimeObj::AppendSheetFields(fields, e, e.format);
        fields.insert(fields.end(), {e.calendarPeriod, e.calendarRow, e.calendarAlign});
        for (int f : fields)
            ar << DWORD(f);
        return;
    }
    CDateTimeDraw read = e;
    CDateTimeObj::ReadArchiveField(ar);  // record version
    CDateTimeObj::ReadSheetFields(ar, read);
    read.calendarPeriod = std::clamp(CDateTimeObj::ReadArchiveField(ar), 1, 120);
    read.calendarRow = CDateTimeObj::ReadArchiveField(ar);
    read.calendarAlign = CDateTimeObj::ReadArchiveField(ar);
    e = read;
    ChargeSheets();
}

void CCalendarObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CFontObj::XmlSerialize(package, element, loading);
    if (!package || !element)
        return;
    CDateTimeDraw& e = engine;
    if (!loading) {
        LxXmlElement style = package->CreateElement(QStringLiteral("text:calendarStyle"), element);
        SetIntAttribute(QStringLiteral("format"), e.format - CDateTimeDraw::kCalendarFirst, style);
        SetIntAttribute(QStringLiteral("year"), e.year, style);
        SetIntAttribute(QStringLiteral("month"), e.month, style);
        SetIntAttribute(QStringLiteral("calendarPeriod"), e.calendarPeriod, style);
        SetIntAttribute(QStringLiteral("calendarRow"), e.calendarRow, style);
        SetIntAttribute(QStringLiteral("calendarAlign"), e.calendarAlign, style);
        LxXmlElement marks = package->CreateElement(QStringLiteral("text:holyday"), element);
        SetBoolAttribute(QStringLiteral("holyCircle"), e.holyCircle, marks);
        SetColorAttribute(QStringLiteral("festColor"), e.festColor, marks);
        SetColorAttribute(QStringLiteral("holiColor"), e.holiColor, marks);
        SetIntArrayAttribute(QStringLiteral("weekHolyday"), e.weekHolyday, 7, marks);
        SetIntArrayAttribute(QStringLiteral("monthHolyday"), e.monthHolyday, 31, marks);
        return;
    }
    const LxXmlElement style = GetChildElement(QStringLiteral("text:calendarStyle"), element, 0);
    // A format outside the calendar's five takes the default one.
    const int formatIndex = GetIntAttribute(QStringLiteral("format"), style, 3);
    e.format = CDateTimeDraw::kCalendarFirst
               + (formatIndex >= 0 && formatIndex <= CDateTimeDraw::kCalendarLast - CDateTimeDraw::kCalendarFirst
                      ? formatIndex
                      : 3);
    e.year = GetIntAttribute(QStringLiteral("year"), style, 2007);
    e.month = GetIntAttribute(QStringLiteral("month"), style, 1);
    e.calendarPeriod = std::clamp(GetIntAttribute(QStringLiteral("calendarPeriod"), style, 1), 1, 120);
    e.calendarRow = GetIntAttribute(QStringLiteral("calendarRow"), style, 1);
    e.calendarAlign = GetIntAttribute(QStringLiteral("calendarAlign"), style, 0);
    const LxXmlElement marks = GetChildElement(QStringLiteral("text:holyday"), element, 0);
    e.holyCircle = GetBoolAttribute(QStringLiteral("holyCircle"), marks, FALSE);
    e.festColor = GetColorAttribute(QStringLiteral("festColor"), marks, 0xFF);
    e.holiColor = GetColorAttribute(QStringLiteral("holiColor"), marks, 0xFF);
    GetIntArrayAttribute(QStringLiteral("weekHolyday"), marks, e.weekHolyday, 7, 0);
    GetIntArrayAttribute(QStringLiteral("monthHolyday"), marks, e.monthHolyday, 31, 0);
    ChargeSheets();
}
