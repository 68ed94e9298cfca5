// Drawing of barcode objects: the device set-up per printer resolution, linear bars and the
// modules of the two-dimensional symbols as pattern fills, and the marks of unusable data.
#include "barcode/BcdObj.h"

#include "barcode/BcdPanel.h"
#include "barcode/BcdPlacer.h"
#include "barcode/BcdPrinterSupport.h"
#include "barcode/LxBarcodeEngine.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxObjCodes.h"
#include "layout/drawing/HandleGeometry.h"
#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "platform/LxResourceStrings.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxTextDraw.h"
#include "printer/LXPrinter.h"
#include "text/FontPanel.h"
#include "text/LxFontInfo.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
namespace bcddraw {

// Module width in device units and engine width word, per row of printer resolution (about
// 90 * (row + 1) dots per inch; row 7 serves the screen) and bar width index.
constexpr int kModuleWidths[16][4] = {
    {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 2, 3},  {1, 2, 2, 2}, {2, 2, 4, 5},  {2, 3, 3, 3}, {2, 2, 4, 6},   {2, 4, 4, 4},
    {3, 3, 7, 9}, {4, 5, 5, 5}, {4, 6, 8, 11}, {3, 6, 6, 6}, {3, 7, 9, 13}, {5, 7, 7, 7}, {5, 5, 11, 15}, {6, 8, 8, 8},
};
// Rows and columns match kModuleWidths. DrawContent stores the chosen word in the record's pass,
// where DrawLinear also uses it as an index into m_moduleCounts, so both tables must be looked up
// with the same row and index.
constexpr int kWidthWords[16][4] = {
    {0, 0, 0, 0}, {0, 0, 1, 2}, {0, 1, 0, 0}, {1, 0, 1, 2}, {0, 1, 0, 0}, {0, 0, 1, 2}, {0, 1, 0, 0}, {1, 0, 1, 2},
    {0, 1, 0, 0}, {0, 0, 1, 2}, {0, 0, 0, 0}, {1, 0, 1, 2}, {1, 0, 0, 0}, {0, 0, 1, 2}, {0, 1, 0, 0}, {0, 0, 1, 2},
};
constexpr int kResolutionRows = 16;
constexpr int kScreenRow = 7;
// Device units per base unit on the screen: 720 logical units per inch over 180 base units per
// inch gives 4.
constexpr double kScreenScale = 4.0;
constexpr double kBaseUnitsPerInch = 180.0;
constexpr int kLogicalPerInch = 720;
constexpr int kRowStep = 90;
constexpr int kMinResolution = 90;
constexpr int kNoDocumentResolution = 360;
constexpr int kPerMille = 1000;

constexpr UINT kInvalidMessage = 9502;
constexpr UINT kWrongCheckDigitMessage = 9500;
// Set in the flags when a merge field's real data is to be drawn; without it an object with a
// merge field shows only its caption.
constexpr DWORD kMergedDataFlag = 0x10;
// Added to the record's protocol for the second engine call of a symbol drawn in two passes;
// DrawLinear strips it before it compares protocols.
constexpr int kSecondPassBit = 0x80;
constexpr int kMessageHeight = 16;

// Base-unit lengths of linear symbols.
constexpr double kMarginUnits = 46;
// Height kept for the text line, 21/180 inch. In 1/720 inch that is 21 * 4 = 84, the value of
// kBearerTextBand, so the two must change together.
constexpr double kTextBand = 21;
constexpr double kGuardExtra = 11;
constexpr double kMinTextAcross = 48;
constexpr double kPostnetBars = 14;
constexpr double kPostnetShortBars = 9;
constexpr double kPostnetStep = 4;
// The bearer box when printing, in 1/720 inch.
constexpr int kBearerInset = 16;
// Equals kScreenBearerPen in 1/720 inch (8 * 4), and kBearerInset is half of it, which keeps the
// outer edge of the stroke on the symbol's rectangle.
constexpr int kBearerPen = 32;
constexpr int kBearerTextBand = 84;
constexpr double kScreenBearerPen = 8;

// Symbols whose guard bars reach below the others. DrawLinear gives them a second pass unless the
// style asks for bars of the same length.
bool IsGuardProtocol(int p)
{
    return p == LxBcd::UpcA || p == LxBcd::UpcE || p == LxBcd::Ean13 || p == LxBcd::Ean8 || p == LxBcd::Isbn2 ||
           p == LxBcd::Isbn5;
}

// The symbols that DrawLinear draws.
bool IsLinearProtocol(int p)
{
    return p != LxBcd::Pdf417 && p != LxBcd::QrCode && p != LxBcd::MicroQr && p != LxBcd::DataMatrix &&
           p != LxBcd::Aztec && p != LxBcd::DataBar && p != LxBcd::Customer && p != LxBcd::MaxiCode &&
           p != LxBcd::Gs1Composite;
}

// At these angles the bars advance along the device's vertical axis, so callers swap the two
// scales, and width with height, before they compute any extent.
bool IsSideways(int angle)
{
    return angle == 90 || angle == 270;
}

// Whole device units for one module. Adding 0.3 before truncation rounds up only from a fraction
// of 0.7: 3.75 becomes 4, but 6.67 becomes 6. All modules then have the same whole size, and the
// error does not vary from bar to bar.
int CellExtent(double size, double scale, int minimum)
{
    return std::max(minimum, int(std::trunc(size * scale + 0.3)));
}

// Glyphs and advances of a short single-script text in the font.
struct BcdMessageRun {
    // Parallel arrays with one entry per UTF-16 unit of the text; DrawMessageLine hands out
    // pointers into them, so the run must outlive the fill.
    std::vector<WORD> glyphs;
    std::vector<int> advances;
    int width = 0;
};

// Looks up one glyph per UTF-16 unit and sums the advances from the glyph metrics. There is no
// shaping or kerning, so this suits only short plain messages.
BcdMessageRun MeasureMessage(const LxFont& font, const QString& text)
{
    BcdMessageRun run;
    run.glyphs.resize(size_t(text.size()));
    font.GetGlyphIndices(reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), run.glyphs.data(),
                         int(text.size()));
    for (WORD glyph : run.glyphs) {
        GLYPHMETRICS gm{};
        font.GetGlyphOutline(glyph, GGO_METRICS | GGO_GLYPH_INDEX, &gm);
        run.advances.push_back(gm.gmCellIncX);
        run.width += gm.gmCellIncX;
    }
    return run;
}

