// Printing the grid: its rows and columns as the grid shows them, laid out on the pages of a
// print target at the target's resolution.
#include "database/VSFlexGrid.h"

#include "platform/LxDC.h"
#include "platform/LxMath.h"
#include "printer/LXPrinter.h"
#include "printer/LxPrintTarget.h"
#include "printer/PrinterList.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A printed column and its width in device pixels.
struct GridPrintColumn {
    int col;
    int width;
};

// What every page of one print shares, in device pixels.
struct GridPrintSheet {
    int pageWidth = 1;
    QFont font;
    QFont titleFont;
    int titleHeight = 0;
    int rowHeight = 0;
    int line = 1;
    int pad = 1;
};

// Columns in bands that fit across the page, each band led by the fixed columns as the
// screen keeps them at the left; fixed columns too wide to share a page scroll with the rest.
std::vector<std::vector<GridPrintColumn>> GridPrintBands(const std::vector<GridPrintColumn>& fixed,
                                                         const std::vector<GridPrintColumn>& scrolling, int pageWidth)
{
    int fixedWidth = 0;
    for (const GridPrintColumn& c : fixed)
        fixedWidth += c.width;
    std::vector<GridPrintColumn> lead = fixed, rest = scrolling;
    if (fixedWidth * 2 > pageWidth) {
        rest.insert(rest.begin(), fixed.begin(), fixed.end());
        lead.clear();
        fixedWidth = 0;
    }
    std::vector<std::vector<GridPrintColumn>> bands;
    std::vector<GridPrintColumn> band = lead;
    int width = fixedWidth;
    bool scrolls = false;
    for (const GridPrintColumn& c : rest) {
        // Every band takes at least one column, however wide.
        if (scrolls && width + c.width > pageWidth) {
            bands.push_back(std::exchange(band, lead));
            width = fixedWidth;
        }
        band.push_back(c);
        width += c.width;
        scrolls = true;
    }
    bands.push_back(std::move(band));
    return bands;
}

void DrawGridCheckBox(QPainter& painter, const QRect& cell, bool checked, int line)
{
    const int side = std::max(3, std::min(cell.width(), cell.height()) * 3 / 5);
    const QRect box(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, line));
    painter.drawRect(box);
    if (!checked)
        return;
    const int inset = std::max(1, side / 5);
    const QRect tick = box.adjusted(inset, inset, -inset, -inset);
    painter.drawLine(QPoint(tick.left(), tick.center().y()), QPoint(tick.center().x(), tick.bottom()));
    painter.drawLine(QPoint(tick.center().x(), tick.bottom()), tick.topRight());
}

// One page: the title, the header row and rows top to bottom of the band's columns, the fixed
// cells shaded as on screen, with the grid's lines.
void DrawGridPrintPage(QPainter& painter, const CVSFlexGrid& grid, const GridPrintSheet& sheet, const QString& title,
                       const std::vector<GridPrintColumn>& band, int top, int bottom)
{
    const CDBGridModel& model = *grid.GetModel();
    const QFontMetricsF titleMetrics(sheet.titleFont);
    painter.setPen(Qt::black);
    painter.setFont(sheet.titleFont);
    painter.drawText(QRect(0, 0, sheet.pageWidth, sheet.titleHeight - sheet.rowHeight / 2),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(title, Qt::ElideRight, sheet.pageWidth));

    const QFontMetricsF metrics(sheet.font);
    painter.setFont(sheet.font);
    std::vector<int> rows{0};
    for (int r = top; r <= bottom; ++r)
        rows.push_back(r);
    int width = 0;
    for (const GridPrintColumn& c : band)
        width += c.width;
    int y = sheet.titleHeight;
    for (int r : rows) {
        int x = 0;
        for (const GridPrintColumn& c : band) {
            const QRect cell(x, y, c.width, sheet.rowHeight);
            x += c.width;
            if (r == 0 || c.col < grid.GetFixedCols())
                painter.fillRect(cell, QColor(0xE0, 0xE0, 0xE0));
            const QModelIndex index = model.index(r - 1, c.col);
            if (r > 0 && model.data(index, Qt::CheckStateRole).isValid()) {
                DrawGridCheckBox(painter, cell, model.data(index, Qt::CheckStateRole).toInt() == Qt::Checked,
                                 sheet.line);
                continue;
            }
            const QVariant align = r > 0 ? model.data(index, Qt::TextAlignmentRole) : QVariant();
            const Qt::Alignment alignment =
                align.isValid() ? Qt::Alignment(align.toInt()) : (Qt::AlignLeft | Qt::AlignVCenter);
            const QRect text = cell.adjusted(sheet.pad, 0, -sheet.pad, 0);
            painter.setPen(Qt::black);
            painter.drawText(text, int(alignment) | Qt::TextSingleLine,
                             metrics.elidedText(r == 0 ? model.CellText(0, c.col) : model.DisplayText(r, c.col),
                                                Qt::ElideRight, text.width()));
        }
        y += sheet.rowHeight;
    }
    // The lines over the cells, every one of the same weight.
    const int height = y - sheet.titleHeight;
    for (int line = sheet.titleHeight; line <= y; line += sheet.rowHeight)
        painter.fillRect(QRect(0, line, width + sheet.line, sheet.line), Qt::black);
    int x = 0;
    for (size_t i = 0; i <= band.size(); ++i) {
        painter.fillRect(QRect(x, sheet.titleHeight, sheet.line, height), Qt::black);
        if (i < band.size())
            x += band[i].width;
    }
}

}  // namespace

