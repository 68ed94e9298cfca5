// Painting the contact form's photo frame while stepping through 100 consecutive contacts whose
// photos are 1,600 x 1,200 pixel bitmaps, shown plain and with the photo enhancement: with the
// kept frames dropped before every pass (cold) and with every frame kept (warm). A paint reads
// the photo from the contact database, hashes it and finds or draws the frame; the moves between
// contacts are not timed. Target: under 16 ms per warm paint.
#include "addressbook/ContactDatabase.h"
#include "addressbook/ContactPhoto.h"
#include "addressbook/DBDocEx.h"
#include "addressbook/DBInputDlg.h"
#include "addressbook/DBMergeEx.h"
#include "addressbook/DBViewEx.h"
#include "database/DBCtl.h"
#include "platform/DibHelpers.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/FrameWnd.h"

#include "AddressBookBenchMain.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QPainter>

#include <memory>

namespace {

constexpr int kContacts = 100;

class FormOwnerView : public CDBViewEx {
    DECLARE_DYNCREATE(FormOwnerView)
public:
    void SetForm(CDBInputDlg* form) { m_pInputDlg = form; }
};
IMPLEMENT_DYNCREATE(FormOwnerView, CDBViewEx)

QByteArray Photo(int seed)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1600, 1200);
    g.setColorAt(0, QColor(80 + seed % 50, 100, 140));
    g.setColorAt(1, QColor(160, 140, 100 + seed % 60));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(170, 120, 100));
    p.drawEllipse(QRect(400 + seed, 300, 800, 600));
    p.end();
    return CreateDibFromBitmap(image).Bytes();
}

struct Bench {
    CDBMergeEx link;
    std::unique_ptr<CFrameWnd> frame;
    FormOwnerView* view = nullptr;
    std::unique_ptr<CDBInputDlg> form;

    Bench()
    {
        const QString path = GetContactDatabasePath();
        link.OpenAddressBook(path, QStringLiteral("Business"));
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Business (\"Last Name\", Image, ImageExt) VALUES (?, ?, 0)", -1, &insert,
                           nullptr);
        for (int r = 0; r < kContacts; ++r) {
            const QByteArray name = "Contact " + QByteArray::number(1000 + r);
            const QByteArray photo = Photo(r);
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, photo.constData(), int(photo.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        Doc()->Requery();

        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(FormOwnerView);
        context.m_pCurrentDoc = Doc();
        frame = std::make_unique<CFrameWnd>();
        frame->OnCreateClient(&context);
        frame->InitialUpdateFrame(Doc(), FALSE);
        view = dynamic_cast<FormOwnerView*>(Doc()->GetGridView());
        form = std::make_unique<CDBInputDlg>(view);
        form->Create(CDBInputDlg::IDD, nullptr);
        view->SetForm(form.get());
        Doc()->m_bFormLink = 1;
        form->ShowContact(CDBInputDlg::SW_SHOW);
    }
    ~Bench()
    {
        view->SetForm(nullptr);
        form.reset();
        frame.reset();
        delete link.GetDocument();
    }
    CDBDocEx* Doc() { return link.GetAddressBookDocument(); }

    void SetKind(int kind)
    {
        sqlite3* db = nullptr;
        sqlite3_open(GetContactDatabasePath().toUtf8().constData(), &db);
        sqlite3_exec(db, QStringLiteral("UPDATE Business SET ImageExt = %1").arg(kind).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
        Doc()->Requery();
    }
    // Steps through the contacts as the form's Next button does, painting each frame; only
    // the paints are timed when a state is given.
    void PaintAll(benchmark::State* state = nullptr)
    {
        CDBCtl* ctl = Doc()->GetCtl();
        ctl->MoveFirst();
        for (int r = 0; r < kContacts; ++r) {
            benchmark::DoNotOptimize(form->GetPhotoFrameImage());
            if (state)
                state->PauseTiming();
            ctl->MoveNext();
            if (state)
                state->ResumeTiming();
        }
    }
};

std::unique_ptr<Bench>& SharedSlot()
{
    static std::unique_ptr<Bench> bench;
    return bench;
}

Bench& Shared()
{
    if (!SharedSlot()) {
        SharedSlot() = std::make_unique<Bench>();
        // The form's widgets must go while the application still exists, not at process exit.
        AddressBookTeardowns().emplace_back([] { SharedSlot().reset(); });
    }
    return *SharedSlot();
}

void Run(benchmark::State& state, bool warm, bool timeMoves = false)
{
    Bench& b = Shared();
    b.SetKind(state.range(0) ? ContactPhoto::EnhancedKind(4) : 0);
    if (warm)
        b.PaintAll();
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            b.form->GetPhotoCache().Clear();
            state.ResumeTiming();
        }
        b.PaintAll(timeMoves ? nullptr : &state);
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
    state.counters["ms_per_paint"] = benchmark::Counter(double(state.iterations() * kContacts),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PhotoFrameCold(benchmark::State& state) { Run(state, false); }
void BM_PhotoFrameWarm(benchmark::State& state) { Run(state, true); }
// The whole step of the Next button with the paint: the form writes and reloads its fields.
void BM_StepAndPaintWarm(benchmark::State& state) { Run(state, true, true); }
BENCHMARK(BM_PhotoFrameCold)
    ->ArgName("enhanced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PhotoFrameWarm)
    ->ArgName("enhanced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_StepAndPaintWarm)
    ->ArgName("enhanced")->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
