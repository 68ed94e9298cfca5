// The contact grid over a book of 100,000 contacts in an SQLite file, each step within the
// grid's budget of 50 ms: a jump to a random row reading the 40 rows a screen shows; a sort
// (the recordset sorted, the grid reloaded, the first screen read); a filter (the table
// opened again with the filter, the grid bound to it, the first screen read). Against the
// bare recordset where there is one: the same jump reading 40 rows by moving the cursor.
// Binding is measured at 20 rows and at 100,000: it reads nothing per row, so both cost alike.
// The same sort and filter are measured through the database document and its grid view, as
// the commands run them. Select All (goal: under 0.1 s) beside Qt choosing the same rows as one
// range; Delete Contact on all the rows or every other one beside SQLite deleting the same rows
// by their keys and reading again what the view shows.
#include "ContactBookFile.h"
#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBGridEdit.h"
#include "database/DBView.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxRecordset.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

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

    explicit BookView(const QString& path = TheBook().path)
    {
        LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
        doc.OpenFile(path, FALSE);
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

// Select All on the grid of 100,000 rows and the read of the rows it chose, as a delete reads
// them; the selection is cleared between runs.
void BM_GridSelectAll100k(benchmark::State& state)
{
    BoundGrid bound;
    for (auto _ : state) {
        bound.grid.SetSelectionMode(CVSFlexGrid::flexSelectionFree);
        CDBGridEdit::SelectAll(&bound.grid);
        const std::vector<int> rows = bound.grid.GetSelectedRows();
        if (rows.size() != size_t(kRows))
            state.SkipWithError("not every row chosen");
    }
}
BENCHMARK(BM_GridSelectAll100k)->Unit(benchmark::kMillisecond);

// A bare model of the grid's shape under a table view of Qt's own.
class BareRows : public QAbstractTableModel {
public:
    BareRows(int rows, int cols) : m_rows(rows), m_cols(cols) {}
    int rowCount(const QModelIndex& = QModelIndex()) const override { return m_rows; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return m_cols; }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    int m_rows, m_cols;
};

// The same rows chosen by Qt alone: one range over every row and column of a table view, the
// rows listed from the ranges.
void BM_QtSelectRange100k(benchmark::State& state)
{
    BoundGrid bound;
    BareRows model(kRows, bound.grid.GetCols());
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.resize(800, 600);
    view.show();
    QItemSelectionModel* selection = view.selectionModel();
    for (auto _ : state) {
        selection->clearSelection();
        selection->select(QItemSelection(model.index(0, 0), model.index(kRows - 1, model.columnCount() - 1)),
                          QItemSelectionModel::Select);
        std::vector<int> rows;
        for (const QItemSelectionRange& range : selection->selection()) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows.push_back(row + 1);
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_QtSelectRange100k)->Unit(benchmark::kMillisecond);

// The rows a delete takes: all of them, or every other one.
std::vector<int> DeletedRows(int deleted)
{
    std::vector<int> rows;
    const int step = kRows / deleted;
    for (int row = 1; row <= kRows && int(rows.size()) < deleted; row += step)
        rows.push_back(row);
    return rows;
}

// A copy of the book that a delete may change, made afresh before each run.
struct BookCopy {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("copy.idx"));

    const QString& Renew() const
    {
        QFile::remove(path);
        QFile::copy(TheBook().path, path);
        return path;
    }
};

// Delete Contact on the rows chosen in the grid view of a fresh copy of the book, answered
// Yes: the rows turned into bookmarks, deleted in one transaction, the recordset moved on and
// the grid refreshed, then the first screen read.
void BM_GridDeleteSelected(benchmark::State& state)
{
    const int deleted = int(state.range(0));
    BookCopy copy;
    for (auto _ : state) {
        state.PauseTiming();
        auto book = std::make_unique<BookView>(copy.Renew());
        CVSFlexGrid* grid = book->view.GetGrid();
        grid->SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
        grid->SetSelectedRows(DeletedRows(deleted));
        LxMessageBox::SetHandler([](const LxMessage& m) { return m.id ? IDYES : IDOK; });
        state.ResumeTiming();
        book->view.DeleteRecord();
        book->ReadScreen();
        state.PauseTiming();
        if (grid->GetRows() != kRows - deleted + 1)
            state.SkipWithError("not deleted");
        book.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridDeleteSelected)->ArgName("deleted")->Arg(kRows)->Arg(kRows / 2)->Unit(benchmark::kMillisecond);

// SQLite alone on a fresh copy of the book: the same rows deleted by their keys (known before
// the clock) through one prepared statement in one transaction, then what the view reads
// again: the keys of the rows left in the book's order and the first screen's values.
void BM_RawDeleteByKeys(benchmark::State& state)
{
    const int deleted = int(state.range(0));
    BookCopy copy;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        sqlite3_open(copy.Renew().toUtf8().constData(), &db);
        std::vector<int64_t> keys;
        {
            sqlite3_stmt* order = nullptr;
            sqlite3_prepare_v2(db, "SELECT rowid FROM Personal ORDER BY rowid", -1, &order, nullptr);
            std::vector<int64_t> all;
            while (sqlite3_step(order) == SQLITE_ROW)
                all.push_back(sqlite3_column_int64(order, 0));
            sqlite3_finalize(order);
            for (const int row : DeletedRows(deleted))
                keys.push_back(all[size_t(row - 1)]);
        }
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* remove = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM Personal WHERE rowid = ?1", -1, &remove, nullptr);
        for (const int64_t key : keys) {
            sqlite3_bind_int64(remove, 1, key);
            sqlite3_step(remove);
            sqlite3_reset(remove);
        }
        sqlite3_finalize(remove);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        std::vector<int64_t> left;
        sqlite3_stmt* reread = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid FROM Personal ORDER BY rowid", -1, &reread, nullptr);
        while (sqlite3_step(reread) == SQLITE_ROW)
            left.push_back(sqlite3_column_int64(reread, 0));
        sqlite3_finalize(reread);
        sqlite3_stmt* screen = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Personal WHERE rowid = ?1", -1, &screen, nullptr);
        for (size_t i = 0; i < left.size() && i < size_t(kScreen); ++i) {
            sqlite3_bind_int64(screen, 1, left[i]);
            while (sqlite3_step(screen) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(screen); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(screen, c));
            }
            sqlite3_reset(screen);
        }
        sqlite3_finalize(screen);
        state.PauseTiming();
        if (left.size() != size_t(kRows - deleted))
            state.SkipWithError("not deleted");
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawDeleteByKeys)->ArgName("deleted")->Arg(kRows)->Arg(kRows / 2)->Unit(benchmark::kMillisecond);

}  // namespace
