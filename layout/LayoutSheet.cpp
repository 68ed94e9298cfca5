/*
 * Keeps the size, margins, media and colours of one sheet in units of 720 to the inch and matches
 * them with a printer that works in dots. SetAttribute changes fields and returns a mask of what
 * changed; SyncWithPrinter takes a mask of the same bits, sends the sheet or just asks the
 * printer, and copies the answer back unless told to send only. Width, height and margins are
 * stored in the portrait frame and are turned for landscape where rectangles or sides are
 * exchanged with callers. Loading from an archive or XML fills the fields first and binds a
 * printer last. One Settings object is shared by all sheets.
 */
#include "layout/LayoutSheet.h"

#include "layout/GeometryHelpers.h"
#include "layout/files/LayoutPackage.h"
#include "layout/LxDoc.h"
#include "layout/files/LayoutXml.h"
#include "layout/LxPageDocument.h"
#include "platform/LxProfileUtil.h"
#include "layout/ProcessValues.h"
#include "printer/LXPrinter.h"
#include "printer/PrintState.h"
#include "printer/PrinterList.h"

#include "platform/Archive.h"
#include "platform/LxMath.h"
#include "platform/LxNumber.h"
#include "platform/LxProfile.h"

#include <algorithm>
#include <limits>

IMPLEMENT_SERIAL(CLayoutSheet, CObject, 1)

namespace {

const QString kSheetLayoutSettings = QStringLiteral("Layout Settings");
const QString kSheetSettingsPrint = QStringLiteral("Settings\\Print");
// This bit shares the "DirectPrint" profile number with the setting itself and records that the
// user's choice was made, so it has to be split off on loading and added again on saving.
constexpr DWORD kDirectPrintFlag = 0x10000000;

// Layout units and dots convert with rounding; a zero resolution converts to 0.
LONG ToDots(int64_t v, LONG dpi)
{
    // The value is narrowed to 32 bits before MulDiv, which multiplies in 64 bits and rounds to
    // the nearest dot: 57 units at 300 dpi are 23.75 dots and give 24.
    return LONG(std::clamp<int64_t>(MulDiv(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)), dpi, 720), INT32_MIN,
                                    INT32_MAX));
}

LONG FromDots(int64_t dots, LONG dpi)
{
    if (dpi <= 0)
        return 0;
    const int32_t r = MulDiv(int32_t(std::clamp<int64_t>(dots, INT32_MIN, INT32_MAX)), 720, dpi);
    return r;
}

// (dots * 720 / dpi) truncated.
LONG FromDotsTruncated(int64_t dots, LONG dpi)
{
    if (dpi <= 0)
        return 0;
    // Set against FromDots, this shows how much rounding added: 24 dots at 300 dpi give 57 here
    // and 58 there. SyncWithPrinter uses that difference to correct the minimum margins.
    return LONG(std::clamp<int64_t>(dots * 720 / dpi, INT32_MIN, INT32_MAX));
}

// Margin-like rectangles convert per axis with sum rounding: the far side is the rounded sum
// less the rounded near side, so that two sides always add up to the rounded total.
RECT ScaleSum(const RECT& r, LONG (*conv)(int64_t, LONG), LONG xdpi, LONG ydpi)
{
    RECT out;
    out.left = conv(r.left, xdpi);
    // The sum is formed in 64 bits so that two large sides cannot overflow. Equal sides may come
    // out one apart: 5 and 5 dots at 203 dpi give 18 on the left, 35 for the sum and so 17 on the
    // right.
    out.right = conv(int64_t(r.left) + r.right, xdpi) - out.left;
    out.top = conv(r.top, ydpi);
    out.bottom = conv(int64_t(r.top) + r.bottom, ydpi) - out.top;
    return out;
}

LONG& Side(RECT& r, int side)
{
    // The side numbers 0 to 3 mean left, top, right and bottom throughout the margin methods.
    // Anything else ends up as bottom, so callers check or mask the number first.
    switch (side) {
    case 0: return r.left;
    case 1: return r.top;
    case 2: return r.right;
    default: return r.bottom;
    }
}

// The cast only lets Side serve constant rectangles too; the value is read and nothing is written
// through the reference.
LONG SideOf(const RECT& r, int side) { return Side(const_cast<RECT&>(r), side); }

int ReadProfileIntValue(const QString& section, const QString& key, int def)
{
    const QString text = ReadProfileString(section, key);
    // An empty text counts as missing and gives the default, while a stored "0" is a real value
    // and is returned as 0.
    return text.isEmpty() ? def : int(LxNumber::StrToL(text));
}

}  // namespace

CLayoutSheet::CLayoutSheet()
{
    // The printer is bound after the shared defaults are taken and before ResetMargins, because
    // the default margins depend on the media kind and on the printer's model code.
    const Settings& s = GetSettings();
    autoLength = s.autoLength;
    paperColor = s.monoPaperColor;
    paperInk = s.monoInkColor;
    backgroundTheme = s.showBkgrTheme ? s.bkgrTheme : 0;
    BindCurrentPrinter();
    if (printer) {
        if (const _MODEL_INFO* m = printer->GetModelInfo())
            media = m->defaultMediaKind;
        // The display is monochrome when neither of the two bits in 0x48 is set. Without a printer
        // the field keeps its declared default.
        monochromeDisplay = (printer->m_dwSupportedOptions & 0x48) == 0;
    }
    ResetMargins(TRUE);
}

CLayoutSheet::~CLayoutSheet() = default;

void CLayoutSheet::BindCurrentPrinter()
{
    CPrinterList& list = CPrinterList::Instance();
    // The list is filled on first need by selecting the default printer, as the lookup below works
    // on the list's current name and model.
    if (list.GetCount() == 0)
        list.SelectDefault(list.GetCurrentName());
    printer = list.GetPrinter(list.GetCurrentName(), list.GetCurrentModel(), TRUE);
}

void CLayoutSheet::CopyFrom(const CLayoutSheet& o)
{
    // Fields are copied one by one, so a field added to the class has to be added here as well.
    // Both sheets refer to the same printer afterwards.
    if (this == &o)
        return;
    printer = o.printer;
    format = o.format;
    media = o.media;
    width = o.width;
    height = o.height;
    margins = o.margins;
    orientation = o.orientation;
    tapeOption = o.tapeOption;
    autoLength = o.autoLength;
    monochromeDisplay = o.monochromeDisplay;
    paperColor = o.paperColor;
    paperInk = o.paperInk;
    workFlag = o.workFlag;
    split = o.split;
    backgroundTheme = o.backgroundTheme;
    tapeFlags = o.tapeFlags;
    spare = o.spare;
    fixedLength = o.fixedLength;
    printArea = o.printArea;
    minMargins = o.minMargins;
    printArea2 = o.printArea2;
    labelArea = o.labelArea;
}

