// 1,000 merged labels of two barcodes: a Code 128 of the customer number and postcode and a
// QR Code of a contact of 150 to 300 bytes. Each record comes from memory through the merge
// link, is applied to both objects, which build their symbols, and both are drawn at 300 dpi
// into a band image as the print loop draws a label. Against it, zint encodes and renders the
// same data at the same module sizes into its own bitmaps. The merged labels should cost at
// most 1.5 times zint's work.
#include "ColumnField.h"
#include "LayoutBenchMain.h"

#include "barcode/BcdObj.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeLink.h"
#include "platform/LxDC.h"
#include "printer/LXPrinter.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <QGuiApplication>
#include <QImage>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kLabels = 1000;
constexpr int kDpi = 300;
constexpr int kLogicalPerInch = 720;
constexpr DWORD kDrawMerged = 0x10;
constexpr int kQrLevelM = 1;
constexpr int kZintQrLevelM = 2;
constexpr int kHeapAllocationsUpTo = 64 << 20;

// Column 0: customer number and postcode; column 1: the contact.
class LabelRowsLink : public LxMergeLink {
public:
    LabelRowsLink()
    {
        static const char* const names[] = {"Anne Smythe-Jones", "Bartholomew Kim", "Lima Oslo", "Kimberley Rome"};
        static const char* const streets[] = {"22 High Street", "1 Main St", "Flat 4, 7 Harbour Road",
                                              "Unit 12, Riverside Industrial Estate, Mill Lane"};
        for (int r = 0; r < kLabels; ++r) {
            const QString postcode =
                QStringLiteral("%1-%2").arg(100 + r % 900).arg(r * 37 % 10000, 4, 10, QLatin1Char('0'));
            const QString customer = QStringLiteral("C%1").arg(100000 + r * 7919 % 900000);
            QString contact = QStringLiteral(
                                  "BEGIN:VCARD\r\nN:%1\r\nORG:Company %2 Ltd\r\nADR:%3;City %4;%5\r\n"
                                  "TEL:+44 20 %6\r\nEMAIL:contact%7@example.org\r\n")
                                  .arg(QLatin1String(names[r % 4]))
                                  .arg(r % 40)
                                  .arg(QLatin1String(streets[r % 4]))
                                  .arg(r % 50)
                                  .arg(postcode)
                                  .arg(70000000 + r)
                                  .arg(r);
            // From about 150 to 300 bytes.
            contact +=
                QStringLiteral("NOTE:") + QString((r * 13) % 130, QLatin1Char('x')) + QStringLiteral("\r\nEND:VCARD");
            rows.push_back({customer + QLatin1Char(' ') + postcode, contact});
        }
    }
    LxMergeField* GetMergeField(int) override { return nullptr; }
    int IndexOfMergeField(const LxMergeField*) override { return 0; }
    LxMergeField* FindMergeField(const QString&) override { return nullptr; }
    QString GetMergeFieldText(LxMergeField* field, int recordOffset) override
    {
        return rows[size_t(current + recordOffset) % rows.size()][static_cast<ColumnField*>(field)->column];
    }
    QString GetFieldName(int index) override { return QStringLiteral("Column%1").arg(index); }
    int GetLinkCount() const override { return 1; }
    int GetRecordCount() override { return int(rows.size()); }
    int GetPosition() override { return current + 1; }

    std::vector<std::array<QString, 2>> rows;
    int current = 0;
};

// A label of the layout: the two bound barcodes on a 300 dpi printer's page.
struct MergedLabel {
    CLxDoc doc;
    CLXPrinter printer;
    LabelRowsLink link;
    ColumnField customerField{0};
    ColumnField contactField{1};
    std::unique_ptr<CBcdObj> code128;
    std::unique_ptr<CBcdObj> qr;
    QImage band;

    MergedLabel()
    {
        printer.Open(QStringLiteral("Quenral LX-620"));
        printer.m_resolution = SIZE(kDpi, kDpi);
        doc.GetCurrentPage()->sheet.printer = &printer;
        doc.GetCurrentPage()->sheet.orientation = 0;
        code128 = Bound(RECT(72, 72, 1500, 360), LxBcd::Code128, customerField);
        qr = Bound(RECT(2400, 72, 2800, 472), LxBcd::QrCode, contactField);
        qr->m_qrCode.Level = kQrLevelM;
        // The band holds the largest label of the run.
        int right = 0, bottom = 0;
        for (link.current = 0; link.current < kLabels; ++link.current) {
            Apply();
            right = std::max({right, code128->m_rect.right, qr->m_rect.right});
            bottom = std::max({bottom, code128->m_rect.bottom, qr->m_rect.bottom});
        }
        band = QImage(right * kDpi / kLogicalPerInch + 8, bottom * kDpi / kLogicalPerInch + 8, QImage::Format_RGB32);
    }
    ~MergedLabel() { doc.GetCurrentPage()->sheet.printer = nullptr; }