// Takes the top of the line and adds the ascent, because the run is placed by its baseline. An
// empty run draws nothing.
void DrawMessageLine(LxDC* dc, const LxFont& font, const BcdMessageRun& run, int x, int top, int ascent)
{
    if (run.glyphs.empty())
        return;
    LxGlyphRun glyphs;
    glyphs.glyphs = run.glyphs.data();
    glyphs.advances = run.advances.data();
    glyphs.count = int(run.glyphs.size());
    LxTextDraw::FillRun(*dc, font, glyphs, QPointF(x, top + ascent), 0, dc->GetTextColor());
}

}  // namespace bcddraw
}  // namespace

// Both arguments are clamped to the table, so a row beyond the last gives the widths of row 15.
// DrawContent differs: it indexes the table directly and tests the row first.
int CBcdObj::ModuleWidthAt(int row, int index)
{
    return bcddraw::kModuleWidths[std::clamp(row, 0, bcddraw::kResolutionRows - 1)][std::clamp(index, 0, 3)];
}

int CBcdObj::WidthWordAt(int row, int index)
{
    return bcddraw::kWidthWords[std::clamp(row, 0, bcddraw::kResolutionRows - 1)][std::clamp(index, 0, 3)];
}

// Dots per inch of the current page's printer along one axis, 0 for horizontal and 1 for vertical.
// It falls back to the first page of the list when there is no current one, to 360 without a
// document or page, and to 720 without a printer. A printer's own value is raised to at least 90,
// which keeps DrawContent's table row from going negative.
int CBcdObj::GetPrinterResolution(int axis) const
{
    const CLxDoc* document = m_pDocument ? m_pDocument : GetShownLayoutDocument();
    if (!document)
        return bcddraw::kNoDocumentResolution;
    const CLayoutPage* page = document->GetCurrentPage();
    if (!page && document->GetPageList() && document->GetPageList()->GetCount() > 0)
        page = document->GetPageList()->GetAt(0);
    if (!page)
        return bcddraw::kNoDocumentResolution;
    const CLXPrinter* printer = page->sheet.printer;
    if (!printer)
        return bcddraw::kLogicalPerInch;
    // The page's orientation decides which axis takes the printer's cy resolution and with it the
    // length correction; the other axis takes cx as it is.
    const int lengthAxis = page->sheet.orientation ? 1 : 0;
    int dpi = int(printer->m_resolution.cx);
    // The adjustment is a signed per mille value held in an unsigned field, hence the cast: 5
    // turns 600 into 603, and -5 turns it into 597. The product is formed in 64 bits so that it
    // cannot overflow.
    if (axis == lengthAxis)
        dpi = int(int64_t(printer->m_resolution.cy) *
                  (bcddraw::kPerMille + int64_t(int32_t(printer->m_dwLengthAdjust))) / bcddraw::kPerMille);
    return std::max(dpi, bcddraw::kMinResolution);
}