// ---- Geometry --------------------------------------------------------------------------

void CLayoutSheet::GetPaperRect(RECT& out) const
{
    // Nonzero orientation is portrait. In landscape the stored sizes swap: width 1000 and height
    // 2000 give a rectangle 2000 wide and 1000 high.
    out = orientation ? RECT(0, 0, width, height) : RECT(0, 0, height, width);
}

BOOL CLayoutSheet::DeflateByMargins(RECT& rect, const RECT& m) const
{
    // A margin rectangle holds four thicknesses, not corners. When all are zero the rectangle is
    // left as it is and FALSE tells the caller so.
    if (m.IsRectNull())
        return FALSE;
    if (orientation) {
        rect.left += m.left;
        rect.top += m.top;
        rect.right -= m.right;
        rect.bottom -= m.bottom;
    } else {
        // In landscape the sheet is seen turned by a quarter: its top margin lies at the left
        // edge, its right margin at the top, its bottom margin at the right and its left margin at
        // the bottom. The side tables in the margin methods follow the same turn.
        rect.left += m.top;
        rect.top += m.right;
        rect.right -= m.bottom;
        rect.bottom -= m.left;
    }
    return TRUE;
}

void CLayoutSheet::GetLabelRect(RECT& out, const RECT& paper) const
{
    out = paper;
    DeflateByMargins(out, margins);
}

int CLayoutSheet::SetMargin(int side, int value)
{
    // Callers name a side as they see it, and this table gives the stored side in landscape. Side
    // 0, the left edge on view, changes margins.top.
    static const int kLandscapeSide[4] = {1, 2, 3, 0};
    if (side < 0 || side > 3)
        return -1;
    if (!orientation)
        side = kLandscapeSide[side];
    RECT m = margins;
    Side(m, side) = value;
    SetMargins(m);
    // The result is the margin after SetMargins has limited it, which may differ from the
    // requested value. Without a printer nothing changes and the present margin is returned; -1
    // stands for a bad side number.
    return SideOf(margins, side);
}

void CLayoutSheet::GetMarginLimits(int side, int& minimum, int& maximum) const
{
    static const int kLandscapeSide[4] = {1, 2, 3, 0};
    // Numbers outside 0 to 3 wrap round here, so 4 means left again, whereas SetMargin refuses
    // them.
    side &= 3;
    if (!orientation)
        side = kLandscapeSide[side];
    minimum = SideOf(minMargins, side);
    if (side == 0 || side == 2) {
        // Left and right margins belong to one label, so the width is first divided by the labels
        // across. With width 2880, split 2 and minimum margins of 40 and 60, one label has 1440
        // units and the maximum is (1440 - 60) / 2 = 690.
        const int across = std::min(width, width / std::max(split, 1));
        maximum = int((int64_t(across) - std::max(minMargins.left, minMargins.right)) / 2);
    } else {
        // The length counts up to 7200 units, ten inches, so a very long sheet does not allow
        // margins of more than 3600.
        maximum = int((int64_t(std::min(height, 7200)) - std::max(minMargins.top, minMargins.bottom)) / 2);
    }
}

BOOL CLayoutSheet::SetMargins(const RECT& requested)
{
    // A sheet without a printer keeps its margins and reports no change.
    if (!printer)
        return FALSE;
    RECT m;
    for (int side = 0; side < 4; ++side) {
        int low, high;
        // The limits are asked in the sheet's own frame, so undo the landscape turn.
        static const int kFrameSide[4] = {3, 0, 1, 2};
        // GetMarginLimits turns the side again in landscape, and this table is the inverse of its
        // own, so the limits found belong to the stored side in both orientations.
        GetMarginLimits(orientation ? side : kFrameSide[side], low, high);
        // The lower limit is applied last and therefore wins on a sheet so small that the maximum
        // falls below the minimum.
        Side(m, side) = std::max(low, std::min(high, int(SideOf(requested, side))));
    }
    const BOOL changed = !(m == margins);
    margins = m;
    return changed;
}

BOOL CLayoutSheet::AdjustMargins(const RECT& rect)
{
    // The rectangle is taken without the limits of SetMargins; the steps below only move room from
    // one side to the opposite one, so each pair keeps its sum.
    margins = rect;
    const auto shift = [](LONG d1, LONG d2) -> LONG {
        // Both differences positive means that the near side is too small and the far side has
        // room to spare. With minimums of 40 and requested margins of 10 and 100 they are 30 and
        // 60, so 30 units move and the margins become 40 and 70.
        if (d1 > 0 && d2 > 0)
            return std::min(d1, d2);
        // The mirrored case: requests of 100 and 10 give -60 and -30, and the value nearer zero
        // moves 30 units back, which makes 70 and 40. If both sides are short or both have room,
        // nothing moves.
        if (d1 < 0 && d2 < 0)
            return std::max(d1, d2);
        return 0;
    };
    const LONG ex = shift(minMargins.left - margins.left, margins.right - minMargins.right);
    margins.left += ex;
    margins.right -= ex;
    const LONG ey = shift(minMargins.top - margins.top, margins.bottom - minMargins.bottom);
    margins.top += ey;
    margins.bottom -= ey;
    // TRUE means that the margins in use differ from the rectangle passed in.
    return !(margins == rect);
}

void CLayoutSheet::GetPrinterSizeLimits(RECT& out) const
{
    const _MODEL_INFO* m = GetModelInfo();
    // Without a model the limits are all zero, so a caller of this method gets a largest size of 0
    // by 0.
    if (!m) {
        out.SetRectEmpty();
        return;
    }
    const LONG xdpi = m->resolution.cx;
    const LONG ydpi = m->resolution.cy;
    // The model's extents hold the smallest width and length in left and top and the largest in
    // right and bottom. They are converted at the model's own resolution, not at the one currently
    // set on the printer.
    const RECT& e = m->extents;
    out.left = FromDots(e.left, xdpi);
    out.top = FromDots(e.top, ydpi);
    out.right = FromDots(int64_t(e.left) + e.right, xdpi) - out.left;
    out.bottom = FromDots(int64_t(e.top) + e.bottom, ydpi) - out.top;
}

