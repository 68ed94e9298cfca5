// Layout styles: loading a style package as the template document, applying it to a page that
// holds as many of the user's objects, and taking the application back with one undo, for
// styles and pages of 10, 50 and 200 objects (half texts, half shapes).
#include "LayoutBenchMain.h"

#include "app/CnDoc.h"
#include "app/LayoutStyle.h"
#include "graphics/RectObj.h"
#include "text/TextObj.h"

#include <QApplication>

#include <map>
#include <memory>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

void Fill(CLxDoc& doc, int count, bool style)
{
    for (int i = 0; i < count; ++i) {
        const int x = (i % 10) * 280, y = (i / 10) * 140;
        CLxObj* obj;
        if (i % 2 == 0) {
            auto* text = new CTextObj(RECT(x, y, x + 260, y + 120));
            text->fontInfo.SetSize(100);
            text->SetText(style ? QStringLiteral("Style %1").arg(i) : QStringLiteral("User %1").arg(i), 0);
            obj = text;
        } else {
            obj = new CRectObj(RECT(x, y, x + 200, y + 100));
        }
        obj->m_nLock = 0;
        doc.AddObject(obj, FALSE);
        obj->m_strName.clear();
    }
}

// The style package of that size, written once.
QString StylePath(int count)
{
    static std::map<int, QString> paths;
    auto& path = paths[count];
    if (path.isEmpty()) {
        CCnDoc doc;
        doc.InitNewDocument(FALSE);
        UseA4Sheet(doc);
        Fill(doc, count, true);
        path = Folder().filePath(QStringLiteral("style%1.lbx").arg(count));
        doc.SaveLbx(path, FALSE);
    }
    return path;
}

std::unique_ptr<CCnDoc> Page(int count)
{
    auto doc = std::make_unique<CCnDoc>();
    doc->InitNewDocument(FALSE);
    UseA4Sheet(*doc);
    Fill(*doc, count, false);
    return doc;
}

void BM_LoadTemplate(benchmark::State& state)
{
    const QString path = StylePath(int(state.range(0)));
    for (auto _ : state) {
        CLayoutStyle style;
        benchmark::DoNotOptimize(style.LoadTemplate(path));
    }
}
BENCHMARK(BM_LoadTemplate)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Times the application, or the undo that follows it; a fresh page each time.
void TimeApplication(benchmark::State& state, bool timeUndo)
{
    const int count = int(state.range(0));
    const QString path = StylePath(count);
    CLayoutStyle style;
    style.LoadTemplate(path);
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = Page(count);
        if (!timeUndo)
            state.ResumeTiming();
        style.Apply(doc.get(), path, TRUE);
        if (timeUndo) {
            state.ResumeTiming();
            doc->OnEditUndo();
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

void BM_Apply(benchmark::State& state)
{
    TimeApplication(state, false);
}
// Each timed pass needs a fresh page: a fixed count keeps the untimed set-up bounded.
BENCHMARK(BM_Apply)->Arg(10)->Arg(50)->Arg(200)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state)
{
    TimeApplication(state, true);
}
BENCHMARK(BM_Undo)->Arg(10)->Arg(50)->Arg(200)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
