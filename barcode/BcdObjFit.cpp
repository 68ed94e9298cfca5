// Fitting a barcode's frame: a requested size becomes symbol parameters (bar width index,
// module and cell sizes, row height, version), and the frame takes the exact size of the
// symbol they give.
#include "barcode/BcdObj.h"

#include "barcode/AztecSteps.h"
#include "barcode/BcdPrinterSupport.h"
#include "layout/drawing/HandleGeometry.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
namespace bcdfit {

// Measuring and choosing read the width tables at this same row, so the size a chosen step
// promised is the size NaturalSize returns for it.
constexpr int kFitScreenRow = 7;
constexpr double kFitScale = 4.0;
constexpr int kMinHeight = 72;
constexpr int kFitPostnetHeight = 100;
constexpr int kFitCustomerPitch = 32;
constexpr int kFitCustomerMargins = 112;
constexpr int kFitCustomerHeight = 228;
constexpr int kMaxiWidth = 800;
constexpr int kMaxiHeight = 777;
constexpr int kMaxiSymbolWidth = 750;
constexpr int kMaxiPitch = 25;
constexpr int kMaxiMargins = 50;
constexpr double kMaxiRowHeight = 733.3326;
constexpr int kMaxiStackExtra = 44;
// These four modules are added once to each extent, before scaling, however many symbols are
// joined.
constexpr int kQuiet = 4;
constexpr int kCellUnits = 4;
constexpr int kMinCell = 2;
constexpr int kMaxCell = 6;
// Fitting works on positions 0 to 3 of this table, while the Pdf417 data stores the value itself,
// so callers translate between the two.
constexpr int kPdfWidths[4] = {6, 8, 12, 16};
constexpr int kMaxAspect = 4;
constexpr int kCentreAnchor = 5;
constexpr int kMaxIndex = 3;
constexpr int kQrVersionsModel1 = 14;
constexpr int kQrVersions = 40;
constexpr int kMicroVersions = 4;
constexpr int kQrModel1 = 0;
constexpr int kAztecFullLayers = 32;
constexpr int kAztecCompactLayers = 4;
constexpr int kAztecCompactModel = 1;
constexpr int kAztecAutoModel = 2;

bool FitSideways(int angle)
{
    return angle == 90 || angle == 270;
}

// Which of the symbol's extents a handle changes, in the frame's terms.
bool HandleChangesWidth(int handle)
{
    // No handle is excluded by both this test and the height test, so a fit has at least one
    // extent to limit it.
    return handle != 2 && handle != 7;
}
bool HandleChangesHeight(int handle)
{
    return handle != 4 && handle != 5;
}

// The smallest step of the table from which on `natural(step)` exceeds the request, less one:
// the largest step that fits, or the first when none does. With `nearest` each threshold lies
// midway between two neighbouring steps.
template <class Natural>
int LargestFitting(int first, int last, int requested, bool nearest, const Natural& natural)
{
    // The first step is never tested, so it is the result even when it is too large. `natural`
    // must not decrease from step to step. With sizes 100, 150 and 200 for steps 1 to 3, a request
    // of 180 gives step 2, but step 3 with `nearest`, whose last threshold is 175.
    int chosen = first;
    for (int step = first + 1; step <= last; ++step) {
        const double threshold = nearest ? (natural(step - 1) + natural(step)) / 2.0 : natural(step);
        if (requested < threshold)
            break;
        chosen = step;
    }
    return chosen;
}

int QrSide(int version, bool micro)
{
    // Version 1 is 21 modules wide, or 11 as a micro symbol.
    return micro ? 9 + 2 * version : 17 + 4 * version;
}

}  // namespace bcdfit
}  // namespace

// While this holds there is no symbol to measure: FitParameters returns a zero size, and the
// rectangle setters only move the frame.
bool CBcdObj::IsFitLocked() const
{
    const int state = DataState();
    return state == LxBcd::Invalid || state == LxBcd::Empty || Protocol() == LxBcd::NoProtocol ||
           Protocol() == LxBcd::Empty;
}