void CLayoutSheet::GetPaperSizeRange(RECT* smallest, RECT* largest) const
{
    RECT limits;
    GetPrinterSizeLimits(limits);
    // The smallest sheet still leaves one unit between its margins: margins of 43 on both sides
    // need a width of at least 87.
    LONG w = std::max<LONG>(limits.left, margins.left + margins.right + 1);
    LONG l = std::max<LONG>(limits.top, margins.top + margins.bottom + 1);
    // Tapes with this flag also set a lower bound on the length. It was read from the printer by
    // the last SyncWithPrinter.
    if (tapeFlags & LxTape::LengthFloor)
        l = std::max<LONG>(l, fixedLength);
    // Either pointer may be null when the caller wants one size only. Landscape swaps the axes as
    // in GetPaperRect.
    if (smallest)
        *smallest = orientation ? RECT(0, 0, w, l) : RECT(0, 0, l, w);
    if (largest)
        *largest = orientation ? RECT(0, 0, limits.right, limits.bottom) : RECT(0, 0, limits.bottom, limits.right);
}

void CLayoutSheet::ResetMargins(BOOL all)
{
    // Without a model both characters are 0 and the flags are 0, so no branch below applies and
    // the margins become zero.
    const char c0 = ModelChar(0);
    const char c1 = ModelChar(1);
    const bool media04 = media == 0 || media == 4;
    LONG tb = 0;
    LONG lr = 0;
    // The order of the branches matters: an automatic-length model that also matches one of the
    // media tests gets the margins of that test and not the 2 mm and 0.5 mm pair.
    if (media04 && (c0 == '4' || c0 == '5' || c0 == '7' || (c0 == '0' && c1 >= 'O' && c1 <= 'S'))) {
        tb = 43;  // 1.5 mm
        lr = 43;
    } else if (IsMedia04Model8()) {
        lr = 43;
    } else if ((GetModelFlags() & LxModel::AutoLength) && !(tapeFlags & LxTape::DieCutKinds)) {
        tb = 57;  // 2 mm
        lr = 14;  // 0.5 mm
    }
    margins.left = margins.right = lr;
    // With `all` FALSE the top and bottom margins stay, which a change of width alone relies on.
    // The values are stored without limits; SyncWithPrinter applies those when it reads the sheet
    // back.
    if (all)
        margins.top = margins.bottom = tb;
}

// ---- Printer ---------------------------------------------------------------------------

const _MODEL_INFO* CLayoutSheet::GetModelInfo() const { return printer ? printer->GetModelInfo() : nullptr; }

DWORD CLayoutSheet::GetModelFlags() const
{
    // A missing model reads as no flags, so callers can test bits without checking for a printer
    // first.
    const _MODEL_INFO* m = GetModelInfo();
    return m ? m->modelFlags : 0;
}

char CLayoutSheet::ModelChar(int index) const
{
    const _MODEL_INFO* m = GetModelInfo();
    // The model code packs characters from the lowest byte upwards: 0x3541 gives 'A' for index 0
    // and '5' for index 1. The index must stay within 0 to 3.
    return m ? char((m->modelCode >> (8 * index)) & 0xFF) : 0;
}

QString CLayoutSheet::GetPrinterName() const { return printer ? printer->GetPrinterName().left(259) : QString(); }

SIZE CLayoutSheet::GetPrinterResolution() const
{
    // Both axes fall back together to 720 dpi, where one dot is one unit, so callers can convert
    // without testing for zero.
    if (!printer || printer->m_resolution.cx <= 0 || printer->m_resolution.cy <= 0)
        return SIZE(720, 720);
    return printer->m_resolution;
}

SIZE CLayoutSheet::ChangePrinterResolution(SIZE resolution)
{
    // The former resolution is returned so that the caller can set it back later. It is the 720 by
    // 720 fallback if the printer had no usable one.
    const SIZE old = GetPrinterResolution();
    if (printer)
        printer->SetResolution(resolution);
    return old;
}

BOOL CLayoutSheet::HasPrinterDriverKind() const { return printer && printer->m_byDriverKind != 0; }

BOOL CLayoutSheet::IsMedia04Model0or4() const
{
    const char c0 = ModelChar(0);
    const char c1 = ModelChar(1);
    return (media == 0 || media == 4) && (c0 == '4' || (c0 == '0' && c1 >= 'O' && c1 <= 'S'));
}

BOOL CLayoutSheet::IsMedia04Model5() const { return (media == 0 || media == 4) && ModelChar(0) == '5'; }
BOOL CLayoutSheet::IsMedia04Model7() const { return (media == 0 || media == 4) && ModelChar(0) == '7'; }
BOOL CLayoutSheet::IsMedia04Model8() const { return (media == 0 || media == 4) && ModelChar(0) == '8'; }

BOOL CLayoutSheet::IsMedia04NotAG() const
{
    const char c1 = ModelChar(1);
    // The model must be checked here, because a missing one gives the character 0, which would
    // pass as neither 'A' nor 'G'.
    return (media == 0 || media == 4) && GetModelInfo() && c1 != 'A' && c1 != 'G';
}

BOOL CLayoutSheet::IsMedia10Model5or8() const
{
    // This test looks at the second model character, unlike the media tests for 5, 7 and 8, which
    // look at the first.
    const char c1 = ModelChar(1);
    return media == 10 && (c1 == '5' || c1 == '8');
}

BOOL CLayoutSheet::IsMedia10Flagged() const
{
    // Like every model test, false without a usable model block, whatever the tape flags say.
    return media == 10 && GetModelInfo() && ((tapeFlags & LxTape::RoundLabel) || (GetModelFlags() & LxModel::RoundLabels));
}

BOOL CLayoutSheet::CanShowBackgroundTheme() const
{
    return GetSettings().showBkgrTheme && (media == 0 || media == 4);
}

bool CLayoutSheet::AnyMedia04Test() const
{
    // With media 0 or 4 and a known model, this is false only when the second character is 'A' or
    // 'G' and the first is none of '4', '5', '7' and '8'.
    return IsMedia04Model0or4() || IsMedia04Model5() || IsMedia04Model7() || IsMedia04Model8() || IsMedia04NotAG();
}