// Along and across are measured in the symbol's own direction and are swapped for a sideways
// symbol before the box is aligned within the frame.
RECT CBcdObj::PlaceAtAnchor(const RECT& frame, int along, int across) const
{
    RECT size(0, 0, along, across);
    if (bcddraw::IsSideways(m_nAngle))
        size = RECT(0, 0, across, along);
    RECT out;
    return AlignRectAtAnchor(out, frame, size, m_byAnchor);
}

// On the screen the series simply uses the frame. In print its size is computed in modules: the
// symbols, two blank modules on each side (the 4), and the gaps along the joining direction. Two
// symbols of 21 modules side by side with a gap of 3 need 42 + 4 + 3 = 49 modules, or 294 dots at
// 6 dots a module.
RECT CBcdObj::PlaceSeries(const LxDC* pDC, const RECT& frame, int seriesWidth, int seriesHeight, int count, int gap,
                          bool vertical, int w, int h) const
{
    if (!pDC->IsPrinting())
        return frame;
    const int along = (seriesWidth + 4 + (vertical ? 0 : (count - 1) * gap)) * w;
    const int across = (seriesHeight + 4 + (vertical ? (count - 1) * gap : 0)) * h;
    return PlaceAtAnchor(frame, along, across);
}

// Paints the background colour and then puts the former brush back, so the text-colour brush that
// DrawContent selected is still in place for the bars.
void CBcdObj::FillSymbolBackground(LxDC* pDC, const RECT& rect)
{
    const LxBrush previous = pDC->SelectBrush(LxBrush::Solid(pDC->GetBkColor()));
    pDC->PatBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
    pDC->SelectBrush(previous);
}

// Draws a message in the font panel's font, 16 base units high and without rotation. Text narrower
// than the rectangle is centred on one line; anything else is broken at spaces into left-aligned
// lines, centred vertically as a block. The lines are not cut to the rectangle's height, so a long
// message can run past it.
void CBcdObj::DrawBarcodeMessage(LxDC* pDC, const RECT& rect, const QString& text, double scaleX, double scaleY)
{
    CLxFontInfo info;
    GetFontPanel()->GetMultiByteFontInfo(info);
    LOGFONTW lf = info.logFont;
    lf.lfHeight = LONG(std::trunc(bcddraw::kMessageHeight * scaleY));
    lf.lfWidth = 0;
    lf.lfEscapement = lf.lfOrientation = 0;
    LxFont font(lf);
    // In MM_TEXT one unit is one dot, so unequal resolutions would distort the letters. The
    // natural width of "0" is measured first and scaled by the ratio: 8 dots at scales 2 and 1
    // become 16. The font must then be made again, before any text is measured with it.
    if (scaleX != scaleY && pDC->GetMapMode() == MM_TEXT) {
        const bcddraw::BcdMessageRun zero = bcddraw::MeasureMessage(font, QStringLiteral("0"));
        lf.lfWidth = LONG(std::trunc(zero.width * scaleX / scaleY));
        font = LxFont(lf);
    }
    TEXTMETRICW tm{};
    font.GetTextMetrics(&tm);
    const bcddraw::BcdMessageRun whole = bcddraw::MeasureMessage(font, text);
    const int width = rect.right - rect.left;
    if (whole.width < width) {
        const int top = rect.top + (rect.bottom - rect.top - tm.tmHeight) / 2;
        bcddraw::DrawMessageLine(pDC, font, whole, rect.left + (width - whole.width) / 2, top, tm.tmAscent);
        return;
    }
    // Word breaking: as many words on a line as fit, a word wider than the line alone.
    std::vector<QString> lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString tried = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The test for an empty line lets a word that is too wide take a line of its own instead
        // of pushing out an empty one first.
        if (!line.isEmpty() && bcddraw::MeasureMessage(font, tried).width > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = tried;
        }
    }
    // The loop pushes a line only when the next word overflows it, so the last one is still
    // pending here.
    lines.push_back(line);
    const int height = int(lines.size()) * tm.tmHeight;
    int top = (rect.top + rect.bottom) / 2 - height / 2;
    for (const QString& l : lines) {
        bcddraw::DrawMessageLine(pDC, font, bcddraw::MeasureMessage(font, l), rect.left, top, tm.tmAscent);
        top += tm.tmHeight;
    }
}

