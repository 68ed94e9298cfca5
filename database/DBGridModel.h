// The rows and columns behind a grid. Bound, its rows are the keyset positions of a
// connection's main recordset: a row's values are read by its record identity only when the
// view asks for them (the rows on screen), and a small cache of the last rows read is all
// it keeps, so binding costs the same at 20 rows and at 100,000. The leading columns come
// before the fields: column 0 shows the row's mark as a check box, column 1 the row number
// with the current-row picture. Unbound, it is a plain grid of texts.
//
// Grid rows count the header: grid row r is model row r - 1. Colours are kept as the ranges
// they were set on, not per cell, and read back exactly as set.
#pragma once

#include "platform/LxTypes.h"
#include "platform/db/LxVariant.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <deque>
#include <unordered_map>
#include <vector>

class CDBCtl;
class CDBRowMarks;

class CDBGridModel : public QAbstractTableModel {
public:
    // The colour a cell has when none was set on it: the grid's own. Setting it removes a
    // cell's colour.
    static constexpr COLORREF kDefaultColour = 0xFF000000;
    enum ColourKind { Back = 0, Fore = 1 };

    explicit CDBGridModel(QObject* parent = nullptr);
    ~CDBGridModel() override;

    // Binds to the connection's open main recordset with `leading` columns before its
    // fields; null unbinds, leaving one row and one column. Either way cell colours and the
    // field columns' header texts are forgotten.
    void Bind(CDBCtl* ctl, int leading);
    CDBCtl* BoundCtl() const { return m_ctl; }
    bool IsBound() const { return m_ctl != nullptr; }
    int Leading() const { return m_leading; }
    // Reads the rows again from the recordset (after a requery, sort, filter or delete).
    void Reload();

    // Header row included.
    int Rows() const;
    int Cols() const;
    // The counts of an unbound grid; a bound grid takes its counts from the recordset.
    void SetRows(int rows);
    void SetCols(int cols);

    QString CellText(int row, int col) const;
    // The text a cell shows: its text, or its number put through the column's display format.
    QString DisplayText(int row, int col) const;
    // A field column's ADO type; 0 for other columns and unbound grids.
    int ColDataType(int col) const;
    // The display format of a column's numbers ("$,###.##": currency sign, grouping,
    // decimals); empty shows the values' own texts. Binding forgets every format.
    QString ColFormat(int col) const { return m_formats.value(col); }
    void SetColFormat(int col, const QString& format);
    // A number put through a display format: "$" puts the locale's currency sign before it,
    // "," groups its digits the locale's way, "(" puts a negative one in parentheses, and the
    // "#" and "0" after "." give the count of decimals.
    static QString FormatNumber(const QString& format, double value, const QLocale& locale);
    // The header row of any grid, every cell of an unbound one.
    bool SetCellText(int row, int col, const QString& text);
    // The record identity of a data row of a bound grid; empty for any other row.
    LxVariant RowBookmark(int row) const;

    COLORREF CellColour(ColourKind kind, int row, int col) const;
    void SetCellColour(ColourKind kind, int row1, int col1, int row2, int col2, COLORREF colour);

    // The field cells of a bound grid can be edited in place (through a delegate that
    // writes to the connection).
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    // A row's record was written: its texts are read again.
    void RowChanged(int row);

    void SetMarks(CDBRowMarks* marks) { m_marks = marks; }
    // Marks changed: repaints the rows' check boxes.
    void MarksChanged(int row1, int row2);
    void SetCurrentRow(int row);
    void SetRowIndicator(const QImage& image);
    const QImage& RowIndicator() const { return m_indicator; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct CachedRow {
        LxVariant bookmark;
        QStringList texts;
        std::vector<LxVariant> values;
    };
    struct ColourRange {
        int row1, col1, row2, col2;
        COLORREF colour;
    };

    int FieldCount() const;
    // The row's identity and field texts, read once and cached; null for a row outside.
    const CachedRow* Cached(int row) const;
    void ForgetRows();

    CDBCtl* m_ctl = nullptr;
    int m_leading = 0;
    int m_rows = 1;
    int m_cols = 1;
    int m_boundRows = 0;
    int m_fieldCount = 0;
    QHash<QPair<int, int>, QString> m_texts;
    QHash<int, QString> m_formats;
    std::vector<ColourRange> m_colours[2];
    CDBRowMarks* m_marks = nullptr;
    int m_currentRow = -1;
    QImage m_indicator;
    mutable std::unordered_map<int, CachedRow> m_cache;
    mutable std::deque<int> m_cacheOrder;
    bool m_editable = false;
};