int CLayoutSheet::GetMarginRule() const
{
    // The media kind decides first, then the first model character and last the second. A model
    // starting with "5A" thus gives rule 4, and the 'A' counts only for models that no earlier
    // test has caught. Media 0 or 4 without a model gives 0.
    if (media != 0 && media != 4)
        return media == 10 ? 1 : 3;
    if (IsMedia04Model0or4())
        return 2;
    const char c0 = ModelChar(0);
    if (c0 == '5' || c0 == '7')
        return 4;
    if (c0 == '8')
        return 5;
    const char c1 = ModelChar(1);
    if (c1 != 'A' && c1 != 'G')
        return 0;
    return 3;
}

QString CLayoutSheet::GetMediaName()
{
    if (!printer)
        return QString();
    const int unit = GetMeasureUnitFlag();
    // Unit 1 is inches and unit 2 leaves the choice to the locale; the printer needs this to word
    // the size in the name.
    const BOOL inch = unit == 1 || (unit == 2 && GetLocaleMeasureUnitFlag() == 1);
    const SIZE res = GetPrinterResolution();
    QString name;
    printer->GetTapeName(name, inch, ToDots(width, res.cx), ToDots(height, res.cy), split, WORD(format));
    return name;
}

DWORD CLayoutSheet::FindNearestFormat(LONG paperWidth, LONG paperLength) const
{
    const _MODEL_INFO* m = GetModelInfo();
    if (!m)
        return 0;
    const SIZE res = GetPrinterResolution();
    // The caller's size is as seen on view, while tapes are listed across and along the feed, so
    // landscape sizes are swapped before the comparison.
    const LONG across = ToDots(orientation ? paperWidth : paperLength, res.cx);
    const LONG along = ToDots(orientation ? paperLength : paperWidth, res.cy);
    int64_t bestW = std::numeric_limits<int>::max();
    int64_t bestL = std::numeric_limits<int>::max();
    DWORD id = 0;
    for (const _TAPELIST& t : m->tapes) {
        // Entries with bit 0x100 are passed over, and one of the bits in 0x18 must be set for an
        // entry to be considered.
        if ((t.flags & 0x100) || !(t.flags & 0x18))
            continue;
        const int64_t dw = std::abs(int64_t(t.width) - across);
        const int64_t dl = std::abs(int64_t(t.length) - along);
        // An entry replaces the best one only if it is no worse in both directions, so list order
        // matters. After one that is off by 10 and 50 dots, one off by 5 and 60 is not taken. Of
        // equal entries the last wins, and 0 is returned if none qualifies.
        if (dw <= bestW && dl <= bestL) {
            bestW = dw;
            bestL = dl;
            id = t.id;
        }
    }
    return id;
}

DWORD CLayoutSheet::GetTapeEntryFlags(DWORD id) const
{
    // Tape numbers have 16 bits; a larger number would be cut down by the cast below and could
    // match a different entry.
    if (!printer || id > 0xFFFF)
        return 0;
    const _TAPELIST* t = printer->FindTapeEntry(WORD(id));
    return t ? t->flags : 0;
}

// ---- Changes ---------------------------------------------------------------------------

