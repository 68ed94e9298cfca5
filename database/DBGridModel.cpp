/*
 * Serves a Qt view with the cells of a grid, taken from a connection's open recordset or, when
 * unbound, from texts the caller puts in. Bind picks the mode, and methods that differ between the
 * two test m_ctl. The view asks through data() and headerData(), which turn model rows into grid
 * rows; texts then go through CellText, where a text set by hand wins over the recordset, and
 * field values come from Cached. Changes of shape run between Qt's begin and end calls, and cell
 * changes are announced with the grid row less one.
 */
#include "database/DBGridModel.h"

#include "database/DBCtl.h"
#include "database/DBRowMarks.h"
#include "platform/LxColor.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"

#include <QBrush>

#include <algorithm>
#include <cmath>

namespace {

// About ten screens of rows: enough that painting and scrolling by a page read each row
// once, small enough to stay the same size whatever the table holds.
constexpr size_t kCachedRows = 512;

}  // namespace

CDBGridModel::CDBGridModel(QObject* parent) : QAbstractTableModel(parent)
{
}

CDBGridModel::~CDBGridModel() = default;

// The source, the counts and the texts change together between the begin and end of the reset, so
// the view never asks with the counts of one source and the cells of another. A connection without
// an open recordset is treated as null.
void CDBGridModel::Bind(CDBCtl* ctl, int leading)
{
    beginResetModel();
    ForgetRows();
    m_ctl = ctl && ctl->GetRecordset() && ctl->IsRecordsetOpen() ? ctl : nullptr;
    m_leading = std::max(0, leading);
    for (auto& ranges : m_colours)
        ranges.clear();
    m_formats.clear();
    // Only header texts of the leading columns outlive a binding, as those columns do not depend
    // on the recordset. With 2 leading columns the keys (0, 0) and (0, 1) stay and (0, 2), a
    // field's header, goes.
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        const bool keep = m_ctl && it.key().first == 0 && it.key().second < m_leading;
        it = keep ? std::next(it) : m_texts.erase(it);
    }
    m_boundRows = 0;
    m_fieldCount = 0;
    if (m_ctl) {
        m_boundRows = std::max(0, m_ctl->GetRecordCount());
        m_fieldCount = std::max(0, m_ctl->GetFieldCount());
    } else {
        m_rows = 1;
        m_cols = 1;
    }
    m_currentRow = -1;
    endResetModel();
}

// Colours, formats, header texts and the current row number stay at their grid positions; only the
// counts and the cached rows are renewed, and the rows themselves are read when the view next
// asks.
void CDBGridModel::Reload()
{
    beginResetModel();
    ForgetRows();
    if (m_ctl) {
        m_boundRows = std::max(0, m_ctl->GetRecordCount());
        m_fieldCount = std::max(0, m_ctl->GetFieldCount());
    }
    endResetModel();
}

int CDBGridModel::Rows() const
{
    return m_ctl ? m_boundRows + 1 : m_rows;
}

int CDBGridModel::Cols() const
{
    return m_ctl ? m_leading + m_fieldCount : m_cols;
}

void CDBGridModel::SetRows(int rows)
{
    rows = std::max(1, rows);
    if (m_ctl || rows == m_rows)
        return;
    if (rows > m_rows) {
        // The header has no model row, so both ends are one less than the grid rows. Going from 3
        // to 5 rows inserts model rows 2 to 3, after the existing 0 and 1.
        beginInsertRows(QModelIndex(), m_rows - 1, rows - 2);
        m_rows = rows;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), rows - 1, m_rows - 2);
        m_rows = rows;
        for (auto it = m_texts.begin(); it != m_texts.end();)
            it = it.key().first >= rows ? m_texts.erase(it) : std::next(it);
        endRemoveRows();
    }
}

void CDBGridModel::SetCols(int cols)
{
    cols = std::max(0, cols);
    if (m_ctl || cols == m_cols)
        return;
    if (cols > m_cols) {
        beginInsertColumns(QModelIndex(), m_cols, cols - 1);
        m_cols = cols;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), cols, m_cols - 1);
        m_cols = cols;
        for (auto it = m_texts.begin(); it != m_texts.end();)
            it = it.key().second >= cols ? m_texts.erase(it) : std::next(it);
        endRemoveColumns();
    }
}

