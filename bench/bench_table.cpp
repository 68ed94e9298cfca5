// A table of 3 x 100 cells, each holding a text object bound to one of three columns of the
// records:
//  - the table taking a record (every text re-laid out, then the table), against HarfBuzz
//    shaping the same 300 strings in the same run; once more with every cell bound to a column
//    of its own, so that the 300 cells hold 300 different contact details;
//  - the table drawn at 300 dpi, again and for the first time, against QPainter drawing the
//    300 strings at the same places in the same face and size;
//  - the table drawn at 100 %;
//  - a CSV paste as a new table whose cells are narrower than a character, so that each
//    character is a line of its own: the largest paste taken (100 x 100 fields of 12
//    characters) and a row of 100 fields of 1,000 characters, with the heap the table holds
//    per pasted character and the process's peak resident size (run alone for that figure).
#include "LayoutBenchMain.h"
#include "RawHarfBuzz.h"
#include "RowsLink.h"

#include "layout/LxObjList.h"
#include "platform/LxDC.h"
#include "platform/framework/LxClipboardFormats.h"
#include "table/CsvFile.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/TextObj.h"

#include <QFont>
#include <QMimeData>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <malloc.h>
#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

const char* const kTableFaceFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr int kTableTextSize = 60;  // 6 points
constexpr int kTableColumns = 3, kTableRows = 100;
constexpr RECT kTableFrame(142, 142, 5742, 8142);

// Contact details of many kinds and lengths: name, company, street, town, telephone, e-mail,
// by column; no two alike in a record or between the two records.
void FillWithContactDetails(RowsLink& link, int columns)
{
    static const char* const given[] = {"Anne", "Bartholomew", "Kim", "Josephine", "Li", "Marcus", "Siobhan"};
    static const char* const family[] = {"Smythe-Jones", "Okafor", "Ng", "Van der Berg", "Castellanos", "Weiss"};
    static const char* const firms[] = {"Northwind Traders Ltd", "Acme", "Blue Harbour Logistics GmbH", "K&L Print",
                                        "Fenwick, Hale & Partners"};
    static const char* const streets[] = {"High Street",          "Rue de la Paix", "Main St",
                                          "Kensington Park Road", "Elm Avenue",     "Via Roma"};
    static const char* const towns[] = {"Oslo", "Lima", "Milton Keynes", "Rome", "Saint-Jean-de-Luz", "Aberdeen"};
    link.data.clear();
    for (int r = 0; r < 2; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            const int n = c / 6 + r * 1000;  // makes every value of its kind unique
            const auto pick = [n](const auto& words, int step) {
                return QLatin1String(words[(n * step) % std::size(words)]);
            };
            switch (c % 6) {
            case 0: row << pick(given, 1) + QLatin1Char(' ') + pick(family, 5) + QStringLiteral(" %1").arg(n); break;
            case 1: row << pick(firms, 3) + QStringLiteral(" (%1)").arg(n); break;
            case 2: row << QStringLiteral("%1 ").arg(n % 200 + 1) + pick(streets, 5); break;
            case 3: row << QStringLiteral("%1 ").arg(10000 + n * 37) + pick(towns, 1); break;
            case 4: row << QStringLiteral("+44 %1 %2").arg(1200 + n).arg(400000 + n * 13); break;
            default: row << pick(given, 1).toString().toLower() + QStringLiteral(".%1@example.org").arg(n); break;
            }
        }
        link.data.push_back(row);
    }
}

// The table on an A4 page, its texts showing record 0 of the link. The texts show the three
// columns of the link, or each a column of its own when `ownColumns`.
struct Table300 {
    explicit Table300(bool ownColumns = false) : link(2, kTableColumns)
    {
        const int columns = ownColumns ? kTableColumns * kTableRows : kTableColumns;
        if (ownColumns)
            FillWithContactDetails(link, columns);
        doc.InitNewDocument(FALSE);
        UseA4Sheet(doc);
        doc.SetMergeLink(&link);
        for (int c = 0; c < columns; ++c)
            fields.push_back(std::make_unique<ColumnField>(c));
        auto made = MakeLxObj<CTableObj>(kTableFrame);
        table = made.get();
        table->m_pen = LOGPEN{PS_SOLID, {0, 0}, 0};
        table->m_nColumns = kTableColumns;
        table->m_nRows = kTableRows;
        table->InitGrid(0, 0, 0);
        table->BuildCells();
        doc.AddObject(made.release(), FALSE);
        for (const auto& cell : table->m_cells) {
            auto* text = static_cast<CTextObj*>(CTableCell::CreateTextContent(cell.get()));
            text->fontInfo.SetFaceName(u"Liberation Sans");
            text->fontInfo.logFont.lfWeight = FW_NORMAL;
            text->fontInfo.logFont.lfCharSet = ANSI_CHARSET;
            text->fontInfo.SetSize(kTableTextSize);
            text->fontInfo.Resolve();
            text->orgPoint = kTableTextSize;
            text->SetMergeField(fields[size_t(FieldOf(cell.get(), ownColumns))].get(), 0);
        }
        doc.ApplyMergeToObjects(TRUE, FALSE);
    }
    static int FieldOf(const CTableCell* cell, bool ownColumns)
    {
        return ownColumns ? (cell->m_nRow - 1) * kTableColumns + cell->m_nColumn - 1 : cell->m_nColumn - 1;
    }
    // The strings of a record, cell by cell.
    QStringList Strings(int record) const
    {
        const bool ownColumns = fields.size() > size_t(kTableColumns);
        QStringList out;
        for (const auto& cell : table->m_cells)
            out << link.data[size_t(record)].value(FieldOf(cell.get(), ownColumns));
        return out;
    }
    RowsLink link;
    std::vector<std::unique_ptr<ColumnField>> fields;
    CLxDoc doc;
    CTableObj* table = nullptr;  // owned by the document
};

