// Saving and loading a layout of 10 pages with 300 objects each, as a package (".lbx") and
// as an older layout (".lbl"), through the document's own open and save.
#include "barcode/BcdObj.h"
#include "graphics/BitmapObj.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "graphics/PolyObj.h"
#include "graphics/RectObj.h"
#include "graphics/FrameObj.h"
#include "text/TextObj.h"
#include "platform/Archive.h"
#include "platform/LxMessageBox.h"
#include "platform/RuntimeClass.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Classes of their own over the stand-ins, which a save refuses: the document writes them
// as the stand-ins' elements and records. Each keeps its base's schema, which the base's
// reading of an older layout's record goes by.
#define BENCH_OBJECT(name, base, schema)   \
    class name : public base {             \
        DECLARE_SERIAL(name)               \
    public:                                \
        LxObjPtr Clone() override          \
        {                                  \
            auto copy = MakeLxObj<name>(); \
            copy->CopyFrom(*this);         \
            return copy;                   \
        }                                  \
    };                                     \
    IMPLEMENT_SERIAL(name, base, schema)

// The class names given here are the ones kClasses passes as strings to
// CRuntimeClass::CreateObject. Rename or drop one in both places: the compiler cannot notice a
// string that no longer matches a class.
BENCH_OBJECT(BenchText, CTextObj, 1)
BENCH_OBJECT(BenchRect, CRectObj, VERSIONABLE_SCHEMA | 1)
BENCH_OBJECT(BenchBitmap, CBitmapObj, VERSIONABLE_SCHEMA | 42)
BENCH_OBJECT(BenchBarcode, CBcdObj, 1)
BENCH_OBJECT(BenchFrame, CFrameObj, 1)
BENCH_OBJECT(BenchPoly, CPolyObj, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr int kPages = 10;
constexpr int kObjectsPerPage = 300;
// Objects take these classes in turn, so a page of 300 holds 50 of each of the six. Keep the
// object count a multiple of the list's length if the mix is to stay even.
const char* const kClasses[] = {"BenchText", "BenchRect", "BenchBitmap", "BenchBarcode", "BenchFrame", "BenchPoly"};

void Fill(CLxDoc& doc)
{
    doc.InitNewDocument(FALSE);
    CLayoutPageList* pages = doc.GetPageList();
    for (int p = 0; p < kPages; ++p) {
        // The new document already has its first page, so pass 0 fills that one and only nine are
        // added, numbered 2 to 10. Adding one on every pass would give eleven pages and fail the
        // count check in Load.
        CLayoutPage* page = p == 0 ? pages->GetAt(0) : pages->AddPage(std::make_unique<CLayoutPage>(p + 1));
        for (int i = 0; i < kObjectsPerPage; ++i) {
            auto* obj = static_cast<CLxObj*>(CRuntimeClass::CreateObject(kClasses[i % std::size(kClasses)]));
            // Each object is 500 x 300 and shifted by (10, 7) from the one before, so neighbours
            // overlap: object 299 starts at (2990, 2093).
            obj->m_rect = RECT(10 * i, 7 * i, 10 * i + 500, 7 * i + 300);
            obj->m_strName = QStringLiteral("Object%1").arg(i);
            page->objects.AddTail(obj);
            obj->SetDocument(&doc);
        }
    }
}

void Save(benchmark::State& state, const char* name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
    CLxDoc doc;
    // Filling stays outside the timed loop. Every pass saves the same document to the same path,
    // so from the second pass on the save meets an existing file.
    Fill(doc);
    for (auto _ : state) {
        if (!doc.OnSaveDocument(path))
            state.SkipWithError("save failed");
    }
    // Counts 10 x 300 = 3,000 items a pass, so the reported rate is objects per second, not files.
    state.SetItemsProcessed(state.iterations() * kPages * kObjectsPerPage);
}

void Load(benchmark::State& state, const char* name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
    {
        // The document that writes the file lives only in this block, so it is gone before the one
        // being timed is created.
        CLxDoc doc;
        Fill(doc);
        if (!doc.OnSaveDocument(path)) {
            state.SkipWithError("save failed");
            return;
        }
    }
    CLxDoc doc;
    doc.InitNewDocument(FALSE);
    for (auto _ : state) {
        // Every pass opens the file into the same document, which still holds the pages of the
        // pass before. The count check therefore also proves that opening replaces pages: if it
        // appended them, the second pass would find 20.
        if (!doc.OnOpenDocument(path) || doc.GetPageList()->GetCount() != kPages) {
            state.SkipWithError("load failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPages * kObjectsPerPage);
}

void BM_SavePackage(benchmark::State& state)
{
    Save(state, "bench.lbx");
}
void BM_LoadPackage(benchmark::State& state)
{
    Load(state, "bench.lbx");
}
void BM_SaveArchive(benchmark::State& state)
{
    Save(state, "bench.lbl");
}
void BM_LoadArchive(benchmark::State& state)
{
    Load(state, "bench.lbl");
}

BENCHMARK(BM_SavePackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadArchive)->Unit(benchmark::kMillisecond);

}  // namespace
