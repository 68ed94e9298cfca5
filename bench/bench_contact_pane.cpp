// The contact pane over two address books of 100,000 contacts each, offscreen: opening the
// pane on a book (the merge link opens the database and re-queries, the frame binds the grid,
// the first paint) against SQLite's own count and first page of the same sorted query; an
// index tab (every one of the 27, "123" finding nothing) with the search's cache warm and
// after a re-query; a book switch; a page of scrolling; a sort by a column; a filter and its
// cancelling. Targets: opening under 1 s, a tab under 50 ms, the others under 50 ms each.
// Re-running a query on unchanged data may reuse what the last run found; the AfterChange
// runs commit a change from another connection first, so nothing is reused.
#include "AddressBookBenchMain.h"
#include "RawCollatedSort.h"
#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDocEx.h"
#include "addressbook/DBFrame.h"
#include "addressbook/DBMergeEx.h"
#include "addressbook/DBViewEx.h"
#include "database/DBCtl.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

constexpr int kRows = 100000;

void Fill(sqlite3* db, const char* book)
{
    const QByteArray sql = QByteArray("INSERT INTO ") + book +
                           " (\"First Name\", \"Last Name\", Company, City, Phone, \"Print Count\", Temporary) "
                           "VALUES (?, ?, ?, ?, ?, ?, 0)";
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
    for (int r = 0; r < kRows; ++r) {
        // Last names begin with every letter, none with a digit: "123" finds nothing.
        const int n = r * 7919 % kRows;
        const QByteArray texts[] = {"First " + QByteArray::number(r % 977),
                                    QByteArray(1, char('A' + n % 26)) + "name " + QByteArray::number(n),
                                    "Company " + QByteArray::number(r % 313), "City " + QByteArray::number(r % 500),
                                    "0" + QByteArray::number(100000 + r)};
        for (int i = 0; i < 5; ++i)
            sqlite3_bind_text(insert, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, r % 5);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// A first start makes the database; both books are then filled straight through SQLite.
QString MakeBook()
{
    {
        CDBMergeEx link;
        link.OpenAddressBook(GetContactDatabasePath(), link.GetBookName());
        delete link.GetDocument();
    }
    const QString path = GetContactDatabasePath();
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    Fill(db, "Personal");
    Fill(db, "Business");
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

const QString& Book()
{
    static const QString path = MakeBook();
    return path;
}

// The pane as the main frame holds it, over the link's document.
struct Pane {
    CDBMergeEx link;
    std::unique_ptr<CDBFrame> frame;
    CDBViewEx* view = nullptr;
    CVSFlexGrid* grid = nullptr;

    bool Open(const QString& book)
    {
        link.SetCurrentBook(book);
        if (!link.OpenAddressBook(Book(), book))
            return false;
        frame = std::make_unique<CDBFrame>();
        CCreateContext context;
        context.m_pCurrentDoc = link.GetAddressBookDocument();
        if (!frame->OnCreateClient(&context))
            return false;
        frame->resize(1200, 600);
        frame->InitialUpdateFrame(link.GetAddressBookDocument(), TRUE);
        view = dynamic_cast<CDBViewEx*>(frame->GetContactView());
        grid = view ? view->GetGrid() : nullptr;
        return grid && grid->GetRows() == kRows + 1;
    }
    CDBDocEx* Doc() { return link.GetAddressBookDocument(); }
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }
    void Paint()
    {
        QImage image(frame->size(), QImage::Format_ARGB32_Premultiplied);
        frame->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    ~Pane()
    {
        frame.reset();
        delete link.GetDocument();
    }
};

Pane& Shared()
{
    static Pane* pane = [] {
        auto* p = new Pane;
        p->Open(QStringLiteral("Personal"));
        p->Paint();
        return p;
    }();
    return *pane;
}

void BM_OpenPane(benchmark::State& state)
{
    Book();
    for (auto _ : state) {
        Pane pane;
        if (!pane.Open(QStringLiteral("Personal"))) {
            state.SkipWithError("the pane did not open on 100,000 contacts");
            break;
        }
        pane.Paint();
        state.PauseTiming();
        pane.frame.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPane)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

void BM_RawSqliteContactQuery(benchmark::State& state)
{
    RawContactQuery(state, Book(), QStringLiteral("Personal"), kRows, 40);
}
BENCHMARK(BM_RawSqliteContactQuery)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A change committed by another program: nothing the pane kept for the old data (sorted
// rows, folded names) may be reused, so what follows runs its whole way.
void ChangeData()
{
    static sqlite3* other = [] {
        sqlite3* db = nullptr;
        sqlite3_open(Book().toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        return db;
    }();
    char* error = nullptr;
    // A row written back unchanged leaves the file as it was: the value really changes.
    static int count = 0;
    const QByteArray sql = "UPDATE Personal SET Phone = '0" + QByteArray::number(++count) + "' WHERE rowid = 1";
    if (sqlite3_exec(other, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("the change failed: %s", error);
}

enum class Before { Nothing, Requery, ChangeAndRequery };

// Every tab once per iteration; the counters give the mean and the worst of one press.
void IndexTabs(benchmark::State& state, Before before)
{
    Pane& pane = Shared();
    double worst = 0;
    double total = 0;
    int presses = 0;
    for (auto _ : state) {
        for (UINT id : {UINT(CnCmd::FirstIndexTab),
                        3777u,
                        3778u,
                        3779u,
                        3780u,
                        3781u,
                        3782u,
                        3783u,
                        3784u,
                        3785u,
                        3786u,
                        3787u,
                        3788u,
                        3789u,
                        3790u,
                        3791u,
                        3792u,
                        3793u,
                        3794u,
                        3795u,
                        3796u,
                        3797u,
                        3798u,
                        3799u,
                        3800u,
                        3801u,
                        UINT(CnCmd::OtherIndexTab)}) {
            if (before != Before::Nothing) {
                // A re-query after a change drops the cached names: the press reads them again.
                state.PauseTiming();
                if (before == Before::ChangeAndRequery)
                    ChangeData();
                pane.Doc()->GetCtl()->Requery();
                state.ResumeTiming();
            }
            QElapsedTimer timer;
            timer.start();
            pane.Command(id);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
            ++presses;
        }
    }
    state.counters["mean_ms"] = total / std::max(presses, 1);
    state.counters["worst_ms"] = worst;
}

void BM_IndexTabs(benchmark::State& state)
{
    IndexTabs(state, Before::Nothing);
}
BENCHMARK(BM_IndexTabs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(4);

void BM_IndexTabsAfterRequery(benchmark::State& state)
{
    IndexTabs(state, Before::Requery);
}
BENCHMARK(BM_IndexTabsAfterRequery)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(2);

void BM_IndexTabsAfterChange(benchmark::State& state)
{
    IndexTabs(state, Before::ChangeAndRequery);
}
BENCHMARK(BM_IndexTabsAfterChange)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(2);

void BookSwitch(benchmark::State& state, bool changed)
{
    Pane& pane = Shared();
    bool business = false;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            ChangeData();
            state.ResumeTiming();
        }
        business = !business;
        pane.Command(business ? CnCmd::BusinessBook : CnCmd::FirstBook);
        if (pane.grid->GetRows() != kRows + 1)
            state.SkipWithError("the switch did not show the book");
    }
    if (business)
        pane.Command(CnCmd::FirstBook);
}

void BM_BookSwitch(benchmark::State& state)
{
    BookSwitch(state, false);
}
BENCHMARK(BM_BookSwitch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

void BM_BookSwitchAfterChange(benchmark::State& state)
{
    BookSwitch(state, true);
}
BENCHMARK(BM_BookSwitchAfterChange)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

void BM_ScrollPage(benchmark::State& state)
{
    Pane& pane = Shared();
    QScrollBar* bar = pane.grid->verticalScrollBar();
    bar->setValue(0);
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep());
        // The rows scrolled in are read and drawn.
        QImage image(pane.grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        pane.grid->viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void SortByColumn(benchmark::State& state, bool changed)
{
    Pane& pane = Shared();
    bool descending = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (changed)
            ChangeData();
        for (int col = 2; col < pane.grid->GetCols(); ++col) {
            if (pane.grid->GetTextMatrix(0, col) == QLatin1String("City"))
                pane.grid->SetCol(col);
        }
        descending = !descending;
        state.ResumeTiming();
        pane.Command(descending ? CnCmd::SortDescending : CnCmd::SortAscending);
    }
}

void BM_SortByColumn(benchmark::State& state)
{
    SortByColumn(state, false);
}
BENCHMARK(BM_SortByColumn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

void BM_SortByColumnAfterChange(benchmark::State& state)
{
    SortByColumn(state, true);
}
BENCHMARK(BM_SortByColumnAfterChange)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

// The sort's floor after a change: the column read again with SQLite's own connection and
// sorted with the collator.
void BM_RawCollatedSortAfterChange(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(Book().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const LxTextCollator collator;
    bool descending = false;
    for (auto _ : state) {
        state.PauseTiming();
        ChangeData();
        descending = !descending;
        state.ResumeTiming();
        benchmark::DoNotOptimize(RawCollatedSort(db, "SELECT rowid, City FROM Personal", collator, descending).size());
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RawCollatedSortAfterChange)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(10);

// The floors under the switch, the sort and the cancelled filter: the recordset's own
// re-query of the book and re-sort by a column, without the grid.
void BM_RequeryOnly(benchmark::State& state)
{
    Pane& pane = Shared();
    for (auto _ : state)
        pane.Doc()->Requery();
    pane.view->DetachGrid();
    pane.view->BindGrid();
}
BENCHMARK(BM_RequeryOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

void BM_RequeryOnlyAfterChange(benchmark::State& state)
{
    Pane& pane = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        ChangeData();
        state.ResumeTiming();
        pane.Doc()->Requery();
    }
    pane.view->DetachGrid();
    pane.view->BindGrid();
}
BENCHMARK(BM_RequeryOnlyAfterChange)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

void BM_SortRecordsetOnly(benchmark::State& state)
{
    Pane& pane = Shared();
    CDBCtl* ctl = pane.Doc()->GetCtl();
    const int city = ctl->FindFieldIndex(QStringLiteral("City"));
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        pane.Doc()->SortByColumn(city, descending);
    }
    pane.view->DetachGrid();
    pane.view->BindGrid();
}
BENCHMARK(BM_SortRecordsetOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

// What the filter dialog's OK does, with the book's marks kept; then the filter's cancel.
void BM_Filter(benchmark::State& state)
{
    Pane& pane = Shared();
    CDBDocEx* doc = pane.Doc();
    for (auto _ : state) {
        pane.view->SaveBookMarks(CnCmd::FirstBook);
        doc->SetFilter(QStringLiteral("([City] Like 'City 7')"));
        pane.view->DetachGrid();
        doc->Requery();
        pane.view->BindGrid();
        pane.view->RestoreBookMarks(CnCmd::FirstBook);
        if (pane.grid->GetRows() != kRows / 500 + 1)
            state.SkipWithError("the filter did not apply");
        state.PauseTiming();
        pane.view->CancelFilter();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

void CancelFilter(benchmark::State& state, bool changed)
{
    Pane& pane = Shared();
    CDBDocEx* doc = pane.Doc();
    for (auto _ : state) {
        state.PauseTiming();
        if (changed)
            ChangeData();
        doc->SetFilter(QStringLiteral("([City] Like 'City 7')"));
        pane.view->DetachGrid();
        doc->Requery();
        pane.view->BindGrid();
        state.ResumeTiming();
        pane.Command(CnCmd::CancelFilter);
        if (pane.grid->GetRows() != kRows + 1)
            state.SkipWithError("the filter was not cancelled");
    }
}

void BM_CancelFilter(benchmark::State& state)
{
    CancelFilter(state, false);
}
BENCHMARK(BM_CancelFilter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

// The data changed while the filter was on: the whole book is read and sorted again.
void BM_CancelFilterAfterChange(benchmark::State& state)
{
    CancelFilter(state, true);
}
BENCHMARK(BM_CancelFilterAfterChange)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunAddressBookBenchmarks<QApplication, CWinApp>(argc, argv);
}
