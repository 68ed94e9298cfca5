// Converts the database block of an oldest-format layout into a CSV file beside it: the
// used columns (of 20) as the header, one line per record, and the display lines as joined
// templates over the columns. Every offset and length is checked against the file before
// it is read; the CSV goes through a temporary file renamed into place, so a failed
// conversion leaves none.
#pragma once

#include "database/LdbRecordInfo.h"
#include "platform/LxTypes.h"
#include "platform/Object.h"

#include <QStringList>

#include <array>
#include <vector>

class CDBMerge;
class QFileDevice;

// Reads exactly size bytes at the offset; false for a short read or an offset outside.
bool ReadFileAt(QFileDevice& file, qint64 offset, char* buffer, qint64 size);

class CDBLbdToCsv : public CObject {
    DECLARE_DYNCREATE(CDBLbdToCsv)
public:
    explicit CDBLbdToCsv(CDBMerge* link = nullptr) : m_link(link) {}

    struct Column {
        int16_t used = -1;  // negative: the column is unused
        QByteArray name;    // ANSI
    };
    static constexpr int ColumnCount = 20;

    // Reads the block at the file's position and writes the CSV; 17690 with the old file's
    // path when either fails.
    BOOL Convert(QFileDevice& file, const QString& csvPath);

    const QStringList& Templates() const { return m_templates; }
    const std::array<Column, ColumnCount>& Columns() const { return m_columns; }
    const std::vector<CLdbRecordInfo>& Records() const { return m_records; }
    // The name as the text driver shows it: "!", "." and "`" to "_", brackets to
    // parentheses, control characters to "_", double-byte characters kept, no leading
    // white space.
    static QByteArray SanitizeColumnName(const QByteArray& name);

private:
    bool ReadBlock(QFileDevice& file);
    bool WriteCsv();

    CDBMerge* m_link;
    QString m_csvPath;
    QString m_oldPath;
    QByteArray m_lines;
    int m_lineCount = 0;
    std::vector<CLdbRecordInfo> m_records;
    QStringList m_templates;
    std::array<Column, ColumnCount> m_columns;
};
