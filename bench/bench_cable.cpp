// Cable labels:
//  - a page holding one label of each kind, every cell holding a text, repainted at 100 %;
//  - a cable wrap of 29 copies laid out again after its master's text changed, against
//    HarfBuzz shaping the 29 strings in the same run.
#include "LayoutBenchMain.h"
#include "RawHarfBuzz.h"

#include "layout/LxObjList.h"
#include "platform/LxDC.h"
#include "table/CableObj.h"
#include "table/TableCell.h"
#include "text/TextObj.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace {

const char* const kCableFaceFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr int kCableTextSize = 100;  // 10 points
constexpr int kWrapCopies = 29;

// Returns a bare pointer that the caller has to own; both callers wrap it at once in an LxObjPtr
// handed to SetContent. The font is filled in and resolved before SetText, so the characters
// arrive with their font in place.
CTextObj* CableBenchText(const QString& chars)
{
    auto* text = new CTextObj(RECT(0, 0, 400, 200));
    text->fontInfo.SetFaceName(u"Liberation Sans");
    text->fontInfo.logFont.lfWeight = FW_NORMAL;
    text->fontInfo.logFont.lfCharSet = ANSI_CHARSET;
    text->fontInfo.SetSize(kCableTextSize);
    text->fontInfo.Resolve();
    text->orgPoint = kCableTextSize;
    text->SetText(chars, 0);
    return text;
}

// A label of the kind given its kind and grid, as a reader leaves it, on the document's page.
CCableObj* AddCable(CLxDoc& doc, int kind, const RECT& frame)
{
    auto cable = MakeLxObj<CCableObj>(frame);
    cable->CableType = kind;
    cable->m_facePlate.BlockNum = 4;
    cable->m_punchDown.SequenceType = CCablePunchDownData::BACKBONE;
    cable->m_wrap.FontSize = 240;
    cable->InitKindFrames(frame);
    // Set after InitKindFrames and before ApplyKind, so the kind is applied with exactly the
    // caller's frame in its record.
    cable->GetRecord(kind)->Frame = frame;
    cable->ApplyKind(kind);
    cable->InitGrid(0, 0, 0);
    cable->RebuildCells();
    cable->SetDocument(&doc);
    // Taken before release() empties the smart pointer. The document owns the cable from then on,
    // so the returned pointer must not outlive it.
    CCableObj* raw = cable.get();
    doc.AddObject(cable.release(), FALSE);
    return raw;
}

struct CablePage {
    CablePage()
    {
        doc.InitNewDocument(FALSE);
        UseA4Sheet(doc);
        for (int kind = 0; kind < CCableObj::kKindCount; ++kind) {
            // A pitch of 900 units with labels 700 high leaves gaps of 200: kind 0 spans 300 to
            // 1000, kind 1 spans 1200 to 1900.
            const int top = 300 + kind * 900;
            CCableObj* cable = AddCable(doc, kind, RECT(300, top, 5600, top + 700));
            for (const auto& cell : cable->m_cells)
                cell->SetContent(
                    LxObjPtr(CableBenchText(QStringLiteral("P%1-%2").arg(cell->m_nColumn).arg(cell->m_nRow))));
            cable->Relayout(0);
        }
    }
    CLxDoc doc;
};

struct WrapPage {
    WrapPage()
    {
        doc.InitNewDocument(FALSE);
        UseA4Sheet(doc);
        // The frame is 248 units wide per copy, 7192 in all for 29; the benchmark checks that this
        // really gives 29 columns.
        wrap = AddCable(doc, CCableObj::CABLEWRAP, RECT(300, 300, 300 + 248 * kWrapCopies, 900));
        wrap->GetCellAt(1, 1)->SetContent(LxObjPtr(CableBenchText(Text(0))));
        wrap->SetWrapRepeat(TRUE);
        // Read only after the repeat is switched on, so it is the object the first cell holds once
        // the copies are in place.
        master = wrap->GetCellAt(1, 1)->m_pContent.get();
    }
    // Neighbouring values of n always give different strings: 0 gives "A-0 PORT 1", 1 gives "A-1
    // PORT 2", and a string recurs only after 1200 steps.
    static QString Text(int n) { return QStringLiteral("CAT6 PANEL A-%1 PORT %2").arg(n % 100).arg(n % 48 + 1); }
    CLxDoc doc;
    CCableObj* wrap = nullptr;  // owned by the document
    CLxObj* master = nullptr;   // owned by the wrap
};

void BM_DrawCablePage(benchmark::State& state)
{
    CablePage page;
    constexpr int dpi = 96;
    QImage image(QSize(PageWidth * dpi / 720, PageHeight * dpi / 720), QImage::Format_RGB32);
    for (auto _ : state) {
        DrawLayoutPage(page.doc, image, dpi, false);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_CableWrapFollowsMaster(benchmark::State& state)
{
    WrapPage page;
    // With fewer columns the last copy read in the loop would not exist, and the item count would
    // be wrong.
    if (page.wrap->m_nColumns != kWrapCopies) {
        state.SkipWithError("the wrap did not repeat its text");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // The page starts with Text(0), so incrementing first makes even the first iteration a
        // real change of text.
        page.master->SetText(WrapPage::Text(++n), 0);
        benchmark::DoNotOptimize(page.wrap->GetCellAt(kWrapCopies, 1)->m_pContent.get());
    }
    state.SetItemsProcessed(state.iterations() * kWrapCopies);
}

void BM_RawHarfBuzzWrapStrings(benchmark::State& state)
{
    QStringList strings;
    // The same string 29 times, since the copies of a wrap all carry their master's text.
    for (int i = 0; i < kWrapCopies; ++i)
        strings << WrapPage::Text(1);
    ShapeAllWithHarfBuzz(state, kCableFaceFile, strings, kCableTextSize);
}

}  // namespace

BENCHMARK(BM_DrawCablePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CableWrapFollowsMaster)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawHarfBuzzWrapStrings)->Unit(benchmark::kMicrosecond);