// Measures the symbol from the current parameters and changes nothing, which lets FitParameters
// use it as a probe after writing a trial value. Only the DataBar, composite and linear cases use
// the requested height; the others derive theirs from the symbol.
SIZE CBcdObj::NaturalSize(int requestedHeight) const
{
    using namespace bcdfit;
    const int p = Protocol();
    // The gaps between joined symbols lengthen only the axis they are joined along. Three symbols
    // side by side with a space of 2 add 4 modules to the width and none to the height.
    const auto joint = [](int count, int space, bool vertical, bool along) {
        return vertical != along ? (count - 1) * space : 0;
    };
    const auto cellSymbol = [&](int cols, int rows, int count, int space, bool vertical, int cell) {
        // A count of zero is treated as one, as the joint would otherwise come out negative. A
        // single symbol of 21 by 21 modules with cell size 4 measures (21 + 4) * 4 * 4 = 400 each
        // way.
        const int n = std::max(count, 1);
        return SIZE((cols + kQuiet + joint(n, space, vertical, true)) * cell * kCellUnits,
                    (rows + kQuiet + joint(n, space, vertical, false)) * cell * kCellUnits);
    };
    switch (p) {
    case LxBcd::Postnet: {
        // The pass selects which module count applies; one beyond the list counts as zero modules
        // instead of reading past its end.
        const size_t variant = m_pBcdData->pass;
        const int count = variant < m_moduleCounts.size() ? int(m_moduleCounts[variant]) : 0;
        return SIZE(GetSymbolLength(count, ModuleWidthAt(kFitScreenRow, m_style.Width), kFitScale), kFitPostnetHeight);
    }
    case LxBcd::Customer: return SIZE(kFitCustomerPitch * m_nCustomerCount + kFitCustomerMargins, kFitCustomerHeight);
    case LxBcd::Pdf417: {
        const CBcdPdf417Data& r = m_pdf417;
        // Aspect stretches the rows alone, not the quiet modules or the joint. A single 100 by 20
        // symbol with Width 8 and Aspect 3 measures 104 * 8 = 832 by (60 + 4) * 8 = 512.
        const int n = std::max(m_nSymbolCount, 1);
        return SIZE((m_nPdfSeriesWidth + kQuiet + joint(n, r.JointSpace, r.JointVert, true)) * r.Width,
                    (m_nPdfSeriesHeight * r.Aspect + kQuiet + joint(n, r.JointSpace, r.JointVert, false)) * r.Width);
    }
    case LxBcd::QrCode:
    case LxBcd::MicroQr:
        return cellSymbol(m_nSeriesWidth, m_nSeriesHeight, m_nSymbolCount, m_qrCode.JointSpace, m_qrCode.JointVert,
                          m_qrCode.CellSize);
    case LxBcd::DataMatrix:
        return cellSymbol(m_nSeriesWidth, m_nSeriesHeight, m_nSymbolCount, m_dataMatrix.JointSpace,
                          m_dataMatrix.JointVert, m_dataMatrix.CellSize);
    case LxBcd::Aztec:
        return cellSymbol(m_nAztecSeriesWidth, m_nAztecSeriesHeight, m_nAztecCount, m_aztec.AppendSpace,
                          m_aztec.AppendVert, m_aztec.CellSize);
    case LxBcd::MaxiCode: {
        // Both branches agree on a single symbol: 800 by 777, the height being 733.3326 + 44 with
        // its fraction dropped. Only the axis of joining grows with the count.
        const int n = std::max(m_nSymbolCount, 1);
        const int joints = kMaxiPitch * (n - 1) * m_maxiCode.JointSpace;
        if (m_maxiCode.JointVert)
            return SIZE(kMaxiWidth, int(std::trunc(kMaxiRowHeight * n + kMaxiStackExtra + joints)));
        return SIZE(kMaxiSymbolWidth * n + joints + kMaxiMargins, kMaxiHeight);
    }
    case LxBcd::DataBar: {
        const int modules = m_moduleCounts.empty() ? 0 : int(m_moduleCounts[0]);
        int height = std::max(requestedHeight, kMinHeight);
        if (m_rss.rowBytes.size() >= 2) {
            // The row count is the first two bytes, low byte first. It sets a minimum height, so a
            // frame dragged flatter than the rows need springs back to it.
            int rows = uint8_t(m_rss.rowBytes[0]) | (uint8_t(m_rss.rowBytes[1]) << 8);
            rows = std::max(rows, 1);
            height = std::max(height, rows * RssModuleStep(std::clamp(m_rss.Width, 0, kMaxIndex)) * 2 + 8);
        }
        return SIZE(m_rss.GetSymbolExtent(modules, m_rss.Width, kFitScale), height);
    }
    case LxBcd::Gs1Composite: {
        const CBcdGs1CompositeData& r = m_gs1Composite;
        const int modules = m_moduleCounts.empty() ? 0 : int(m_moduleCounts[0]);
        // The two-dimensional part's rows above the linear part's.
        const int above = (m_nPdfSeriesHeight * r.Aspect + kQuiet) * CompositeRowStep(r.Width);
        // The requested height covers both parts, so the minimum for the linear part is added on
        // top of the rows above it.
        int height = std::max(requestedHeight, above + kMinHeight);
        const QByteArray& cells = r.parts[0].rowBytes;
        if (cells.size() >= 2) {
            const int rows = std::max(1, uint8_t(cells[0]) | (uint8_t(cells[1]) << 8));
            height = std::max(height, above + rows * RssModuleStep(std::clamp(r.Width, 0, kMaxIndex)) * 2 + 8);
        }
        return SIZE(r.GetSymbolExtent(modules, r.Width, kFitScale), height);
    }
    default: {
        const int index = std::clamp(int(m_style.Width), 0, kMaxIndex);
        // The width index also decides which module count applies, so a different index can change
        // the number of modules as well as their width.
        const size_t variant = size_t(WidthWordAt(kFitScreenRow, index));
        const int count = variant < m_moduleCounts.size() ? int(m_moduleCounts[variant]) : 0;
        return SIZE(GetSymbolLength(count, ModuleWidthAt(kFitScreenRow, index), kFitScale),
                    std::max(requestedHeight, kMinHeight));
    }
    }
}

