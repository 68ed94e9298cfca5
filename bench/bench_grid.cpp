// The contact grid over a book of 100,000 contacts in an SQLite file, each step within the
// grid's budget of 50 ms: a jump to a random row reading the 40 rows a screen shows; a sort
// (the recordset sorted, the grid reloaded, the first screen read); a filter (the table
// opened again with the filter, the grid bound to it, the first screen read). Against the
// bare recordset where there is one: the same jump reading 40 rows by moving the cursor.
// Binding is measured at 20 rows and at 100,000: it reads nothing per row, so both cost alike.
// The same sort and filter are measured through the database document and its grid view, as
// the commands run them.
#include "ContactBookFile.h"
#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBView.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxRecordset.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <random>

namespace {

constexpr int kRows = 100000;
constexpr int kScreen = 40;

ContactBookFile& TheBook(int rows = kRows)
{
    static ContactBookFile small(20);
    static ContactBookFile large(kRows);
    return rows == kRows ? large : small;
}

// The book open in a grid bound as the database view binds it.
struct BoundGrid {
    CDBCtl ctl{nullptr};
    CVSFlexGrid grid;

    explicit BoundGrid(int rows = kRows)
    {
        LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
        ctl.Open(TheBook(rows).path, QStringLiteral("book.idx"), QStringLiteral("idx"), TRUE, FALSE);
        Open({});
        grid.resize(800, 600);
        grid.show();
    }
    bool Open(const QString& filter)
    {
        if (!ctl.OpenTable(QStringLiteral("Personal"), {}, 0, {}, 0, {}, 0, 0, filter))
            return false;
        grid.SetCols(2);
        grid.SetFixedCols(2);
        return grid.Bind(&ctl);
    }
    // What painting a screen asks of the model.
    void ReadScreen(int firstRow)
    {
        CDBGridModel* model = grid.GetModel();
        const int last = std::min(firstRow + kScreen, grid.GetRows() - 1);
        for (int row = firstRow; row < last; ++row) {
            for (int col = 0; col < model->columnCount(); ++col) {
                const QModelIndex index = model->index(row - 1, col);
                benchmark::DoNotOptimize(model->data(index, Qt::DisplayRole));
                benchmark::DoNotOptimize(model->data(index, Qt::CheckStateRole));
                benchmark::DoNotOptimize(model->data(index, Qt::BackgroundRole));
            }
        }
    }
};

void BM_GridBind(benchmark::State& state)
{
    BoundGrid bound(int(state.range(0)));
    for (auto _ : state) {
        bound.grid.Bind(&bound.ctl);
        bound.ReadScreen(1);
    }
}
BENCHMARK(BM_GridBind)->Arg(20)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_GridJumpAndRead40(benchmark::State& state)
{
    BoundGrid bound;
    std::mt19937 random(3);
    for (auto _ : state) {
        const int row = 1 + int(random() % (kRows - kScreen));
        bound.grid.verticalScrollBar()->setValue(row - 1);
        bound.ReadScreen(row);
    }
}
BENCHMARK(BM_GridJumpAndRead40)->Unit(benchmark::kMillisecond);

// The recordset alone, the cursor moved to the row and stepped through 40 rows.
void BM_RecordsetJumpAndRead40(benchmark::State& state)
{
    BoundGrid bound;
    LxRecordset* rs = bound.ctl.GetRecordset();
    const int fields = rs->FieldCount();
    std::mt19937 random(3);
    for (auto _ : state) {
        rs->SetAbsolutePosition(1 + int(random() % (kRows - kScreen)));
        for (int row = 0; row < kScreen; ++row) {
            for (int f = 0; f < fields; ++f)
                benchmark::DoNotOptimize(bound.ctl.FormatValue(0, rs->Field(f).Value()));
            rs->MoveNext();
        }
    }
}
BENCHMARK(BM_RecordsetJumpAndRead40)->Unit(benchmark::kMillisecond);

void BM_GridSort(benchmark::State& state)
{
    BoundGrid bound;
    bool descending = false;
    for (auto _ : state) {
        if (!bound.ctl.SortBy(QStringLiteral("Name"), {}, {}, descending ? 1 : -1, 0, 0))
            state.SkipWithError("sort failed");
        bound.grid.Refresh();
        bound.ReadScreen(1);
        descending = !descending;
    }
}
BENCHMARK(BM_GridSort)->Unit(benchmark::kMillisecond);

void BM_GridFilter(benchmark::State& state)
{
    BoundGrid bound;
    bool other = false;
    for (auto _ : state) {
        if (!bound.Open(other ? QStringLiteral("[Name] LIKE 'Name 1%'") : QStringLiteral("[City] LIKE 'City 2%'")))
            state.SkipWithError("filter failed");
        bound.ReadScreen(1);
        other = !other;
    }
}
BENCHMARK(BM_GridFilter)->Unit(benchmark::kMillisecond);

// The book open through its document, shown in its grid view.
struct BookView {
    CDBDoc doc;
    CDBView view;

    BookView()
    {
        LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
        doc.OpenFile(TheBook().path, FALSE);
        doc.SetTable(QStringLiteral("Personal"));
        doc.Requery();
        doc.AddView(&view);
        view.resize(800, 600);
        view.show();
        view.OnInitialUpdate();
    }
    ~BookView() { doc.RemoveView(&view); }
    void ReadScreen()
    {
        CDBGridModel* model = view.GetGrid()->GetModel();
        const int last = std::min(kScreen, model->rowCount());
        for (int row = 0; row < last; ++row) {
            for (int col = 0; col < model->columnCount(); ++col)
                benchmark::DoNotOptimize(model->data(model->index(row, col), Qt::DisplayRole));
        }
    }
};

void BM_ViewSortByColumn(benchmark::State& state)
{
    BookView book;
    const int name = book.doc.GetCtl()->FindFieldIndex(QStringLiteral("Name"));
    BOOL descending = FALSE;
    for (auto _ : state) {
        if (!book.doc.SortByColumn(name, descending))
            state.SkipWithError("sort failed");
        book.view.RefreshRows();
        book.ReadScreen();
        descending = !descending;
    }
}
BENCHMARK(BM_ViewSortByColumn)->Unit(benchmark::kMillisecond);

void BM_ViewFilter(benchmark::State& state)
{
    BookView book;
    bool other = false;
    for (auto _ : state) {
        book.doc.SetFilter(other ? QStringLiteral("[Name] LIKE 'Name 1%'") : QStringLiteral("[City] LIKE 'City 2%'"));
        if (!book.doc.Requery())
            state.SkipWithError("filter failed");
        book.view.RefreshRows();
        book.ReadScreen();
        other = !other;
    }
}
BENCHMARK(BM_ViewFilter)->Unit(benchmark::kMillisecond);

}  // namespace
