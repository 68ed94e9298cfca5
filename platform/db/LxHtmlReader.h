// The tables of an HTML page as rows of cell texts: each table is named by its caption, else
// "Table1", "Table2", ... in page order. Rows of a table inside a cell belong to the inner
// table only. Cell text has its white space collapsed; an empty cell is null.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

class LxHtmlReader {
public:
    struct Table {
        QString name;
        std::vector<QStringList> rows;
    };

    // False when the bytes hold no HTML document, or more cells than a source may give.
    bool Parse(QByteArrayView bytes);
    const std::vector<Table>& Tables() const { return m_tables; }

private:
    std::vector<Table> m_tables;
};