// Chooses the parameters for a request given in the unrotated symbol's terms, stores them, and
// returns the size they produce. An extent the handle does not change has no say in the choice.
// Postnet, Customer and MaxiCode have nothing to choose and are only measured.
SIZE CBcdObj::FitParameters(int width, int height, int handle, bool nearest)
{
    using namespace bcdfit;
    if (IsFitLocked())
        return SIZE(0, 0);
    const bool changesWidth = HandleChangesWidth(handle), changesHeight = HandleChangesHeight(handle);
    const bool highResolution = IsHighResolutionPrinter(m_pDocument);
    const int p = Protocol();
    switch (p) {
    case LxBcd::Postnet:
    case LxBcd::Customer:
    case LxBcd::MaxiCode: break;
    case LxBcd::Pdf417: {
        // The narrowest step is offered only when the printer has high resolution.
        const int firstWidth = highResolution ? 0 : 1;
        if (changesWidth) {
            // Each probe writes its trial width into the data for NaturalSize to read, so the
            // search ends with the last width tried there, not the chosen one. The assignment
            // after it is therefore required.
            const int step = LargestFitting(firstWidth, kMaxIndex, width, nearest, [&](int s) {
                m_pdf417.Width = kPdfWidths[s];
                return double(NaturalSize(height).cx);
            });
            m_pdf417.Width = kPdfWidths[step];
        }
        // This has to follow the width, because the height is a multiple of the width just stored.
        if (changesHeight) {
            m_pdf417.Aspect = LargestFitting(1, kMaxAspect, height, nearest, [&](int s) {
                m_pdf417.Aspect = s;
                return double(NaturalSize(height).cy);
            });
        }
        break;
    }
    case LxBcd::QrCode:
    case LxBcd::MicroQr:
    case LxBcd::DataMatrix:
    case LxBcd::Aztec: {
        // When the mouse sets the version, the cell size stays fixed and the number of modules
        // changes, which means encoding again instead of scaling.
        if ((p == LxBcd::QrCode || p == LxBcd::MicroQr) && m_qrCode.VersionByMouse && !m_qrCode.VersionAuto) {
            FitQrVersion(width, height, changesWidth, changesHeight);
            break;
        }
        // The automatic model is left out because the number of layers has no fixed range until
        // the symbol is known to be compact or full; such a symbol is fitted by cell size.
        if (p == LxBcd::Aztec && m_aztec.SymbolSizeChangeByMouse && !m_aztec.SymbolSizeAutoMinimize &&
            m_aztec.Model != kAztecAutoModel) {
            FitAztecLayers(width, height, changesWidth, changesHeight);
            break;
        }
        int& cell = p == LxBcd::DataMatrix ? m_dataMatrix.CellSize
                    : p == LxBcd::Aztec    ? m_aztec.CellSize
                                           : m_qrCode.CellSize;
        // The smaller of the two results wins, so that both extents fit. For 21 modules a side,
        // cells 2 to 6 measure 200 to 600 in steps of 100; a request of 450 by 320 allows 4 and 3,
        // and 3 is taken.
        int best = kMaxCell;
        if (changesWidth)
            best = std::min(best, LargestFitting(kMinCell, kMaxCell, width, nearest, [&](int s) {
                                cell = s;
                                return double(NaturalSize(height).cx);
                            }));
        if (changesHeight)
            best = std::min(best, LargestFitting(kMinCell, kMaxCell, height, nearest, [&](int s) {
                                cell = s;
                                return double(NaturalSize(height).cy);
                            }));
        // The probes wrote trial values through this reference, so the choice must be stored last.
        cell = best;
        break;
    }
    case LxBcd::DataBar: {
        const int first = highResolution ? 0 : 1;
        const int modules = m_moduleCounts.empty() ? 0 : int(m_moduleCounts[0]);
        // The extent function takes the trial width as an argument, so unlike the cases above this
        // search leaves the stored data alone until it has its answer.
        if (changesWidth)
            m_rss.Width = LargestFitting(first, kMaxIndex, width, nearest,
                                         [&](int s) { return double(m_rss.GetSymbolExtent(modules, s, kFitScale)); });
        break;
    }
    case LxBcd::Gs1Composite: {
        const int modules = m_moduleCounts.empty() ? 0 : int(m_moduleCounts[0]);
        // Goes through SetCompositeWidth so that the parts receive the same index as the whole.
        if (changesWidth)
            SetCompositeWidth(LargestFitting(highResolution ? 0 : 1, kMaxIndex, width, nearest, [&](int s) {
                return double(m_gs1Composite.GetSymbolExtent(modules, s, kFitScale));
            }));
        break;
    }
    default: {
        if (!changesWidth)
            break;
        const int first = highResolution ? 0 : 1;
        const int index = LargestFitting(first, kMaxIndex, width, nearest, [&](int s) {
            const size_t variant = size_t(WidthWordAt(kFitScreenRow, s));
            const int count = variant < m_moduleCounts.size() ? int(m_moduleCounts[variant]) : 0;
            return double(GetSymbolLength(count, ModuleWidthAt(kFitScreenRow, s), kFitScale));
        });
        m_style.Width = index;
        // The pass must change with the width, since it names the module count belonging to that
        // index.
        m_pBcdData->pass = uint16_t(WidthWordAt(kFitScreenRow, index));
        break;
    }
    }
    return NaturalSize(height);
}