const CDBGridModel::CachedRow* CDBGridModel::Cached(int row) const
{
    if (!m_ctl || row < 1 || row > m_boundRows)
        return nullptr;
    if (const auto it = m_cache.find(row); it != m_cache.end())
        return &it->second;
    CachedRow entry;
    LxRecordset* rs = m_ctl->GetRecordset();
    try {
        // A missing recordset takes the same way as a failed read: the entry is cached with what
        // was read so far, and repainting the row does not try again while it stays cached.
        if (!rs)
            throw LxDbError(adErrObjectClosed, QString());
        entry.bookmark = rs->BookmarkAt(row);
        entry.values = rs->RowValues(entry.bookmark);
        for (const LxVariant& value : entry.values)
            entry.texts << m_ctl->FormatValue(0, value);
    } catch (const LxDbError&) {
        // Deleted or gone since the rows were counted: shown empty until the next reload.
    }
    // Rows leave in the order they were read, not by last use: a 513th row drops the first one
    // read. Room is made before the new row goes in, so the returned pointer is to a live entry;
    // it holds until that row is evicted or forgotten.
    if (m_cacheOrder.size() >= kCachedRows) {
        m_cache.erase(m_cacheOrder.front());
        m_cacheOrder.pop_front();
    }
    m_cacheOrder.push_back(row);
    return &m_cache.emplace(row, std::move(entry)).first->second;
}

void CDBGridModel::ForgetRows()
{
    m_cache.clear();
    m_cacheOrder.clear();
}

QString CDBGridModel::CellText(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return QString();
    if (const auto it = m_texts.constFind({row, col}); it != m_texts.constEnd())
        return it.value();
    if (!m_ctl)
        return QString();
    // With 2 leading columns, column 3 is field 1 and column 1 gives -1, which marks a leading
    // column.
    const int field = col - m_leading;
    if (row == 0)
        return field >= 0 ? m_ctl->GetFieldName(field) : QString();
    if (field < 0)
        return col == 1 ? QString::number(row) : QString();
    const CachedRow* cached = Cached(row);
    return cached && field < cached->texts.size() ? cached->texts[field] : QString();
}

QString CDBGridModel::DisplayText(int row, int col) const
{
    const QString format = m_formats.value(col);
    const int field = col - m_leading;
    if (format.isEmpty() || !m_ctl || row < 1 || field < 0 || m_texts.contains({row, col}))
        return CellText(row, col);
    const CachedRow* cached = Cached(row);
    if (!cached || size_t(field) >= cached->values.size())
        return CellText(row, col);
    // The format is for numbers: texts, dates, Booleans and empty values keep their own text.
    const LxVariant& value = cached->values[size_t(field)];
    const VARTYPE vt = value.vt();
    if (vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || vt == VT_BOOL || vt == VT_DATE)
        return CellText(row, col);
    const std::optional<double> number = value.ToDouble();
    return number ? FormatNumber(format, *number, QLocale()) : CellText(row, col);
}

int CDBGridModel::ColDataType(int col) const
{
    const int field = col - m_leading;
    if (!m_ctl || field < 0 || field >= m_fieldCount)
        return 0;
    return m_ctl->GetFieldType(field);
}

void CDBGridModel::SetColFormat(int col, const QString& format)
{
    if (col < 0 || col >= Cols())
        return;
    if (format.isEmpty())
        m_formats.remove(col);
    else
        m_formats.insert(col, format);
    if (Rows() > 1)
        emit dataChanged(index(0, col), index(Rows() - 2, col), {Qt::DisplayRole});
}

QString CDBGridModel::FormatNumber(const QString& format, double value, const QLocale& locale)
{
    int decimals = 0;
    if (const qsizetype point = format.indexOf(QLatin1Char('.')); point >= 0) {
        for (qsizetype i = point + 1; i < format.size(); ++i) {
            if (format[i] == QLatin1Char('#') || format[i] == QLatin1Char('0'))
                ++decimals;
        }
    }
    QLocale numbers = locale;
    numbers.setNumberOptions(format.contains(QLatin1Char(',')) ? QLocale::DefaultNumberOptions
                                                               : QLocale::OmitGroupSeparator);
    QString text = numbers.toString(std::abs(value), 'f', decimals);
    if (format.contains(QLatin1Char('$')))
        text.prepend(locale.currencySymbol());
    // A negative amount that rounds to nothing shows no sign.
    if (value < 0 && std::round(-value * std::pow(10.0, decimals)) > 0) {
        if (format.contains(QLatin1Char('(')))
            text = QLatin1Char('(') + text + QLatin1Char(')');
        else
            text.prepend(locale.negativeSign());
    }
    return text;
}

bool CDBGridModel::SetCellText(int row, int col, const QString& text)
{
    // A bound grid takes only header texts, because its data rows show the record and CellText
    // would let a set text hide it.
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols() || (m_ctl && row != 0))
        return false;
    m_texts.insert({row, col}, text);
    if (row == 0)
        emit headerDataChanged(Qt::Horizontal, col, col);
    else
        emit dataChanged(index(row - 1, col), index(row - 1, col));
    return true;
}