DWORD CLayoutSheet::SetAttribute(int type, intptr_t value, BOOL resetMargins, const RECT* rect)
{
    // The mask starts empty and tells the caller what was changed in the sheet; nothing is sent to
    // the printer here. Depending on the type, `value` is a number or a pointer, and a null
    // pointer changes nothing and returns 0.
    DWORD mask = 0;
    const auto paperChange = [&](const RECT& paper) {
        // The old length has to be taken before the size is overwritten. A caller that passes
        // `rect` supplies the length to compare with instead of the stored one.
        const LONG before = rect ? (orientation ? rect->Height() : rect->Width()) : height;
        // The paper is given as seen, so orientation must be final before this runs: a landscape
        // paper 2000 wide and 1000 high becomes width 1000 and height 2000.
        if (orientation) {
            width = paper.Width();
            height = paper.Height();
        } else {
            width = paper.Height();
            height = paper.Width();
        }
        if (resetMargins)
            ResetMargins(FALSE);
        // A length that really changes is a fixed length, so automatic length ends; the same
        // length again leaves it on.
        if (autoLength && height != before)
            autoLength = 0;
        mask |= LxSheetChange::RectChange | LxSheetChange::LabelsAcross;
        if (split > 1)
            mask &= ~LxSheetChange::LabelsAcross;
    };

    switch (type) {
    case LxSheetAttr::Length:
        height = int(value);
        mask = LxSheetChange::SizeChange | LxSheetChange::LabelsAcross;
        break;
    case LxSheetAttr::Width:
        width = int(value);
        if (resetMargins)
            ResetMargins(FALSE);
        mask = LxSheetChange::SizeChange | LxSheetChange::LabelsAcross;
        break;
    case LxSheetAttr::TopBottomMargin:
    case LxSheetAttr::TopBottomMargin2:
    case LxSheetAttr::LeftRightMargin: {
        RECT m = margins;
        // Negative values become 0 before SetMargins applies the sheet's own limits. The mask is
        // empty if the limited margins equal the present ones.
        const LONG v = LONG(std::clamp<intptr_t>(value, 0, INT32_MAX));
        if (type == LxSheetAttr::LeftRightMargin)
            m.left = m.right = v;
        else
            m.top = m.bottom = v;
        return SetMargins(m) ? LxSheetChange::Margins : 0;
    }
    case LxSheetAttr::AutoLength:
        // On switching automatic length off, the sheet takes the length of the layout passed in
        // `rect`. Some models raise it to their shortest length: 118 dots at 300 dpi make at least
        // 283 units.
        if (value == 0 && rect) {
            height = orientation ? rect->Height() : rect->Width();
            const _MODEL_INFO* m = GetModelInfo();
            if (m && m->HasMinLength() && !AnyMedia04Test())
                height = std::max<int>(height, FromDots(m->MinLength(), m->resolution.cy));
        }
        autoLength = value != 0;
        mask = LxSheetChange::SizeChange | LxSheetChange::LabelsAcross;
        break;
    case LxSheetAttr::Form:
        autoLength = 0;
        format = DWORD(value);
        if (resetMargins)
            ResetMargins(TRUE);
        mask = LxSheetChange::Form | LxSheetChange::Length | LxSheetChange::Margins | LxSheetChange::Orientation;
        break;
    case LxSheetAttr::Orientation:
        orientation = value != 0;
        mask = LxSheetChange::SizeChange | LxSheetChange::LabelsAcross;
        break;
    case LxSheetAttr::Media: {
        const bool tapeModel = (GetModelFlags() & LxModel::AutoLength) != 0;
        // The comparison must come before the new format is stored. Choosing the same tape again
        // does not switch automatic length back on.
        if (tapeModel && format != DWORD(value) && AnyMedia04Test())
            autoLength = 1;
        format = DWORD(value);
        if (resetMargins) {
            // On these models the top and bottom margins are reset only if the new tape's entry
            // asks for it, and the lookup needs the format assigned above. Other models get all
            // margins reset.
            if (tapeModel)
                ResetMargins((GetTapeEntryFlags(format) & LxTape::MarginKinds) != 0);
            else
                ResetMargins(TRUE);
        }
        mask = LxSheetChange::MediaId | LxSheetChange::Length | LxSheetChange::Margins | LxSheetChange::Orientation;
        break;
    }
    case LxSheetAttr::PaperRect:
        if (!value)
            return 0;
        paperChange(*reinterpret_cast<const RECT*>(value));
        break;
    case LxSheetAttr::SizeRecord: {
        if (!value)
            return 0;
        const SizeRecord& s = *reinterpret_cast<const SizeRecord*>(value);
        // The sizes are widened to 64 bits because they are multiplied by 2 and 3 below.
        const int64_t w = s.rect.Width();
        const int64_t h = s.rect.Height();
        switch (s.orientationMode) {
        case 0: orientation = 0; break;
        case 1: orientation = 1; break;
        case 3:
            // Mode 3 turns the sheet only for a clear shape, with one side at least one and a half
            // times the other. A size of 1000 by 1500 becomes portrait, while 1000 by 1400 keeps
            // the present orientation, as modes other than 0, 1 and 3 do.
            if (h * 2 >= w * 3)
                orientation = 1;
            else if (w * 2 >= h * 3)
                orientation = 0;
            break;
        default: break;
        }
        if (s.autoLength)
            autoLength = 1;
        format = 0;
        mask = split > 1 ? LxSheetChange::SizeChange : LxSheetChange::SizeChange | LxSheetChange::LabelsAcross;
        if (s.matchFormat) {
            // The search uses the orientation just settled to tell width from length, so it cannot
            // move above the switch. Without matchFormat the format stays 0.
            format = FindNearestFormat(s.rect.Width(), s.rect.Height());
            mask |= LxSheetChange::MediaId;
        }
        ResetMargins(TRUE);
        paperChange(s.rect);
        break;
    }
    case LxSheetAttr::WholeSheet:
        if (!value)
            return 0;
        CopyFrom(*reinterpret_cast<const CLayoutSheet*>(value));
        // Everything for the printer counts as changed except the form and the labels across.
        // Returning here also keeps the copied background theme.
        return LxSheetChange::PrinterPart & ~(LxSheetChange::Form | LxSheetChange::LabelsAcross);
    default:
        return 0;
    }
    // While themes are switched off, these changes also drop the sheet's own theme; a size record
    // leaves it alone.
    if (type != LxSheetAttr::SizeRecord && !GetSettings().showBkgrTheme)
        backgroundTheme = 0;
    return mask;
}

