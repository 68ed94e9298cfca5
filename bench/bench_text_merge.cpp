// Merge application on text objects:
//  - a page of 200 text objects with merge fields taking a record (each object re-laid out):
//    a new record each time, whose values were never shaped, and two records in turn, whose
//    values the shape cache holds; against HarfBuzz shaping the 200 strings of a new record
//    in the same run, with the program's features for Latin text; and drawing those objects
//    at 100 % into an image;
//  - 1,000 records applied in turn to a 62 x 29 mm address label of five text objects
//    (automatic length, shrink to fit, two fixed frames, a numbering label stepped per record),
//    each label drawn at 300 dpi into a band image; the process's peak resident size is given
//    as a counter.
#include "LayoutBenchMain.h"
#include "RawHarfBuzz.h"
#include "RowsLink.h"

#include "layout/LxObjList.h"
#include "platform/LxDC.h"
#include "text/TextObj.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QStringList>

#include <hb.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

const char* const kFaceFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr int kSize = 90;  // 9 points

CTextObj* AddText(CLxDoc& doc, const RECT& frame, int mode, LxMergeField* field)
{
    auto* t = new CTextObj(frame);
    t->fontInfo.SetFaceName(u"Liberation Sans");
    t->fontInfo.logFont.lfWeight = FW_NORMAL;
    t->fontInfo.logFont.lfCharSet = ANSI_CHARSET;
    t->fontInfo.SetSize(kSize);
    t->fontInfo.Resolve();
    t->orgPoint = kSize;
    t->SetTextMode(mode);
    t->verticalAlignment = 0;
    t->layoutPending = 0;
    doc.AddObject(t, FALSE);
    if (field)
        t->SetMergeField(field, 0);
    return t;
}

QImage Draw(CLxDoc& doc, const QSize& size, int dpi, QImage& image)
{
    DrawLayoutPage(doc, image, dpi, true);
    return image;
}

// Each object shows a value of its own, as the 200 fields of a sheet of labels would: a record
// brings 200 values never shaped before.
constexpr int kObjects = 200;
// Records enough that the values of one come back only long after the shape cache has let
// them go (it keeps 1,024 texts and marks 4,096): 64 records hold 12,800 values.
constexpr int kRecords = 64;

// The record to apply next, over every run of a benchmark: each repetition goes on with new
// values.
int NextRecord()
{
    static int next = 0;
    next = (next + 1) % kRecords;
    return next;
}

// A page of 200 objects in a 10 x 20 grid, each bound to a column of its own, over `records`
// records; with `shrinking` every second object shrinks its text to fit, the others clip it to
// a fixed frame.
struct Page200 {
    Page200(bool shrinking, int records) : link(records, kObjects)
    {
        doc.InitNewDocument(FALSE);
        UseA4Sheet(doc);
        doc.SetMergeLink(&link);
        for (int c = 0; c < kObjects; ++c)
            fields.push_back(std::make_unique<ColumnField>(c));
        for (int i = 0; i < 200; ++i) {
            const int x = 142 + (i % 10) * 560, y = 142 + (i / 10) * 400;
            AddText(doc, RECT(x, y, x + 540, y + 160), shrinking && i % 2 ? 2 : 1, fields[size_t(i)].get());
        }
        doc.ApplyMergeToObjects(TRUE, FALSE);
    }
    RowsLink link;
    std::vector<std::unique_ptr<ColumnField>> fields;
    CLxDoc doc;
};

// A record applied to the page, and its floor below, are calls of their own, so that
// instruction counts (callgrind) give the work of one record.
[[gnu::noinline]] void ApplyRecord(Page200& page, int record)
{
    page.link.current = record;
    page.doc.ApplyMergeToObjects(TRUE, FALSE);
}