    std::unique_ptr<CBcdObj> Bound(const RECT& rect, int protocol, ColumnField& field)
    {
        auto obj = std::make_unique<CBcdObj>(rect);
        obj->SetDocument(&doc);
        obj->m_style.Protocol = protocol;
        obj->m_style.LengthAuto = 1;
        obj->m_style.Width = 2;
        obj->m_style.Char = 1;
        obj->m_pMergeField = &field;
        return obj;
    }
    void Apply()
    {
        code128->ApplyMergeRecord(&link, FALSE);
        qr->ApplyMergeRecord(&link, FALSE);
    }
    void Draw()
    {
        band.fill(Qt::white);
        LxDC dc = LxDC::ForImage(band, kDpi, kDpi);
        dc.SetPrinting(true);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(kLogicalPerInch, kLogicalPerInch);
        dc.SetViewportExt(kDpi, kDpi);
        code128->Draw(&dc, kDrawMerged);
        qr->Draw(&dc, kDrawMerged);
    }
};

// The width of the dark pixels inside the rectangle: the symbol's extent along its modules.
int DarkExtent(const QImage& image, const RECT& rect)
{
    const int x0 = rect.left * kDpi / kLogicalPerInch,
              x1 = std::min(image.width(), rect.right * kDpi / kLogicalPerInch + 1);
    const int y0 = rect.top * kDpi / kLogicalPerInch,
              y1 = std::min(image.height(), rect.bottom * kDpi / kLogicalPerInch + 1);
    int first = x1, last = -1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return last < first ? 0 : last - first + 1;
}

void ReportLabels(benchmark::State& state)
{
    state.counters["per label"] = benchmark::Counter(double(kLabels) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_MergedBarcodes1000(benchmark::State& state)
{
    MergedLabel label;
    int valid = 0;
    for (auto _ : state) {
        valid = 0;
        for (label.link.current = 0; label.link.current < kLabels; ++label.link.current) {
            label.Apply();
            label.Draw();
            valid += label.code128->DataState() == LxBcd::Code128 && label.qr->DataState() == LxBcd::QrCode;
        }
        benchmark::DoNotOptimize(label.band.constBits());
    }
    if (valid != kLabels)
        state.SkipWithError("a merged barcode did not build");
    ReportLabels(state);
}
BENCHMARK(BM_MergedBarcodes1000)->Unit(benchmark::kMillisecond);

// zint with our module sizes in pixels (its raster scale gives two pixels per module at 1)
// and our bar height, from the first label as drawn above.
void BM_ZintBarcodes1000(benchmark::State& state)
{
    MergedLabel label;
    label.link.current = 0;
    label.Apply();
    label.Draw();
    std::vector<std::array<QByteArray, 2>> data;
    for (const auto& row : label.link.rows)
        data.push_back({row[0].toLatin1(), row[1].toLatin1()});

    const auto encode = [](int type, const QByteArray& bytes, float scale, float height) {
        zint_symbol* symbol = ZBarcode_Create();
        symbol->symbology = type;
        symbol->input_mode = DATA_MODE;
        symbol->scale = scale;
        if (height > 0)
            symbol->height = height;
        if (type == BARCODE_QRCODE)
            symbol->option_1 = kZintQrLevelM;
        const int error = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                     int(bytes.size()), 0);
        return std::pair{symbol, error};
    };
    // Our module sizes: the drawn extents over the module counts of the same symbols.
    auto [probe, probeError] = encode(BARCODE_CODE128, data[0][0], 1.0f, 0);
    const double px128 = double(DarkExtent(label.band, label.code128->m_rect)) / std::max(1, probe->width);
    ZBarcode_Delete(probe);
    const double pxQr =
        double(DarkExtent(label.band, label.qr->m_rect)) / std::max(1, label.qr->m_symbols.at(0).Height());
    const int bars = label.code128->m_rect.Height() * kDpi / kLogicalPerInch;
    const float scale128 = float(std::round(px128) / 2.0), scaleQr = float(std::round(pxQr) / 2.0);
    const float height128 = float(bars / std::round(px128));
    state.counters["px/module 128"] = px128;
    state.counters["px/module QR"] = pxQr;

    int failed = 0;
    for (auto _ : state) {
        failed = 0;
        for (const auto& [customer, contact] : data) {
            auto [a, errorA] = encode(BARCODE_CODE128, customer, scale128, height128);
            auto [b, errorB] = encode(BARCODE_QRCODE, contact, scaleQr, 0);
            failed += errorA >= ZINT_ERROR || errorB >= ZINT_ERROR;
            benchmark::DoNotOptimize(a->bitmap);
            benchmark::DoNotOptimize(b->bitmap);
            ZBarcode_Delete(a);
            ZBarcode_Delete(b);
        }
    }
    if (failed || probeError >= ZINT_ERROR)
        state.SkipWithError("zint failed");
    ReportLabels(state);
}
BENCHMARK(BM_ZintBarcodes1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // zint's bitmaps of a few hundred kilobytes would each be mapped (or the heap grown) and
    // given back afresh, which costs more than drawing them: both sides keep their heap, as
    // the allocator itself settles on once a large block was freed.
    mallopt(M_MMAP_THRESHOLD, kHeapAllocationsUpTo);
    mallopt(M_TRIM_THRESHOLD, 2 * kHeapAllocationsUpTo);
    return RunLayoutBenchmarks<QGuiApplication>(argc, argv, "bench_barcode_merge");
}
