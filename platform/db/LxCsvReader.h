// Splits delimited text into rows: fields in quotation marks may hold the delimiter, line
// breaks and doubled quotation marks (one mark each); CR LF, LF and CR all end a row; blank
// lines are skipped. An empty field without quotation marks is null, "" is empty text.
// The delimiter is a parameter so that every delimited-text reader of the program shares it.
#pragma once
#include "platform/db/LxHugePages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class LxCsvReader {
public:
    // A row keeps at most one field more than this; the rest of a longer row is dropped, so
    // that a hostile line of commas costs no memory (every table refuses such a row).
    static constexpr qsizetype kMaxFields = 4096;

    // With sharesText, a field that stands in the text as it is (no doubled quotation
    // marks, nothing after a closing one) refers to the text instead of copying it: the
    // text must then outlive the rows.
    explicit LxCsvReader(QChar delimiter = QLatin1Char(','), bool sharesText = false);

    // How a file's bytes hold UTF-16 text: its byte order, and the length of its byte order
    // mark (0 without one).
    struct Utf16Form {
        QStringConverter::Encoding encoding;
        qsizetype markBytes;
    };
    // FF FE is UTF-16LE and FE FF UTF-16BE. Without a mark, the file's start (an even number
    // of bytes, at most kUtf16SniffBytes) says it: the text of other encodings has no zero
    // bytes, while UTF-16 has one in every ASCII character (separators, line ends, property
    // names), on the same side of each pair. The other side is zero only in the few characters
    // such as U+3000 and U+4E00, and both sides (a NUL) in no text, while UTF-32 and binary
    // data have such pairs throughout. It is UTF-16 when one side alone is zero in at least an
    // eighth of the pairs and more often than the other side alone, and both sides together at
    // most an eighth as often: Japanese names, with their few ASCII characters, still count.
    // The start, so decoded, must then read as text: no NUL or other control character but
    // TAB and the line and page breaks, no unpaired surrogate or unassigned code point, and a
    // line end, which binary data with scattered zero bytes does not give.
    static std::optional<Utf16Form> Utf16(QByteArrayView bytes);
    static constexpr qsizetype kUtf16SniffBytes = 4096;

    // The text of a file's bytes: UTF-16 as Utf16() finds it (its byte order mark dropped);
    // EF BB BF is UTF-8 (the mark dropped); otherwise UTF-8 when the bytes are valid UTF-8,
    // else the ANSI code page.
    static QString Decode(QByteArrayView bytes);

    // False when a quoted field is still open at the end of the text: it would swallow every
    // later row. OpenQuoteLine() then names the line (from 1) on which that field began.
    bool Parse(QStringView text);
    // The same, each row handed to `row` as it ends instead of kept (it may take the list): a
    // large source is read without holding its rows.
    bool Parse(QStringView text, const std::function<void(QStringList&)>& row);
    const std::vector<QStringList>& Rows() const { return m_rows; }
    // The rows, handed over: the reader holds none afterwards.
    std::vector<QStringList> TakeRows() { return std::move(m_rows); }
    // The line (from 1) on which each row of Rows() begins.
    const std::vector<int>& RowLines() const { return m_rowLines; }
    int OpenQuoteLine() const { return m_openQuoteLine; }

    // The rows of ParseBytes: each field where it stands in the bytes (length -1: null),
    // the fields of row r from rowEnds[r - 1] (0 for the first) to rowEnds[r]; row r begins
    // on line rowLines[r] (from 1).
    struct ByteField {
        uint32_t at;
        int32_t length;
    };
    struct ByteRows {
        LxHugeVector<ByteField> fields;
        LxHugeVector<size_t> rowEnds;
        LxHugeVector<int32_t> rowLines;
    };
    // Splits UTF-8 bytes as Parse splits their text, in place: each field ends up as one run
    // of the bytes (a doubled quotation mark and text after a closing one move down over what
    // the field no longer holds). A delimiter outside ASCII splits nothing.
    bool ParseBytes(QByteArray& bytes, ByteRows& rows);

    // A column name as the text driver shows it: "!", "." and "`" become "_", "[" "(", "]"
    // ")", control characters "_"; leading white space goes.
    static QString SanitizeColumnName(const QString& name);

private:
    // Parse, each row handed over with the line it began on.
    bool ParseLines(QStringView text, const std::function<void(QStringList&, int)>& row);

    QChar m_delimiter;
    bool m_sharesText;
    std::vector<QStringList> m_rows;
    std::vector<int> m_rowLines;
    int m_openQuoteLine = 0;
};