BOOL CVSFlexGrid::PrintGrid(const QString& title, int)
{
    CPrinterList& printers = CPrinterList::Instance();
    CLXPrinter* printer = printers.GetPrinter(printers.GetCurrentName(), printers.GetCurrentModel(), FALSE);
    // As a print dialog gives it: drawing starts at the printable corner.
    std::unique_ptr<LxPrintTarget> target = printer ? printer->CreatePrintDialogDC() : nullptr;
    return target && PrintGrid(*target, title);
}

BOOL CVSFlexGrid::PrintGrid(LxPrintTarget& target, const QString& title)
{
    if (!target.StartDoc(title))
        return FALSE;
    const auto abort = [&target] {
        target.AbortDoc();
        return FALSE;
    };
    if (!target.StartPage() || !target.DC())
        return abort();

    // The pages of one printer share their size and resolution: the first one sets them.
    const LxDC& first = *target.DC();
    const int dpiX = std::max(1, first.GetDeviceCaps(LOGPIXELSX));
    const int dpiY = std::max(1, first.GetDeviceCaps(LOGPIXELSY));
    const int pageWidth = std::max(1, first.GetDeviceCaps(HORZRES));
    const int pageHeight = std::max(1, first.GetDeviceCaps(VERTRES));
    const int screenDpi = std::max(1, logicalDpiY());

    GridPrintSheet sheet;
    sheet.pageWidth = pageWidth;
    sheet.font = font();
    const double points =
        sheet.font.pointSizeF() > 0 ? sheet.font.pointSizeF() : sheet.font.pixelSize() * 72.0 / screenDpi;
    sheet.font.setPixelSize(std::max(1, int(std::lround(points * dpiY / 72.0))));
    sheet.titleFont = sheet.font;
    sheet.titleFont.setBold(true);
    const QFontMetricsF metrics(sheet.font);
    // Rows as tall as the screen's, and never shorter than the text.
    const int screenRow = MulDiv(verticalHeader()->defaultSectionSize(), dpiY, screenDpi);
    sheet.rowHeight = std::max(screenRow, int(std::ceil(metrics.height())) + 2);
    sheet.titleHeight = int(std::ceil(QFontMetricsF(sheet.titleFont).height())) + sheet.rowHeight / 2;
    sheet.line = std::max(1, dpiX / 150);
    sheet.pad = std::max(1, MulDiv(2, dpiX, screenDpi));

    std::vector<GridPrintColumn> fixed, scrolling;
    for (int c = 0; c < GetCols(); ++c) {
        const int width = MulDiv(GetColWidth(c), dpiX, 1440);
        if (GetColHidden(c) || width <= 0)
            continue;
        (c < m_fixedCols ? fixed : scrolling).push_back({c, width});
    }
    const std::vector<std::vector<GridPrintColumn>> bands = GridPrintBands(fixed, scrolling, pageWidth);
    const int dataRows = std::max(0, GetRows() - 1);
    const int rowsPerPage = std::max(1, (pageHeight - sheet.titleHeight - sheet.rowHeight) / sheet.rowHeight);

    bool firstPage = true;
    for (int top = 1; firstPage || top <= dataRows; top += rowsPerPage) {
        const int bottom = std::min(dataRows, top + rowsPerPage - 1);
        for (const std::vector<GridPrintColumn>& band : bands) {
            if (!firstPage && !target.StartPage())
                return abort();
            firstPage = false;
            LxDC* dc = target.DC();
            if (!dc)
                return abort();
            QPainter& painter = dc->DevicePainter();
            painter.save();
            DrawGridPrintPage(painter, *this, sheet, title, band, top, bottom);
            painter.restore();
            if (!target.EndPage())
                return abort();
        }
    }
    return target.EndDoc() ? TRUE : FALSE;
}