// Hatches the rectangle and writes the message over it. On paper the mark appears only if the
// style's ErrCorrect is set; on the screen it is shown regardless.
void CBcdObj::DrawStateMark(LxDC* pDC, const RECT& rect, UINT message, double scaleX, double scaleY) const
{
    if (pDC->IsPrinting() && !m_style.ErrCorrect)
        return;
    pDC->FillRect(rect, LxBrush::Hatched(HS_FDIAGONAL, pDC->GetTextColor()));
    DrawBarcodeMessage(pDC, rect, LxResourceStrings::LoadString(message), scaleX, scaleY);
}

// Sets up the device, then picks one outcome: the merge caption, a mark for unusable data, or the
// symbol itself. A protocol that the defaults panel reports as unavailable draws nothing. The
// starting values are those of the screen and stay in force when no set-up for the printer's dots
// is made.
bool CBcdObj::DrawContent(LxDC* pDC, DWORD flags)
{
    using namespace bcddraw;
    const bool printing = pDC->IsPrinting();
    const int protocol = Protocol();
    const int index = std::clamp(int(m_style.Width), 0, 3);
    RECT rect = m_rect.Normalized();
    int moduleWidth = kModuleWidths[kScreenRow][index];
    int widthWord = kWidthWords[kScreenRow][index];
    double scaleX = kScreenScale, scaleY = kScreenScale;
    int saved = 0;
    // Makes one logical unit equal one printer dot and converts rect to match, since it is
    // captured by reference. The device state is saved first; a nonzero saved tells the end of the
    // method to restore it.
    const auto prepare = [&](int rx, int ry) {
        saved = pDC->SaveDC();
        if (pDC->GetMapMode() == MM_TEXT) {
            // The same mapping, with extents that can be changed.
            pDC->SetMapMode(MM_ANISOTROPIC);
            pDC->SetWindowExt(kLogicalPerInch, kLogicalPerInch);
            pDC->SetViewportExt(kLogicalPerInch, kLogicalPerInch);
        }
        const LxSize viewport = pDC->GetViewportExt();
        // The viewport already has the printer's resolution, so the symbol can be drawn straight
        // in device pixels. The rectangle must be converted before the mode and origins are reset,
        // because LPtoDP uses the mapping in force.
        if (viewport.cx == rx && viewport.cy == ry) {
            pDC->LPtoDP(rect);
            pDC->SetMapMode(MM_TEXT);
            pDC->SetWindowOrg(0, 0);
            pDC->SetViewportOrg(0, 0);
        } else {
            // Logical units become the printer's dots, rounded as the device's own mapping
            // rounds them: the window's origin moves with them.
            const LxPoint org = pDC->GetWindowOrg();
            // With the window extent set to the resolution, coordinates go from 1/720 inch to
            // dots: at 600 dots per inch a left edge of 360 becomes 300. The origin was read
            // beforehand because it needs the same conversion.
            pDC->SetWindowExt(rx, ry);
            pDC->SetWindowOrg(MulDiv(org.x, rx, kLogicalPerInch), MulDiv(org.y, ry, kLogicalPerInch));
            rect = RECT(MulDiv(rect.left, rx, kLogicalPerInch), MulDiv(rect.top, ry, kLogicalPerInch),
                        MulDiv(rect.right, rx, kLogicalPerInch), MulDiv(rect.bottom, ry, kLogicalPerInch));
        }
    };
    int maxiResolution = kLogicalPerInch;
    // MaxiCode gets printer dots only at these five resolutions, and only if both axes agree.
    // Otherwise it is drawn in the caller's mapping with 720 as its resolution.
    if (printing && protocol == LxBcd::MaxiCode) {
        const int rx = GetPrinterResolution(0), ry = GetPrinterResolution(1);
        if (rx == ry && (rx == 180 || rx == 200 || rx == 203 || rx == 300 || rx == 360)) {
            prepare(rx, ry);
            maxiResolution = rx;
        }
    } else if (printing || IsLinearProtocol(protocol)) {
        // A linear symbol shows on the screen as it prints: the modules and margins of the
        // printer's resolution, drawn in its dots.
        const int along = GetPrinterResolution(IsSideways(m_nAngle) ? 1 : 0);
        // Rounds to the nearest multiple of 90: 360 gives row 3, 600 gives row 6 and 720 gives row
        // 7. The resolution used is the one along the bars' direction of advance, as that is where
        // module width counts.
        const int row = (along + kRowStep / 2) / kRowStep - 1;
        // From 1485 dots per inch the row would be 16, past the table; the screen's widths and
        // scales then remain and the mapping is left alone.
        if (row < kResolutionRows) {
            moduleWidth = kModuleWidths[row][index];
            widthWord = kWidthWords[row][index];
            const int rx = GetPrinterResolution(0), ry = GetPrinterResolution(1);
            // Dots per base unit, at least 1: 360 dots per inch gives 2, while 90 would give 0.5
            // and is raised to 1.
            scaleX = std::max(1.0, rx / kBaseUnitsPerInch);
            scaleY = std::max(1.0, ry / kBaseUnitsPerInch);
            prepare(rx, ry);
        }
    }
    if (protocol != LxBcd::MaxiCode)
        m_pBcdData->pass = uint16_t(widthWord);

    // Selected only after the set-up, and put back before RestoreDC, so that the two undo each
    // other in reverse order.
    const LxBrush previousBrush = pDC->SelectBrush(LxBrush::Solid(pDC->GetTextColor()));
    const int state = DataState();
    // Tested before the data state, so a merge field without its data shows the caption rather
    // than an error mark.
    if (m_pMergeField && !(flags & kMergedDataFlag)) {
        DrawBarcodeMessage(pDC, rect, m_strMergeCaption, scaleX, scaleY);
    } else if (state == LxBcd::Invalid || state == LxBcd::RebuildFailed || state == LxBcd::Empty) {
        DrawStateMark(pDC, rect, kInvalidMessage, scaleX, scaleY);
    } else if (state == LxBcd::WrongCheckDigit) {
        DrawStateMark(pDC, rect, kWrongCheckDigitMessage, scaleX, scaleY);
    } else if (DefaultsPanel()->IsProtocolAvailable(protocol)) {
        FillSymbolBackground(pDC, rect);
        switch (protocol) {
        case LxBcd::Pdf417: DrawPdf417(pDC, rect, scaleX, scaleY); break;
        case LxBcd::QrCode:
        case LxBcd::MicroQr:
        case LxBcd::DataMatrix:
        case LxBcd::Aztec: DrawMatrixSeries(pDC, rect, scaleX, scaleY); break;
        case LxBcd::DataBar: DrawRss(pDC, rect, scaleX, scaleY); break;
        case LxBcd::Customer: DrawCustomerBarcode(pDC, rect, scaleX, scaleY); break;
        case LxBcd::MaxiCode: DrawMaxiCode(pDC, rect, maxiResolution); break;
        case LxBcd::Gs1Composite: DrawGs1Composite(pDC, rect, scaleX, scaleY); break;
        default: DrawLinear(pDC, flags, rect, moduleWidth, scaleX, scaleY); break;
        }
    }
    pDC->SelectBrush(previousBrush);
    if (saved)
        pDC->RestoreDC(saved);
    return true;
}