BOOL CLayoutSheet::SyncWithPrinter(DWORD mask)
{
    if (!printer)
        return 0;
    const _MODEL_INFO* m = printer->GetModelInfo();
    const DWORD modelFlags = m ? m->modelFlags : 0;
    const SIZE res = GetPrinterResolution();

    _MEDIA_SETTING rec;
    rec.Clear();
    // Only the bits meant for the printer choose between sending and reading; the others steer
    // this method. If none remain, the printer's present setting is read.
    DWORD change = mask & LxSheetChange::PrinterPart;
    int64_t lengthDots = ToDots(height, res.cy);
    // A sheet with automatic length asks for the longest length the model allows, and the length
    // bit is added because the caller's mask may lack it. KeepLength sends the stored height
    // instead.
    if (!(mask & LxSheetChange::KeepLength) && autoLength && (modelFlags & LxModel::AutoLength) && m) {
        lengthDots = m->extents.bottom;
        change |= LxSheetChange::Length;
    }

    BOOL result;
    if (change) {
        rec.mediaId = WORD(format);
        // Width and length are at least one dot, so a sheet of size 0 does not send an empty page.
        rec.width = DWORD(std::max<LONG>(ToDots(width, res.cx), 1));
        rec.length = DWORD(std::max<int64_t>(lengthDots, 1));
        rec.margins = ScaleSum((mask & LxSheetChange::SendMinMargins) ? minMargins : margins, ToDots, res.cx, res.cy);
        rec.orientation = orientation ? 1 : 2;
        rec.lengthMode = tapeOption ? 0x100000 : 0;
        rec.labelsAcross = DWORD(split);
        rec.paperColor = paperColor;
        rec.inkColor = paperInk;
        result = printer->SetMediaSetting(change, &rec);
    } else {
        ResetMargins(TRUE);
        result = printer->GetMediaSetting(&rec);
    }

    // Here the sheet stays as the caller set it, and the printer's answer in the record is not
    // copied back.
    if (mask & LxSheetChange::SendOnly) {
        if ((modelFlags & LxModel::AutoLength) && (mask & LxSheetChange::StoreAutoLength))
            GetSettings().autoLength = autoLength;
        return result;
    }

    // Size, media, format and minimum margins are taken first because the repairs, the margin
    // limits and the tape search below depend on them.
    width = FromDots(rec.width, res.cx);
    height = FromDots(rec.length, res.cy);
    if (m)
        media = m->defaultMediaKind;
    format = rec.mediaId;
    split = int(rec.labelsAcross);
    tapeOption = (rec.lengthMode & 0x100000) != 0;
    fixedLength = FromDots(rec.minimumLength, res.cy);
    minMargins = ScaleSum(rec.printableArea, FromDots, res.cx, res.cy);

    // Rounding repair: equal minimum margins in dots stay equal, and the part of a unit the
    // rounding added to the size is not printable.
    const LONG widthError = width - FromDotsTruncated(rec.width, res.cx);
    // At these resolutions a dot is more than three units, so equal dots can convert unequally: 5
    // and 5 dots at 203 dpi give 18 and 17, and the smaller side is raised to 18.
    if (res.cx >= 200 && res.cx <= 225) {
        const auto evenUp = [](LONG dotsA, LONG dotsB, LONG& a, LONG& b) {
            if (dotsA == dotsB && a != b) {
                if (a < b)
                    ++a;
                else
                    ++b;
            }
        };
        evenUp(rec.printableArea.left, rec.printableArea.right, minMargins.left, minMargins.right);
        evenUp(rec.printableArea.top, rec.printableArea.bottom, minMargins.top, minMargins.bottom);
        // The surplus is 1 for 25 dots at 203 dpi, which round to 89 units but truncate to 88. It
        // goes to the right margin in portrait and to the left in landscape, and to the right at
        // other resolutions.
        if (orientation)
            minMargins.right += widthError;
        else
            minMargins.left += widthError;
    } else {
        minMargins.right += widthError;
    }
    minMargins.bottom += height - FromDotsTruncated(rec.length, res.cy);

    // When exactly this set of changes was sent, the sheet keeps its own margins. With any other
    // set, or on a plain read, the printer's margins replace them.
    if (change != 0xE1E) {
        RECT mg = ScaleSum(rec.margins, FromDots, res.cx, res.cy);
        // Sides that differ by at most one dot are taken as equal and get their mean, rounded
        // down: 18 and 17 units both become 17.
        if (std::abs(int64_t(rec.margins.left) - rec.margins.right) <= 1)
            mg.left = mg.right = LONG((int64_t(mg.left) + mg.right) / 2);
        if (std::abs(int64_t(rec.margins.top) - rec.margins.bottom) <= 1)
            mg.top = mg.bottom = LONG((int64_t(mg.top) + mg.bottom) / 2);
        margins = mg;
    }
    // The new size and minimum margins may no longer allow the margins, so they are limited again.
    // The orientation is assigned later, which does no harm, since SetMargins finds the same
    // limits in either one.
    SetMargins(margins);
    printArea = ScaleSum(rec.printOrigin, FromDots, res.cx, res.cy);
    printArea2 = ScaleSum(rec.tapeArea, FromDots, res.cx, res.cy);
    tapeFlags = rec.tapeFlags;
    // Automatic length survives only on a model that has it and with a tape that is not die-cut,
    // and then becomes the default for new sheets. The tape flags must already be those of the
    // printer.
    if ((modelFlags & LxModel::AutoLength) && !(tapeFlags & LxTape::DieCutKinds))
        GetSettings().autoLength = autoLength;
    else
        autoLength = 0;
    orientation = rec.orientation == 1;

    labelArea.SetRectEmpty();
    if (m) {
        for (const _TAPELIST& t : m->tapes) {
            // Only entries with one of the bits in 0xC00 carry a label area. If the current format
            // has no such entry, the area stays empty.
            if ((t.flags & 0xC00) && t.id == format) {
                labelArea = ScaleSum(t.extras, FromDots, res.cx, res.cy);
                break;
            }
        }
    }
    // Colours come from the printer only on models whose driver holds them, and only if the caller
    // asked for colours or passed an empty mask; otherwise the sheet's own are kept.
    if ((modelFlags & LxModel::DriverColors) && ((mask & LxSheetChange::Colors) || mask == 0)) {
        paperColor = rec.paperColor;
        paperInk = rec.inkColor;
    }
    if (mask & 0x81E)
        printer->UpdatePortName();
    return result;
}

// ---- Persistence -----------------------------------------------------------------------

void CLayoutSheet::BindStoredPrinter(DWORD storedModel, const QString& storedName, LxPageDocument* doc)
{
    CPrinterList& list = CPrinterList::Instance();
    const DWORD current = list.GetCurrentModel();
    // The stored printer is used if its code is marked with 0x10000 and its low word, the first
    // two model characters, matches the current model, or if the current model has that mark, or
    // if the document asks for it. In all other cases the sheet moves to the current printer.
    const bool exact = ((storedModel & 0x10000) && LOWORD(storedModel) == LOWORD(current)) || (current & 0x10000) ||
                       (doc && (doc->HasDocTemplate() || (doc->GetOpenMode() & LxOpenMode::BindStoredPrinter)));
    if (exact) {
        printer = list.GetPrinter(storedName, storedModel, TRUE);
        // This clears every open-mode bit, so callers must have handled KeepPaperColours before
        // they come here.
        if (doc)
            doc->SetOpenMode(0);
    } else {
        BindCurrentPrinter();
    }
    // The tape option and the work flag are not stored with the sheet. The first comes from the
    // bound printer, if its model has a length mode, and the second starts at zero.
    tapeOption = 0;
    if (printer && (GetModelFlags() & LxModel::LengthMode))
        tapeOption = (printer->m_mediaSetting.lengthMode & 0x100000) != 0;
    workFlag = 0;
}

