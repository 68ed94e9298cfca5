// Barcodes:
//  - a page of 200 barcodes, half Code 128 with their text and half QR Code version 5,
//    repainted at 100 %;
//  - a QR Code version 40 and a Code 128 printed at 600 dpi through the object, against zint
//    rendering the same symbols at the same pixel size.
#include "LayoutBenchMain.h"

#include "barcode/BcdObj.h"
#include "layout/LayoutPage.h"
#include "platform/LxDC.h"
#include "printer/LXPrinter.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <zint.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int kPageColumns = 10;
constexpr int kPageRows = 20;
constexpr int kPrintDpi = 600;
constexpr DWORD kPrintMerged = 0x10;
constexpr int kQrLevelM = 1;
constexpr int kCode128 = 7;
constexpr int kQrCode = 783;
// The printed Code 128: at bar width index 2 the 600-dpi row gives engine modules of 4 dots,
// and its width word the variant of two engine modules to the narrow bar.
constexpr int kCode128Module = 4;
constexpr int kCode128Narrow = 8;
constexpr int kCode128Height = 360;  // half an inch
const char* const kCode128Data = "CARDENO-600-DPI";
const char* const kQr40Data = "Cardeno prints a QR Code of version 40 at 600 dpi";

// A barcode of the document, built, in the frame its symbol gives at `left`, `top`.
CBcdObj* AddBarcode(CLxDoc& doc, int protocol, const QString& text, int left, int top, int height,
                    void (*settings)(CBcdObj&))
{
    auto obj = MakeLxObj<CBcdObj>(RECT(left, top, left + 100, top + height));
    obj->SetDocument(&doc);
    obj->m_style.Protocol = protocol;
    settings(*obj);
    obj->SetText(text, 0);
    const SIZE natural = obj->NaturalSize(height);
    obj->m_rect = RECT(left, top, left + natural.cx, top + natural.cy);
    CBcdObj* raw = obj.get();
    doc.AddObject(obj.release(), FALSE);
    return raw;
}

void PageLinear(CBcdObj& obj)
{
    obj.m_style.Width = 1;
    obj.m_style.Margin = 0;
    obj.m_style.Char = 1;
}

void QrVersion(CBcdObj& obj, int version, int cellSize)
{
    obj.m_qrCode.Model = 1;
    obj.m_qrCode.Level = kQrLevelM;
    obj.m_qrCode.VersionAuto = 0;
    obj.m_qrCode.Version = version;
    obj.m_qrCode.CellSize = cellSize;
}

void PageQr(CBcdObj& obj)
{
    QrVersion(obj, 5, 2);
}

struct BarcodePage {
    BarcodePage()
    {
        doc.InitNewDocument(FALSE);
        UseA4Sheet(doc);
        const int pitchX = (PageWidth - 284) / kPageColumns, pitchY = (PageHeight - 284) / kPageRows;
        for (int row = 0; row < kPageRows; ++row) {
            for (int column = 0; column < kPageColumns; ++column) {
                const int left = 142 + column * pitchX, top = 142 + row * pitchY;
                const int n = row * kPageColumns + column;
                CBcdObj* obj = (row + column) % 2
                                   ? AddBarcode(doc, kCode128, QStringLiteral("C-%1").arg(n, 3, 10, QLatin1Char('0')),
                                                left, top, 300, PageLinear)
                                   : AddBarcode(doc, kQrCode, QStringLiteral("https://example.org/contacts/%1").arg(n),
                                                left, top, 300, PageQr);
                valid = valid && obj->DataState() == obj->Protocol();
            }
        }
    }
    CLxDoc doc;
    bool valid = true;
};

void BM_DrawBarcodePage(benchmark::State& state)
{
    BarcodePage page;
    if (!page.valid) {
        state.SkipWithError("a barcode of the page did not build");
        return;
    }
    constexpr int dpi = 96;
    QImage image(QSize(PageWidth * dpi / 720, PageHeight * dpi / 720), QImage::Format_RGB32);
    for (auto _ : state) {
        DrawLayoutPage(page.doc, image, dpi, false);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kPageColumns * kPageRows);
}