// Places the symbol, asks the engine for the module bits and turns each run of set bits into one
// bar. Guard symbols and Postnet take two passes: the first draws the main band, the second
// encodes again with the second-pass bit and draws a strip directly below it. The readable text
// and the ITF bearer box follow the bars.
void CBcdObj::DrawLinear(LxDC* pDC, DWORD flags, const RECT& frame, int moduleWidth, double scaleX, double scaleY)
{
    using namespace bcddraw;
    const LxBarcodeEngine* engine = Engine();
    if (!engine)
        return;
    _BCDDATA& record = *m_pBcdData;
    const int p = record.protocol & ~kSecondPassBit;
    const bool sideways = IsSideways(m_nAngle);
    // a scales lengths in the direction in which the bars advance, b those along the bars
    // themselves, whatever the rotation.
    const double a = sideways ? scaleY : scaleX, b = sideways ? scaleX : scaleY;
    const int M = moduleWidth;
    const bool guards = IsGuardProtocol(p) && !m_style.SameLengthBar;
    // Offset of the first module: 46 base units when a margin is wanted or guard symbols carry
    // text, otherwise 1. At scale 4 that is 184 or 4 units.
    const int L = int(std::trunc((m_style.Margin || (m_style.Char && guards) ? kMarginUnits : 1) * a));
    const int H = int(std::trunc(b));

    const int E = sideways ? frame.right - frame.left : frame.bottom - frame.top;
    const size_t variant = record.pass;
    // The placement needs the length before the engine has encoded anything here, so it comes from
    // the count kept for this width word, or from the record if there is none.
    const int count = variant < m_moduleCounts.size() ? int(m_moduleCounts[variant]) : record.moduleCount;
    const RECT rect = PlaceAtAnchor(frame, GetSymbolLength(count, M, a), E);

    int F = E - 2 * H;
    int passes = 1;
    if (guards) {
        passes = 2;
        // Leaves room below the main band for the guards. With E = 400 and b = 4, H is 4 and F is
        // 400 - 52 = 348. With text, F loses 84 and regains 44, giving 308: the guards then run
        // from 312 to 356, down into the text band.
        F = E - int(std::trunc(2 * H + kGuardExtra * b));
    } else if (p == LxBcd::Postnet) {
        passes = 2;
        F = int(std::trunc(kPostnetBars * b));
    }
    // Text is left out when the frame is less than 48 base units across, and Postnet has none.
    const bool text = m_style.Char == 1 && p != LxBcd::Postnet && E >= kMinTextAcross * b;
    if (text) {
        F -= int(std::trunc(kTextBand * b));
        if (guards)
            F += int(std::trunc(kGuardExtra * b));
    }

    if (!engine->GetBarcode(&record))
        return;
    BcdPlacer placer(pDC, rect, m_nAngle);
    const int step = p == LxBcd::Postnet ? int(std::trunc(kPostnetStep * a)) : M;
    // Bars of one pass from `top` (plus the add-on offset) to `bottom`, across the frame.
    const auto walk = [&](int top, int bottom, bool addOnOffset) {
        const int n = record.moduleCount;
        const int bytes = n / 8;
        // First byte index of the add-on, from whole groups of 14 or 17 bytes. With 34 bytes it is
        // 34 / 17 * 12 = 24, and bars that start in byte 25 or later begin lower by the height of
        // the text band.
        const int addOnFrom = p == LxBcd::Isbn2 ? bytes / 14 * 12 : bytes / 17 * 12;
        const int shift = int(std::trunc(kTextBand * b));
        int start = -1, offset = 0;
        // Runs one step past the last module; that step counts as blank and closes a bar that
        // reaches the end. Bits are read lowest first. With L = 184 and a step of 4, modules 3 to
        // 5 become one bar from 196 to 208, with no seams between modules.
        for (int x = 0; x <= n; ++x) {
            const bool on = x < n && ((record.modules[x / 8] >> (x % 8)) & 1);
            if (on && start < 0) {
                start = x;
                offset = addOnOffset && x / 8 > addOnFrom ? shift : 0;
            } else if (!on && start >= 0) {
                placer.Fill(L + start * step, L + x * step, top + offset, bottom);
                start = -1;
            }
        }
    };
    walk(H, H + F, guards && text && (p == LxBcd::Isbn2 || p == LxBcd::Isbn5));
    if (passes == 2) {
        // The bit is set only around this call and cleared even if the call fails, so the record
        // keeps its plain protocol. A failure drops the lower strip, but the bars of the first
        // pass are still drawn.
        record.protocol = uint16_t(record.protocol | kSecondPassBit);
        const int ok = engine->GetBarcode(&record);
        record.protocol = uint16_t(record.protocol & ~kSecondPassBit);
        const int length = int(std::trunc((p == LxBcd::Postnet ? kPostnetShortBars : kGuardExtra) * b));
        if (ok)
            walk(H + F, H + F + length, false);
    }
    placer.Flush();
    if (text)
        DrawHumanReadable(pDC, rect, flags, M, scaleX, scaleY);

    // The bearer box needs the margin as well as its own style flag. The null brush keeps
    // Rectangle from painting over the bars.
    if (p == LxBcd::Itf25 && m_style.Margin && m_style.BearerBar) {
        const LxPen previousPen = pDC->GetPen();
        const LxBrush previousBrush = pDC->SelectBrush(LxBrush::Null());
        if (!pDC->IsPrinting()) {
            const int pen = int(std::trunc(kScreenBearerPen * scaleX));
            RECT box = frame;
            // Moving the box in by half the pen keeps the whole stroke inside the frame.
            box.InflateRect(-pen / 2, -pen / 2);
            const int band = text ? int(std::trunc(kTextBand * b)) : 0;
            // The band is taken off the side where the text stands after rotation: the bottom at 0
            // degrees, the left at 90, the top at 180 and the right at 270.
            switch (m_nAngle) {
            case 90: box.left += band; break;
            case 180: box.top += band; break;
            case 270: box.right -= band; break;
            default: box.bottom -= band; break;
            }
            pDC->SelectPen(LxPen(PS_SOLID, pen, GetColor(LxColorKind::Pen)));
            pDC->Rectangle(box);
        } else {
            const int savedBox = pDC->SaveDC();
            const int rx = GetPrinterResolution(0), ry = GetPrinterResolution(1);
            RECT box = rect;
            // The box is in printer dots here and is taken back to 1/720 inch, so that the pen and
            // inset constants apply at any resolution: 300 dots at 600 per inch become 360. The
            // other branch starts from device pixels and lets DPtoLP do the conversion once the
            // new extents are set.
            if (pDC->GetMapMode() == MM_ANISOTROPIC) {
                box = RECT(int(int64_t(box.left) * kLogicalPerInch / rx), int(int64_t(box.top) * kLogicalPerInch / ry),
                           int(int64_t(box.right) * kLogicalPerInch / rx),
                           int(int64_t(box.bottom) * kLogicalPerInch / ry));
                pDC->SetWindowExt(kLogicalPerInch, kLogicalPerInch);
            } else {
                pDC->SetMapMode(MM_ANISOTROPIC);
                pDC->SetWindowExt(kLogicalPerInch, kLogicalPerInch);
                pDC->SetViewportExt(rx, ry);
                pDC->DPtoLP(box);
            }
            box.InflateRect(-kBearerInset, -kBearerInset);
            const int band = text ? kBearerTextBand : 0;
            switch (m_nAngle) {
            case 90: box.left += band; break;
            case 180: box.top += band; break;
            case 270: box.right -= band; break;
            default: box.bottom -= band; break;
            }
            pDC->SelectPen(LxPen(PS_SOLID, kBearerPen, GetColor(LxColorKind::Pen)));
            pDC->Rectangle(box);
            pDC->RestoreDC(savedBox);
        }
        pDC->SelectPen(previousPen);
        pDC->SelectBrush(previousBrush);
    }
}