void CLayoutSheet::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The loading branch must read these fields in the same order and widths. The leading WORD
        // is the record version, which tells the reader which fields follow the colours.
        ar << WORD(1) << DWORD(720) << WORD(media);
        ar << LONG(width) << LONG(height);
        ar << margins.left << margins.top << margins.right << margins.bottom;
        // The three switches share one word: a portrait sheet with automatic length and a colour
        // display stores 1 + 2 = 3.
        ar << WORD((orientation ? 1 : 0) | (autoLength ? 2 : 0) | (monochromeDisplay ? 4 : 0));
        ar << DWORD(paperColor) << DWORD(paperInk);
        ar << WORD(split) << DWORD(format) << DWORD(backgroundTheme);
        ar << DWORD(0) << DWORD(0) << DWORD(0);
        const _MODEL_INFO* m = GetModelInfo();
        ar << DWORD(m ? m->modelCode : 0);
        ar.WriteUnicodeString(GetPrinterName());
        return;
    }

    WORD version = 0;
    DWORD unitsPerInch = 0;
    WORD mediaKind = 0;
    ar >> version >> unitsPerInch >> mediaKind;
    BYTE block[16];
    ar.EnsureRead(block, 8);
    const auto dword = [&block](int i) {
        // The bytes are joined with the lowest first, whatever the machine's own order: D0 02 00
        // 00 gives 720.
        return LONG(DWORD(block[i]) | (DWORD(block[i + 1]) << 8) | (DWORD(block[i + 2]) << 16) |
                    (DWORD(block[i + 3]) << 24));
    };
    const LONG w = dword(0);
    const LONG h = dword(4);
    ar.EnsureRead(block, 16);
    const RECT m(dword(0), dword(4), dword(8), dword(12));
    WORD flags = 0;
    DWORD paper = 0, ink = 0;
    ar >> flags >> paper >> ink;
    WORD splitValue = 1;
    DWORD formatValue = 0, theme = 0, reserved = 0;
    // Version 0 records have one reserved DWORD here and no split, format or theme, so those keep
    // the values set above. Reading the wrong branch would shift the model code and the name.
    if (version >= 1) {
        ar >> splitValue >> formatValue >> theme;
        ar >> reserved >> reserved >> reserved;
    } else {
        ar >> reserved;
    }
    DWORD model = 0;
    ar >> model;
    const QString name = ar.ReadString();

    // The members are assigned only now, after the whole record has been read, so a read that
    // throws leaves the sheet as it was.
    media = mediaKind;
    width = StoredLength(w);
    height = StoredLength(h);
    margins = StoredRect(m.left, m.top, m.right, m.bottom);
    orientation = (flags & 1) != 0;
    autoLength = (flags & 2) != 0;
    monochromeDisplay = (flags & 4) != 0;
    LxPageDocument* doc = LxPageDocument::Of(ar.m_pDocument);
    // The request to keep the present colours is good for one sheet: the bit is removed once used.
    // The colours in the record are still read, as they come before other fields.
    if (doc && (doc->GetOpenMode() & LxOpenMode::KeepPaperColours)) {
        doc->SetOpenMode(doc->GetOpenMode() & ~DWORD(LxOpenMode::KeepPaperColours));
    } else {
        paperColor = paper;
        paperInk = ink;
    }
    split = version >= 1 ? splitValue : 1;
    format = formatValue;
    backgroundTheme = int(theme);
    BindStoredPrinter(model, name, doc);
}

void CLayoutSheet::SerializeEmptyCutline(CArchive& ar)
{
    std::vector<DWORD> empty;
    // The record holds a zero and an empty array. On loading, both are read and dropped, which
    // only moves the archive to whatever follows.
    if (ar.IsStoring()) {
        ar << DWORD(0);
        ar.WriteDWordArray(empty);
    } else {
        DWORD skipped = 0;
        ar >> skipped;
        ar.ReadDWordArray(empty);
    }
}

void CLayoutSheet::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    // The position in this list is the stored value, so "landscape" is 0 and "portrait" is 1, in
    // line with the orientation field.
    static const QString kOrientation = QStringLiteral("landscape,portrait");
    if (storing) {
        if (!package)
            return;
        const LxXmlElement e = package->CreateElement(QStringLiteral("style:paper"), parent);
        if (!e)
            return;
        SetIntAttribute(QStringLiteral("media"), media, e);
        SetStringAttribute(QStringLiteral("width"), FormatLength(width), e);
        SetStringAttribute(QStringLiteral("height"), FormatLength(height), e);
        SetStringAttribute(QStringLiteral("marginLeft"), FormatLength(margins.left), e);
        SetStringAttribute(QStringLiteral("marginTop"), FormatLength(margins.top), e);
        SetStringAttribute(QStringLiteral("marginRight"), FormatLength(margins.right), e);
        SetStringAttribute(QStringLiteral("marginBottom"), FormatLength(margins.bottom), e);
        SetEnumAttribute(QStringLiteral("orientation"), orientation ? 1 : 0, e, kOrientation);
        SetBoolAttribute(QStringLiteral("autoLength"), autoLength, e);
        SetBoolAttribute(QStringLiteral("monochromeDisplay"), monochromeDisplay, e);
        SetColorAttribute(QStringLiteral("paperColor"), paperColor, e);
        SetColorAttribute(QStringLiteral("paperInk"), paperInk, e);
        SetIntAttribute(QStringLiteral("split"), split, e);
        SetIntAttribute(QStringLiteral("format"), int(format), e);
        SetIntAttribute(QStringLiteral("backgroundTheme"), backgroundTheme, e);
        const _MODEL_INFO* m = GetModelInfo();
        SetIntAttribute(QStringLiteral("printerID"), int(m ? m->modelCode : 0), e);
        SetStringAttribute(QStringLiteral("printerName"), GetPrinterName(), e);
        return;
    }

    const LxXmlElement e = GetChildElement(QStringLiteral("style:paper"), parent, 0);
    const auto length = [&e](const char* name, int current) {
        // The present value is the default, written out and parsed like a stored one, so a missing
        // length attribute leaves the sheet's own size or margin.
        return StoredLength(ParseLength(GetStringAttribute(QLatin1String(name), e, FormatLength(current))));
    };
    media = WORD(GetIntAttribute(QStringLiteral("media"), e, 0));
    width = length("width", width);
    height = length("height", height);
    margins.left = length("marginLeft", margins.left);
    margins.top = length("marginTop", margins.top);
    margins.right = length("marginRight", margins.right);
    margins.bottom = length("marginBottom", margins.bottom);
    // Unlike the lengths, a missing switch gets a fixed default: landscape, automatic length on
    // and a monochrome display.
    orientation = GetEnumAttribute(QStringLiteral("orientation"), e, kOrientation, 0) == 1;
    autoLength = GetBoolAttribute(QStringLiteral("autoLength"), e, TRUE) != 0;
    monochromeDisplay = GetBoolAttribute(QStringLiteral("monochromeDisplay"), e, TRUE) != 0;
    LxPageDocument* doc = package ? LxPageDocument::Of(package->layoutDocument) : nullptr;
    if (doc && (doc->GetOpenMode() & LxOpenMode::KeepPaperColours)) {
        doc->SetOpenMode(doc->GetOpenMode() & ~DWORD(LxOpenMode::KeepPaperColours));
    } else {
        paperColor = GetColorAttribute(QStringLiteral("paperColor"), e, paperColor);
        paperInk = GetColorAttribute(QStringLiteral("paperInk"), e, paperInk);
    }
    // The older format keeps the count in a WORD; more cannot be labels across a tape, and
    // each is a line to draw.
    split = std::clamp(GetIntAttribute(QStringLiteral("split"), e, 1), 1, 0xFFFF);
    format = DWORD(GetIntAttribute(QStringLiteral("format"), e, 0));
    backgroundTheme = GetIntAttribute(QStringLiteral("backgroundTheme"), e, 0);
    const DWORD model = DWORD(GetIntAttribute(QStringLiteral("printerID"), e, 0));
    const QString name = GetStringAttribute(QStringLiteral("printerName"), e, QString());
    // This comes last because it may clear the document's open mode, which the colours above still
    // need, and because the printer name and model must be known.
    BindStoredPrinter(model, name, doc);
}