// One barcode at the page's origin, printed on a printer of 600 x 600 dpi.
struct PrintedBarcode {
    explicit PrintedBarcode(int protocol)
    {
        doc.InitNewDocument(FALSE);
        UseA4Sheet(doc);
        CLXPrinter* printer = doc.GetCurrentPage()->sheet.printer;
        if (!printer)
            return;
        printer->m_resolution = SIZE(kPrintDpi, kPrintDpi);
        printer->m_dwLengthAdjust = 0;
        if (protocol == kQrCode) {
            obj = AddBarcode(doc, protocol, QString::fromLatin1(kQr40Data), 0, 0, 100,
                             [](CBcdObj& o) { QrVersion(o, 40, 2); });
        } else {
            obj = AddBarcode(doc, protocol, QString::fromLatin1(kCode128Data), 0, 0, kCode128Height, [](CBcdObj& o) {
                o.m_style.Width = 2;
                o.m_style.Margin = 1;
                o.m_style.Char = 0;
            });
        }
    }
    bool Valid() const { return obj && obj->DataState() == obj->Protocol(); }
    // The symbol's extent in printer dots, as the drawing lays it out.
    QSize Dots() const
    {
        if (obj->Protocol() == kQrCode) {
            const int side =
                (obj->m_nSeriesWidth + 4) * int(std::trunc(obj->m_qrCode.CellSize * kPrintDpi / 180.0 + 0.3));
            return QSize(side, side);
        }
        return QSize(obj->GetSymbolLength(int(obj->m_moduleCounts[0]), kCode128Module, kPrintDpi / 180.0),
                     kCode128Height * kPrintDpi / 720);
    }
    CLxDoc doc;
    CBcdObj* obj = nullptr;  // owned by the document
};

void DrawPrinted(benchmark::State& state, int protocol)
{
    PrintedBarcode printed(protocol);
    if (!printed.Valid()) {
        state.SkipWithError("the barcode did not build");
        return;
    }
    // The drawing fills the symbol's background itself, as zint does.
    QImage image(printed.Dots(), QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        LxDC dc = LxDC::ForImage(image, kPrintDpi, kPrintDpi);
        dc.SetPrinting(true);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(kPrintDpi, kPrintDpi);
        printed.obj->Draw(&dc, kPrintMerged);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = image.width();
    state.counters["height"] = image.height();
}

// zint's raster of the symbol, encoded once, in the object's dots per module: 2 modules of quiet
// zone for QR Code, the Code 128 margins of 46 base units.
void ZintBuffer(benchmark::State& state, int protocol)
{
    zint_symbol* symbol = ZBarcode_Create();
    const char* data = kCode128Data;
    if (protocol == kQrCode) {
        symbol->symbology = BARCODE_QRCODE;
        symbol->option_1 = kQrLevelM + 1;
        symbol->option_2 = 40;
        symbol->whitespace_width = 2;
        symbol->whitespace_height = 2;
        symbol->scale = 3.0F;  // 6 dots, as a cell size of 2 at 600 dpi
        data = kQr40Data;
    } else {
        symbol->symbology = BARCODE_CODE128;
        symbol->show_hrt = 0;
        symbol->scale = kCode128Narrow / 2.0F;
        const int heightDots = kCode128Height * kPrintDpi / 720;
        symbol->height = float(heightDots) / kCode128Narrow;
        symbol->whitespace_width = int(std::trunc(46.0 * kPrintDpi / 180)) / kCode128Narrow;
    }
    if (ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data), int(std::strlen(data))) >= ZINT_ERROR) {
        state.SkipWithError(symbol->errtxt);
        ZBarcode_Delete(symbol);
        return;
    }
    for (auto _ : state) {
        ZBarcode_Buffer(symbol, 0);
        benchmark::DoNotOptimize(symbol->bitmap);
    }
    state.counters["width"] = symbol->bitmap_width;
    state.counters["height"] = symbol->bitmap_height;
    ZBarcode_Delete(symbol);
}

void BM_PrintQrVersion40(benchmark::State& state)
{
    DrawPrinted(state, kQrCode);
}
void BM_ZintQrVersion40(benchmark::State& state)
{
    ZintBuffer(state, kQrCode);
}
void BM_PrintCode128(benchmark::State& state)
{
    DrawPrinted(state, kCode128);
}
void BM_ZintCode128(benchmark::State& state)
{
    ZintBuffer(state, kCode128);
}

}  // namespace

BENCHMARK(BM_DrawBarcodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintQrVersion40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZintQrVersion40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintCode128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZintCode128)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunLayoutBenchmarks<QGuiApplication>(argc, argv, "bench_barcode");
}