// A new record each iteration: each object shapes a value never shaped before.
void BM_ApplyRecordTo200TextObjects(benchmark::State& state)
{
    Page200 page(state.range(0) != 0, kRecords);
    for (auto _ : state)
        ApplyRecord(page, NextRecord());
    state.SetItemsProcessed(state.iterations() * 200);
}

// Two records in turn: the shape cache answers for every value.
void BM_ApplyCachedRecordTo200TextObjects(benchmark::State& state)
{
    Page200 page(state.range(0) != 0, 2);
    for (auto _ : state)
        ApplyRecord(page, page.link.current ^ 1);
    state.SetItemsProcessed(state.iterations() * 200);
}

[[gnu::noinline]] void ShapeRecord(hb_font_t* font, hb_buffer_t* buffer, const HbShaping& shaping,
                                   const QStringList& record)
{
    for (int i = 0; i < 200; ++i) {
        const QString& text = record[i];
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, text.utf16(), int(text.size()), 0, int(text.size()));
        shaping.Shape(font, buffer);
        unsigned n = 0;
        benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, &n));
    }
}

// The 200 strings of a new record each iteration, shaped one after the other as the program
// shapes Latin text.
void BM_RawHarfBuzz200Strings(benchmark::State& state)
{
    const RowsLink link(kRecords, kObjects);
    const HbFontAtSize sized(state, kFaceFile, kSize);
    hb_font_t* font = sized.Font();
    if (!font)
        return;
    hb_buffer_t* buffer = hb_buffer_create();
    const HbShaping shaping = SimpleScriptShaping(HB_SCRIPT_LATIN);
    for (auto _ : state)
        ShapeRecord(font, buffer, shaping, link.data[size_t(NextRecord())]);
    hb_buffer_destroy(buffer);
    state.SetItemsProcessed(state.iterations() * 200);
}

void BM_Draw200TextObjectsAt100Percent(benchmark::State& state)
{
    Page200 page(true, 2);
    const QSize size(PageWidth * 96 / 720, PageHeight * 96 / 720);
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state)
        benchmark::DoNotOptimize(Draw(page.doc, size, 96, image).constBits());
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ThousandAddressLabels(benchmark::State& state)
{
    RowsLink link(1000, 4);
    std::vector<std::unique_ptr<ColumnField>> fields;
    for (int c = 0; c < 4; ++c)
        fields.push_back(std::make_unique<ColumnField>(c));
    CLxDoc doc;
    doc.InitNewDocument(FALSE);
    doc.SetMergeLink(&link);
    // 62 x 29 mm: 1757 x 822.
    AddText(doc, RECT(60, 30, 700, 170), 5, fields[0].get());
    AddText(doc, RECT(760, 30, 1700, 170), 2, fields[1].get());
    AddText(doc, RECT(60, 260, 1700, 400), 1, fields[2].get());
    AddText(doc, RECT(60, 440, 1700, 580), 1, fields[3].get());
    CTextObj* number = AddText(doc, RECT(1100, 640, 1700, 780), 1, nullptr);
    number->SetText(QStringLiteral("No.0001"), 0);
    number->selStart = 3;
    number->selEnd = 7;
    number->AddNumberingArea();
    const QSize band(1757 * 300 / 720, 822 * 300 / 720);
    QImage image(band, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int r = 0; r < 1000; ++r) {
            link.current = r;
            doc.ApplyMergeToObjects(TRUE, FALSE);
            doc.StepNumbering(1);
            benchmark::DoNotOptimize(Draw(doc, band, 300, image).constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["peak_rss_MiB"] = double(PeakResidentKiB()) / 1024.0;
}

}  // namespace

BENCHMARK(BM_ApplyRecordTo200TextObjects)->Arg(0)->Arg(1)->ArgName("shrinking")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyCachedRecordTo200TextObjects)->Arg(0)->Arg(1)->ArgName("shrinking")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawHarfBuzz200Strings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw200TextObjectsAt100Percent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandAddressLabels)->Unit(benchmark::kMillisecond)->Iterations(3);