// Draws QR Code, Micro QR, Data Matrix and Aztec series alike; only the source of the cell size,
// gap, direction and count differs. Symbols are laid out one after another from the matrices in
// m_symbols.
void CBcdObj::DrawMatrixSeries(LxDC* pDC, const RECT& frame, double scaleX, double scaleY)
{
    using namespace bcddraw;
    const bool sideways = IsSideways(m_nAngle);
    const double a = sideways ? scaleY : scaleX, b = sideways ? scaleX : scaleY;
    const bool aztec = Protocol() == LxBcd::Aztec, dataMatrix = Protocol() == LxBcd::DataMatrix;
    const int cellSize = aztec ? m_aztec.CellSize : dataMatrix ? m_dataMatrix.CellSize : m_qrCode.CellSize;
    const int gap = aztec ? m_aztec.AppendSpace : dataMatrix ? m_dataMatrix.JointSpace : m_qrCode.JointSpace;
    const bool vertical = (aztec ? m_aztec.AppendVert : dataMatrix ? m_dataMatrix.JointVert : m_qrCode.JointVert) != 0;
    const int count = std::clamp(int(aztec ? m_nAztecCount : m_nSymbolCount), 1, kMaxSeries);
    // The count comes from a separate field, so a series with fewer matrices than it claims draws
    // nothing rather than reading past the end.
    if (m_symbols.size() < size_t(count))
        return;
    // Data Matrix draws in its frame with modules of any size; the others take two pixels a
    // module at least and print at the anchor.
    const int least = dataMatrix ? 0 : 2;
    const int w = CellExtent(cellSize, a, least), h = CellExtent(cellSize, b, least);
    const RECT rect = dataMatrix
                          ? frame
                          : PlaceSeries(pDC, frame, aztec ? m_nAztecSeriesWidth : m_nSeriesWidth,
                                        aztec ? m_nAztecSeriesHeight : m_nSeriesHeight, count, gap, vertical, w, h);
    BcdPlacer placer(pDC, rect, m_nAngle);
    // Starts two modules in from both edges, matching the 4 extra modules that PlaceSeries adds to
    // each dimension.
    int along = 2 * w, across = 2 * h;
    for (int i = 0; i < count; ++i) {
        const BcdModuleMatrix& symbol = m_symbols[size_t(i)];
        for (int y = 0; y < symbol.Height(); ++y)
            placer.FillBits(along, w, symbol.Width(), across + y * h, across + (y + 1) * h, symbol.Row(y));
        if (vertical)
            across += (symbol.Height() + gap) * h;
        else
            along += (symbol.Width() + gap) * w;
    }
}