// ---- Profile ---------------------------------------------------------------------------

CLayoutSheet::Settings& CLayoutSheet::GetSettings()
{
    // Created on first use and shared by all sheets. A new sheet copies its defaults from here, so
    // settings loaded later do not change sheets that already exist.
    static Settings settings;
    return settings;
}

void CLayoutSheet::LoadLayoutSettings()
{
    Settings& s = GetSettings();
    s.monoPaperColor = ReadProfileColor(kSheetLayoutSettings, QStringLiteral("MonoPaperColor"), 0xFFFFFF);
    s.monoInkColor = ReadProfileColor(kSheetLayoutSettings, QStringLiteral("MonoInkColor"), 0);
    s.showBkgrTheme = ReadProfileIntValue(kSheetLayoutSettings, QStringLiteral("ShowBkgrTheme"), 1) != 0;
    s.showBkgrThemePreview = ReadProfileIntValue(kSheetLayoutSettings, QStringLiteral("ShowBkgrThemePreview"), 0) != 0;
    s.bkgrTheme = ReadProfileIntValue(kSheetLayoutSettings, QStringLiteral("BkgrTheme"), 0);
    const DWORD direct = DWORD(ReadProfileIntValue(kSheetSettingsPrint, QStringLiteral("DirectPrint"), 0));
    // The stored number is split into the marker bit and the rest: 0x10000001 means chosen, with a
    // value of 1.
    s.directPrintChosen = (direct & kDirectPrintFlag) != 0;
    s.directPrint = int(direct & ~kDirectPrintFlag);
    s.monoDraft = ReadProfileIntValue(kSheetSettingsPrint, QStringLiteral("MonoDraft"), 1) != 0;
    s.xBand = ReadProfileIntValue(kSheetSettingsPrint, QStringLiteral("XBand"), 1024);
    s.yBand = ReadProfileIntValue(kSheetSettingsPrint, QStringLiteral("YBand"), 512);
}

void CLayoutSheet::SaveLayoutSettings()
{
    const Settings& s = GetSettings();
    LxProfile& p = LxProfile::Instance();
    WriteProfileColor(kSheetLayoutSettings, QStringLiteral("MonoPaperColor"), s.monoPaperColor);
    WriteProfileColor(kSheetLayoutSettings, QStringLiteral("MonoInkColor"), s.monoInkColor);
    p.WriteProfileInt(kSheetLayoutSettings, QStringLiteral("ShowBkgrTheme"), s.showBkgrTheme ? 1 : 0);
    p.WriteProfileInt(kSheetLayoutSettings, QStringLiteral("ShowBkgrThemePreview"), s.showBkgrThemePreview ? 1 : 0);
    p.WriteProfileInt(kSheetLayoutSettings, QStringLiteral("BkgrTheme"), s.bkgrTheme);
    p.WriteProfileInt(kSheetLayoutSettings, QStringLiteral("AutoLength"), s.autoLength ? 1 : 0);
    // Any nonzero direct-print value is written as 1, so the sum keeps the marker bit apart from
    // the value.
    p.WriteProfileInt(kSheetSettingsPrint, QStringLiteral("DirectPrint"),
                      int((s.directPrintChosen ? kDirectPrintFlag : 0) + (s.directPrint != 0 ? 1 : 0)));
    p.WriteProfileInt(kSheetSettingsPrint, QStringLiteral("MonoDraft"), s.monoDraft ? 1 : 0);
    p.WriteProfileInt(kSheetSettingsPrint, QStringLiteral("XBand"), s.xBand);
    p.WriteProfileInt(kSheetSettingsPrint, QStringLiteral("YBand"), s.yBand);
}

void CLayoutSheet::LoadDefaultSize()
{
    const QString text = ReadProfileString(kSheetLayoutSettings, QStringLiteral("SheetSize"));
    if (!text.isEmpty()) {
        int v[9];
        // The nine numbers stand in the order that SaveDefaultSize writes: width, height,
        // orientation, automatic length, four margins and split. Both methods have to change
        // together.
        ParseIntList(text, v, 0, 9);
        width = v[0];
        height = v[1];
        orientation = v[2] != 0;
        autoLength = v[3] != 0;
        GetSettings().autoLength = autoLength;
        margins = RECT(v[4], v[5], v[6], v[7]);
        // A split below 1 would make no sense as a number of labels, so it becomes 1. The colours
        // are not part of the text and come from the shared settings.
        split = std::max(v[8], 1);
        paperColor = GetSettings().monoPaperColor;
        paperInk = GetSettings().monoInkColor;
    }
    // The printer is involved even when no size was stored, in which case the sheet goes in with
    // the values it already has.
    SyncWithPrinter(0xA1E);
}

void CLayoutSheet::SaveDefaultSize() const
{
    const QString text = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                             .arg(width)
                             .arg(height)
                             .arg(orientation ? 1 : 0)
                             .arg(autoLength ? 1 : 0)
                             .arg(margins.left)
                             .arg(margins.top)
                             .arg(margins.right)
                             .arg(margins.bottom)
                             .arg(split);
    LxProfile::Instance().WriteProfileString(kSheetLayoutSettings, QStringLiteral("SheetSize"), text);
}

SIZE CLayoutSheet::GetPrintBandSize() const
{
    int fx = 1, fy = 1;
    // Preview bands are four times as large in both cases: media 10 doubles each side, and other
    // media stretch one side alone.
    if (GetPrintPreviewBand()) {
        if (media == 10)
            fx = fy = 2;
        else
            fx = 4;
    }
    const Settings& s = GetSettings();
    // The x band runs along the sheet's length, so it is the height in portrait and the width in
    // landscape. With bands of 1024 and 512 and no preview, portrait gives 512 by 1024; a preview
    // of media other than 10 gives 512 by 4096.
    return orientation ? SIZE(s.yBand * fy, s.xBand * fx) : SIZE(s.xBand * fx, s.yBand * fy);
}