void CBcdObj::FitQrVersion(int width, int height, bool changesWidth, bool changesHeight)
{
    using namespace bcdfit;
    const bool micro = Protocol() == LxBcd::MicroQr;
    // The upper limit depends on the kind of symbol: 4 versions for micro, 14 for model 1, 40
    // otherwise.
    const int last = micro ? kMicroVersions : m_qrCode.Model == kQrModel1 ? kQrVersionsModel1 : kQrVersions;
    FitMatrixSetting(
        m_qrCode.Version, last, m_qrCode.CellSize, [micro](int version) { return QrSide(version, micro); }, width,
        height, changesWidth, changesHeight);
}

void CBcdObj::FitAztecLayers(int width, int height, bool changesWidth, bool changesHeight)
{
    using namespace bcdfit;
    const bool compact = m_aztec.Model == kAztecCompactModel;
    const int last = compact ? kAztecCompactLayers : kAztecFullLayers;
    FitMatrixSetting(
        m_aztec.SymbolSize, last, m_aztec.CellSize, [compact](int layers) { return AztecSide(!compact, layers); },
        width, height, changesWidth, changesHeight);
}

// Finds the setting in two passes, first by size and then by whether the data can be encoded.
// `setting` refers to the object's own field, so each RebuildSymbol call works with the value just
// assigned. The finished symbol can be larger than requested when the data needs it.
void CBcdObj::FitMatrixSetting(int& setting, int last, int cellSize, const std::function<int(int)>& sideOf, int width,
                               int height, bool changesWidth, bool changesHeight)
{
    using namespace bcdfit;
    const int module = cellSize * kCellUnits;
    const auto fits = [&](int value) {
        const int extent = (sideOf(value) + kQuiet) * module;
        return (!changesWidth || extent <= width) && (!changesHeight || extent <= height);
    };
    const int before = setting;
    // Starts at the largest and steps down to the first that fits, or to 1 when none does. For QR
    // Code with cell size 4 and a width of 500, version 3 needs 33 * 16 = 528 and version 2 needs
    // 29 * 16 = 464, so 2 is the starting point.
    int value = last;
    while (value > 1 && !fits(value))
        --value;
    // Data too long for that size makes the rebuild fail, so larger settings are tried until one
    // succeeds.
    for (; value <= last; ++value) {
        setting = value;
        if (RebuildSymbol())
            return;
    }
    // No setting worked, so the former one is restored and rebuilt; otherwise the object would
    // keep what the last failed attempt left.
    setting = before;
    RebuildSymbol();
}