// Draws the blocks of a PDF417 series row by row. The symbol's Width is in quarters of a base unit
// and a row's height is Width times Aspect: Width 8 and Aspect 3 at scale 4 give modules 8 wide
// and 24 high.
void CBcdObj::DrawPdf417(LxDC* pDC, const RECT& frame, double scaleX, double scaleY)
{
    using namespace bcddraw;
    const bool sideways = IsSideways(m_nAngle);
    const double a = sideways ? scaleY : scaleX, b = sideways ? scaleX : scaleY;
    const CBcdPdf417Data& r = m_pdf417;
    const int w = CellExtent(r.Width / 4.0, a, 2), h = CellExtent(r.Width * r.Aspect / 4.0, b, 2);
    // The blank edge above and below is two module widths, not two row heights: for Width 8 and b
    // = 4 it is 16.
    const int quietAcross = int(std::trunc(r.Width * b / 2));
    const bool vertical = r.JointVert != 0;
    // Unlike the matrix series, the gap here is already in device units, scaled for the axis on
    // which the blocks are joined, so it is added without multiplying by w or h.
    const int gap = std::max(2, int(std::trunc(r.Width * r.JointSpace * (vertical ? b : a) / 4)));
    const int count = int(m_pdfBlocks.size());
    RECT rect = frame;
    if (pDC->IsPrinting()) {
        const int along = m_nPdfSeriesWidth * w + 4 * w + (vertical ? 0 : (count - 1) * gap);
        const int across = m_nPdfSeriesHeight * h + 2 * quietAcross + (vertical ? (count - 1) * gap : 0);
        rect = PlaceAtAnchor(frame, along, across);
    }
    BcdPlacer placer(pDC, rect, m_nAngle);
    int along = 2 * w, across = quietAcross;
    for (const _PDFCELL& block : m_pdfBlocks) {
        // Width and rows are limited to what a block's fixed bit array holds, so that a row
        // pointer cannot leave it; a negative value counts as zero.
        const int width = std::clamp(int(block.width), 0, 8 * _PDFCELL::RowBytes);
        const int rows = std::clamp(int(block.rows), 0, _PDFCELL::MaxRows);
        for (int y = 0; y < rows; ++y)
            placer.FillBits(along, w, width, across + y * h, across + (y + 1) * h,
                            block.bits + size_t(y) * _PDFCELL::RowBytes);
        if (vertical)
            across += rows * h + gap;
        else
            along += width * w + gap;
    }
}