LxVariant CDBGridModel::RowBookmark(int row) const
{
    if (!m_ctl || row < 1 || row > m_boundRows)
        return LxVariant();
    // A bookmark read further down is not put in the cache: Cached would take an entry without
    // values for a finished row and show it empty.
    if (const auto it = m_cache.find(row); it != m_cache.end())
        return it->second.bookmark;
    // Marking every row asks for each row's identity: that must not read its values.
    try {
        const LxRecordset* rs = m_ctl->GetRecordset();
        return rs ? rs->BookmarkAt(row) : LxVariant();
    } catch (const LxDbError&) {
        return LxVariant();
    }
}

COLORREF CDBGridModel::CellColour(ColourKind kind, int row, int col) const
{
    const std::vector<ColourRange>& ranges = m_colours[kind];
    // The latest range wins, so the list is read from its end.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        if (row >= it->row1 && row <= it->row2 && col >= it->col1 && col <= it->col2)
            return it->colour;
    }
    return kDefaultColour;
}

void CDBGridModel::SetCellColour(ColourKind kind, int row1, int col1, int row2, int col2, COLORREF colour)
{
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    row1 = std::max(row1, 0);
    col1 = std::max(col1, 0);
    row2 = std::min(row2, Rows() - 1);
    col2 = std::min(col2, Cols() - 1);
    if (row1 > row2 || col1 > col2)
        return;
    // A range inside the new one can never be read again: dropping it keeps the list as
    // short as the ranges that still show, however often a cell is painted and restored.
    std::vector<ColourRange>& ranges = m_colours[kind];
    std::erase_if(ranges, [&](const ColourRange& r) {
        return r.row1 >= row1 && r.row2 <= row2 && r.col1 >= col1 && r.col2 <= col2;
    });
    // A cell given back the colour it would have anyway (a highlight taken off) needs no
    // entry of its own.
    const bool oneCell = row1 == row2 && col1 == col2;
    // This look-up needs the erase above, or the cell's own old entry would answer. With blue on a
    // block and yellow on one cell inside it, setting that cell to blue erases the yellow, finds
    // blue beneath and adds nothing. A larger range may lie over several colours, so it is stored
    // without asking.
    if (!(oneCell && CellColour(kind, row1, col1) == colour))
        ranges.push_back({row1, col1, row2, col2, colour});
    if (row2 >= 1)
        emit dataChanged(index(std::max(row1, 1) - 1, col1), index(row2 - 1, col2),
                         {kind == Back ? Qt::BackgroundRole : Qt::ForegroundRole});
}

void CDBGridModel::MarksChanged(int row1, int row2)
{
    row1 = std::max(row1, 1);
    row2 = std::min(row2, Rows() - 1);
    if (row1 <= row2 && m_leading > 0)
        emit dataChanged(index(row1 - 1, 0), index(row2 - 1, 0), {Qt::CheckStateRole});
}

void CDBGridModel::SetCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    const int old = m_currentRow;
    // Set before the signals, because data() compares against m_currentRow when the view asks
    // again.
    m_currentRow = row;
    if (m_leading < 2)
        return;
    for (const int r : {old, row}) {
        // Skips -1, which stands for no current row, and an old row that a reload has since taken
        // away.
        if (r >= 1 && r < Rows())
            emit dataChanged(index(r - 1, 1), index(r - 1, 1), {Qt::DecorationRole});
    }
}

void CDBGridModel::SetRowIndicator(const QImage& image)
{
    m_indicator = image;
    if (m_leading >= 2 && m_currentRow >= 1 && m_currentRow < Rows())
        emit dataChanged(index(m_currentRow - 1, 1), index(m_currentRow - 1, 1), {Qt::DecorationRole});
}

int CDBGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Rows() - 1;
}

int CDBGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Cols();
}

QVariant CDBGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole: return DisplayText(row, col);
    case Qt::CheckStateRole:
        if (m_ctl && col == 0 && m_leading > 0)
            return m_marks && m_marks->IsMarked(RowBookmark(row)) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (m_ctl && col == 1 && m_leading >= 2 && row == m_currentRow && !m_indicator.isNull())
            return m_indicator;
        return {};
    case Qt::TextAlignmentRole:
        if (m_ctl && col == 1 && m_leading >= 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const COLORREF colour = CellColour(role == Qt::BackgroundRole ? Back : Fore, row, col);
        if (colour == kDefaultColour)
            return {};
        return QBrush(LxColor::ToQColor(colour));
    }
    default:
        return {};
    }
}

QVariant CDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return CellText(0, section);
}

Qt::ItemFlags CDBGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Column 0 gets no ItemIsUserCheckable, so Qt's standard delegate shows its box without
    // toggling it.
    if (m_editable && m_ctl && index.column() >= m_leading)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CDBGridModel::RowChanged(int row)
{
    if (row < 1 || row >= Rows())
        return;
    m_cache.erase(row);
    // The row must leave the order list as well. A leftover entry would stand beside the one added
    // on the next read, and evicting it would drop the fresh row from the cache too early.
    std::erase(m_cacheOrder, row);
    emit dataChanged(index(row - 1, 0), index(row - 1, Cols() - 1));
}
