// Writes the rows of a data source as a CSV file: every field in double quotes (quotes
// inside doubled), "," between fields, CR LF between lines and none after the last row.
// The file is written whole into a temporary file beside the target and renamed over it
// once complete, so a failed export leaves an earlier file as it was and no partial file.
// Text goes out in the ANSI code page unless a value holds a character the code page lacks;
// then the whole file is UTF-8 with a byte-order mark. The Unicode choice of the merge data
// writes UTF-16LE with a byte-order mark.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

class CDBDoc;
class CDBMerge;
class CDBMergeList;
class LxVariant;
class QIODevice;

class CDBCsvExport {
public:
    CDBCsvExport(CDBMerge* link, CDBDoc* document) : m_link(link), m_document(document) {}
    virtual ~CDBCsvExport() = default;

    // The link's data through the print copy: the list's fields (joined ones only with
    // includeJoined) as merge texts, or without a list every column and the joined
    // templates of the link's table.
    BOOL ExportMergeData(const QString& path, const CDBMergeList* list, BOOL includeJoined, BOOL unicode);
    // The raw columns (all, or the listed indexes) of the open table, the rows at the listed
    // 1-based positions or all, in recordset order. Two columns of one name are refused
    // before a file is made. Always the ANSI code page (or UTF-8, as above).
    BOOL ExportTable(const QString& path, const std::vector<int32_t>* columns, const std::vector<int32_t>* rows,
                     BOOL unicode);

    // A field as the file holds it.
    static QString Quoted(const QString& text);

protected:
    // Writes the bytes into the temporary file; the tests replace it to make writes fail.
    virtual bool WriteBytes(QIODevice& file, const QByteArray& bytes);

private:
    // The text of a value in raw form; arrays and references give an empty field.
    QString ValueText(const LxVariant& value) const;
    // Encodes the lines and puts them in place; false when any step fails. utf8, when given,
    // is the text's UTF-8.
    bool WriteFile(const QString& path, const QString& text, bool unicode, QByteArrayView utf8 = {});
    // Puts the encoded bytes in place.
    bool SaveFile(const QString& path, const QByteArray& bytes);

    CDBMerge* m_link;
    CDBDoc* m_document;
};
