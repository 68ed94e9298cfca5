// The tables of an HTML page as rows of cell texts: each table is named by its caption, else
// "Table1", "Table2", ... in page order. Rows of a table inside a cell belong to the inner
// table only. Cell text has its white space collapsed; an empty cell is null. The page is
// read as a stream of the parser's events, and its tables, cells and characters are charged
// against their bounds as they come: what is held is the text of the cells kept.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class LxHtmlReader {
public:
    // The cells one after another: each cell's text ends in `text` where `cellEnds` says,
    // and each row after the cell that `rowEnds` says.
    struct Table {
        QString name;
        QString text;
        std::vector<quint32> cellEnds;
        std::vector<quint32> rowEnds;

        size_t RowCount() const { return rowEnds.size(); }
        QStringList Row(size_t r) const;
        // Hands every row in turn, as LxSourceTable::Create reads them.
        void Rows(const std::function<void(QStringList&)>& each) const;
    };

    // The most tables a page may give, and the most bytes it may have.
    static constexpr int kMaxTables = 4096;
    static constexpr qint64 kMaxBytes = qint64(512) << 20;

    // False when the bytes hold no HTML document. Throws LxDbError with a message naming the
    // bound when the page passes one (bytes, tables, cells, characters).
    bool Parse(QByteArrayView bytes);
    // The same for a file, read in pieces; false also when it cannot be read.
    bool Read(const QString& path);
    const std::vector<Table>& Tables() const { return m_tables; }

private:
    std::vector<Table> m_tables;
};
