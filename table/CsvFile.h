// Reads the "Csv" clipboard format (8-bit text in the ANSI code page) into one flat list of
// fields, record after record, with the field count of the first record that had any as the
// width of a pasted block. The reader is tolerant: a quoted field may run over line breaks,
// and no record is rejected for its length or its quoting.
#pragma once

#include "platform/framework/StdioFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <cstdint>

class QMimeData;

class CCsvFile : public CStdioFile {
public:
    CCsvFile();
    ~CCsvFile() override;

    // Reads the data object's "Csv" data. False when it offers none or its data cannot be
    // obtained; the fields and counts then say nothing about it.
    bool ReadClipboard(const QMimeData* dataObject);
    // The same rules over the data object's "text/csv" data (the data grid copies its cells
    // that way), with the fields in UTF-8. False when it offers none.
    bool ReadTextCsv(const QMimeData* dataObject);
    // The next record's text into record: one physical line with its line feed, joined with
    // the following ones while a quoted field is open. cursor is the rest of the text (which
    // ends at its first NUL) and moves past the lines taken. False when nothing was left.
    bool ReadRecord(QByteArray& record, QByteArrayView& cursor);
    // Appends the record's fields to the field list and counts the record. Answers 1.
    int ParseRecord(const QByteArray& record);

    // What a paste takes at most: the data's bytes, and the characters of one field (a cell's
    // text). Larger data is read as none, and a longer field refuses the paste. The byte bound
    // keeps the worst paste (every character a line of its own in narrow cells) to about a
    // second: each cell's text is laid out again at every step of its shrinking.
    static constexpr qsizetype kMaxPasteBytes = 64 << 10;
    static constexpr qsizetype kMaxFieldChars = 1000;
    bool IsOverPasteBounds() const { return m_bTooLarge || m_nLongestField > kMaxFieldChars; }

    const QStringList& GetFields() const { return m_arrFields; }
    int32_t GetColumnCount() const { return m_nColumns; }
    int32_t GetRecordCount() const { return m_nRecords; }
    // The field that the cell at a pasted block's 1-based column and row takes, by the
    // width of the first record (records of another length shift the ones after them);
    // nullptr when the list holds no field there.
    const QString* GetCellField(int column, int row) const;

private:
    void AddField(QByteArrayView text);
    void ReadAll(QByteArrayView text);

    bool m_bUtf8 = false;  // fields in UTF-8 rather than the ANSI code page
    bool m_bTooLarge = false;  // the data passed kMaxPasteBytes and was not read
    qsizetype m_nLongestField = 0;

    QStringList m_arrFields;
    int32_t m_nColumns = 0;  // fields of the first record that had any
    int32_t m_nRecords = 0;  // empty records included
};