SIZE CBcdObj::FitSize(int width, int height, int handle)
{
    const bool sideways = bcdfit::FitSideways(m_nAngle);
    // On its side, the symbol's width runs along the frame's height. The request is turned into
    // the symbol's terms together with the edge handles, 2 with 4 and 7 with 5, while corner
    // handles still change both extents. The result is turned back before it is returned.
    if (sideways) {
        std::swap(width, height);
        handle = handle == 2 ? 4 : handle == 7 ? 5 : handle == 4 ? 2 : handle == 5 ? 7 : handle;
    }
    SIZE natural = FitParameters(width, height, handle, false);
    if (sideways)
        std::swap(natural.cx, natural.cy);
    return natural;
}

SIZE CBcdObj::FitSizeNearest(int width, int height)
{
    const bool sideways = bcdfit::FitSideways(m_nAngle);
    if (sideways)
        std::swap(width, height);
    // Handle 8 is a corner, so both extents take part and no handle needs translating for a
    // rotated symbol.
    SIZE natural = FitParameters(width, height, 8, true);
    if (sideways)
        std::swap(natural.cx, natural.cy);
    return natural;
}

BOOL CBcdObj::MoveHandleTo(int handle, int x, int y, int)
{
    // TRUE is returned although the frame stays as it is.
    if (IsFitLocked() || Protocol() == LxBcd::Postnet || Protocol() == LxBcd::Customer)
        return TRUE;
    RECT requested = m_rect;
    SetRectHandlePoint(handle, requested, x, y);
    // Dragging past the opposite edge turns the rectangle inside out; its sides are put in order
    // before its width and height are read.
    requested.NormalizeRect();
    const SIZE natural = FitSize(requested.Width(), requested.Height(), handle);
    RECT rect = requested;
    // The side opposite the handle stays in place and the dragged side gives way. With handle 4, a
    // right edge at 900 and a natural width of 400, the left edge lands at 500 wherever the mouse
    // is.
    const bool keepRight = handle == 1 || handle == 4 || handle == 6;
    const bool keepBottom = handle == 1 || handle == 2 || handle == 3;
    if (keepRight)
        rect.left = rect.right - natural.cx;
    else
        rect.right = rect.left + natural.cx;
    if (keepBottom)
        rect.top = rect.bottom - natural.cy;
    else
        rect.bottom = rect.top + natural.cy;
    // The base class is called directly because this class's SetRect would fit again as for a
    // corner, letting the extent that the handle left alone change a parameter.
    return CLxObj::SetRect(rect);
}

BOOL CBcdObj::SetRect(const RECT& rect)
{
    // A locked barcode accepts a new position but keeps its size, and reports FALSE when the
    // position is the same too.
    if (IsFitLocked()) {
        RECT moved = m_rect;
        moved.OffsetRect(rect.left - m_rect.left, rect.top - m_rect.top);
        if (moved == m_rect)
            return FALSE;
        return CLxObj::SetRect(moved);
    }
    // Before any modules are counted, the pass is brought into line with the width index, clamped
    // because it is used to look up the table.
    const bool linear = Protocol() <= LxBcd::Isbn5;
    if (linear && m_pBcdData->moduleCount == 0)
        m_pBcdData->pass = uint16_t(WidthWordAt(bcdfit::kFitScreenRow, std::clamp(int(m_style.Width), 0, 3)));
    const SIZE natural = FitSize(rect.Width(), rect.Height(), 8);
    // The top left corner is kept, and any difference in size is taken up at the right and bottom.
    RECT fitted = rect;
    if (natural.cx != rect.Width() || natural.cy != rect.Height())
        fitted = RECT(rect.left, rect.top, rect.left + natural.cx, rect.top + natural.cy);
    return CLxObj::SetRect(fitted);
}