QImage PageImage(int dpi)
{
    return QImage(QSize(PageWidth * dpi / 720, PageHeight * dpi / 720), QImage::Format_RGB32);
}

void BM_ApplyRecordToTable(benchmark::State& state)
{
    Table300 page(state.range(0) != 0);
    for (auto _ : state) {
        page.link.current ^= 1;
        page.doc.ApplyMergeToObjects(TRUE, FALSE);
    }
    state.SetItemsProcessed(state.iterations() * kTableColumns * kTableRows);
}

void BM_RawHarfBuzzTableStrings(benchmark::State& state)
{
    const Table300 page(state.range(0) != 0);
    ShapeAllWithHarfBuzz(state, kTableFaceFile, page.Strings(1), kTableTextSize);
}

void BM_DrawTable(benchmark::State& state)
{
    Table300 page;
    const int dpi = int(state.range(0));
    QImage image = PageImage(dpi);
    for (auto _ : state) {
        DrawLayoutPage(page.doc, image, dpi, dpi != 96);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The table as texts never drawn before (a new record on each label): each drawing moves the
// page by a new fraction of a pixel, so that no text finds the pixels of an earlier fill of the
// same outlines.
void BM_DrawTableFirstTime(benchmark::State& state)
{
    Table300 page;
    QImage image = PageImage(300);
    // Counted over every run of the benchmark: 64 x 64 places, a twelfth of an inch each way.
    static int drawn = 0;
    for (auto _ : state) {
        ++drawn;
        DrawLayoutPage(page.doc, image, 300, true, QPoint(drawn % 64, drawn / 64 % 64));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_QPainterTableStrings(benchmark::State& state)
{
    // The strings at their cells' top left corners, in the face and size of the texts.
    const Table300 page;
    const int dpi = int(state.range(0));
    const QStringList strings = page.Strings(0);
    std::vector<QPoint> corners;
    for (const auto& cell : page.table->m_cells) {
        const RECT r = page.table->GetCellRect(cell.get(), 0);
        corners.emplace_back(r.left * dpi / 720, r.top * dpi / 720);
    }
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(kTableTextSize * dpi / 720);
    QImage image = PageImage(dpi);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        for (qsizetype i = 0; i < strings.size(); ++i)
            painter.drawText(QRect(corners[size_t(i)], QSize(image.width(), font.pixelSize() * 2)), 0, strings[i]);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

// own_texts:1 gives every cell a column of its own.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// `records` records of `fields` fields of `chars` letters each.
QByteArray CsvText(int records, int fields, int chars)
{
    QByteArray text;
    for (int r = 0; r < records; ++r) {
        for (int f = 0; f < fields; ++f) {
            for (int c = 0; c < chars; ++c)
                text += char('A' + (r + f + c) % 26);
            text += f + 1 < fields ? ',' : '\n';
        }
    }
    return text;
}

void BM_PasteCsvNarrowCells(benchmark::State& state)
{
    const int records = int(state.range(0)), fields = int(state.range(1)), chars = int(state.range(2));
    const UINT format = LxClipboardFormats::Register(QStringLiteral("Csv"));
    QMimeData data;
    const QByteArray text = CsvText(records, fields, chars);
    if (text.size() > CCsvFile::kMaxPasteBytes) {
        state.SkipWithError("more than a paste takes");
        return;
    }
    data.setData(LxClipboardFormats::MimeType(format), text);
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto table = std::make_unique<CTableObj>(RECT(0, 0, 0, 0));
        if (table->ImportData(&data, format, 0) != 1) {
            state.SkipWithError("the paste was refused");
            return;
        }
        held = HeapInUse() - before;
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["held B/char"] = double(held) / (double(records) * fields * chars);
    state.counters["peak MiB"] = double(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_ApplyRecordToTable)->Arg(0)->Arg(1)->ArgName("own_texts")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawHarfBuzzTableStrings)->Arg(0)->Arg(1)->ArgName("own_texts")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTable)->Arg(300)->Arg(96)->ArgName("dpi")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTableFirstTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterTableStrings)->Arg(300)->ArgName("dpi")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteCsvNarrowCells)
    ->Args({50, 100, 12})
    ->Args({1, 64, 1000})
    ->ArgNames({"records", "fields", "chars"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