BOOL CBcdObj::SetRectAnchored(const RECT& rect, int, int anchor)
{
    using namespace bcdfit;
    // Only the centre anchor takes the stepwise path below; other anchors get the full fit.
    if (IsFitLocked() || anchor != kCentreAnchor)
        return SetRect(rect);
    const int p = Protocol();
    const bool sideways = FitSideways(m_nAngle);
    const int width = sideways ? rect.Height() : rect.Width(), height = sideways ? rect.Width() : rect.Height();
    const SIZE current = NaturalSize(height);
    const bool highResolution = IsHighResolutionPrinter(m_pDocument);
    // Moves one step however far apart the sizes are: a current 400 with a request of 410 or of
    // 900 both raise the value by one. Equal sizes return the value unclamped.
    const auto toward = [](int value, int requested, int natural, int lowest, int highest) {
        if (requested < natural)
            return std::max(lowest, value - 1);
        if (requested > natural)
            return std::min(highest, value + 1);
        return value;
    };
    switch (p) {
    case LxBcd::Postnet:
    case LxBcd::Customer:
    case LxBcd::MaxiCode: break;
    case LxBcd::DataBar: m_rss.Width = toward(m_rss.Width, width, current.cx, highResolution ? 0 : 1, 3); break;
    case LxBcd::Gs1Composite:
        SetCompositeWidth(toward(m_gs1Composite.Width, width, current.cx, highResolution ? 0 : 1, kMaxIndex));
        break;
    case LxBcd::Pdf417: {
        // A width missing from the table gives position 4, which the clamp turns into 3, the
        // widest entry.
        int step =
            int(std::find(std::begin(kPdfWidths), std::end(kPdfWidths), m_pdf417.Width) - std::begin(kPdfWidths));
        step = std::clamp(step, 0, 3);
        m_pdf417.Width = kPdfWidths[toward(step, width, current.cx, highResolution ? 0 : 1, 3)];
        m_pdf417.Aspect = toward(m_pdf417.Aspect, height, current.cy, 1, kMaxAspect);
        break;
    }
    case LxBcd::QrCode:
    case LxBcd::MicroQr:
    case LxBcd::DataMatrix:
    case LxBcd::Aztec: {
        int& cell = p == LxBcd::DataMatrix ? m_dataMatrix.CellSize
                    : p == LxBcd::Aztec    ? m_aztec.CellSize
                                           : m_qrCode.CellSize;
        // A cell scales both directions at once, so it changes only when both extents ask for the
        // same direction; wider but flatter leaves it alone.
        if (width < current.cx && height < current.cy)
            cell = std::max(kMinCell, cell - 1);
        else if (width > current.cx && height > current.cy)
            cell = std::min(kMaxCell, cell + 1);
        break;
    }
    default:
        // Without counted modules there is no step to move from, so the index is set outright: 1
        // for narrower, 2 for equal, 3 for wider.
        if (m_pBcdData->moduleCount == 0)
            m_style.Width = width < current.cx ? 1 : width == current.cx ? 2 : 3;
        else
            m_style.Width = toward(m_style.Width, width, current.cx, 0, kMaxIndex);
        m_pBcdData->pass = uint16_t(WidthWordAt(kFitScreenRow, std::clamp(int(m_style.Width), 0, kMaxIndex)));
        break;
    }
    // Measured again, since the steps above may have changed the parameters, and passed to the
    // base class so that no second fit overrides the single step.
    SIZE natural = NaturalSize(height);
    if (sideways)
        std::swap(natural.cx, natural.cy);
    return CLxObj::SetRect(RECT(rect.left, rect.top, rect.left + natural.cx, rect.top + natural.cy));
}

// The whole and each of its parts hold a width of their own. Setting it anywhere but here would
// let them drift apart.
void CBcdObj::SetCompositeWidth(int index)
{
    m_gs1Composite.Width = index;
    for (CBcdRssData& part : m_gs1Composite.parts)
        part.Width = index;
}

BOOL CBcdObj::Rotate(int angle)
{
    const BOOL rotated = CLxObj::Rotate(angle);
    // The fitting code takes widths and heights from this rectangle, so its edges are put back in
    // order after a successful turn.
    if (rotated)
        m_rect.NormalizeRect();
    return rotated;
}
