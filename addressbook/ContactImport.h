// Adds the contacts of a CSV file or of the contact reader to the address book that a
// connection has open. The address-book document owns the connection and the import field
// map and calls this for its CSV and Outlook imports.
//
// An import is all or nothing: every record is read and checked against the bounds first,
// then all rows go in inside one transaction. A malformed record, an exceeded bound or a row
// the database refuses leaves the book as it was, with one message. Each added row carries
// its stamps (Print Count 0, Last Date now, Temporary 1). After the commit one data-changed
// message (0xC12, wParam 1) goes to the notify window, and the recordset is queried again and
// stands on its first row.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/LxWindowMessages.h"

#include <QByteArrayView>
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

class CDBCtl;
class CDBOutlookReader;
class LxVariant;

class CContactImport {
public:
    // Contact column name -> source field name ("" when not mapped).
    using FieldMap = QHash<QString, QString>;

    static constexpr qint64 kMaxCsvBytes = qint64(256) << 20;
    static constexpr qsizetype kMaxRecordChars = qsizetype(1) << 20;
    static constexpr qsizetype kMaxFields = 256;
    static constexpr qsizetype kMaxValueChars = qsizetype(64) << 10;
    static constexpr size_t kMaxContacts = 1000000;

    // The connection's main recordset is open on the book.
    explicit CContactImport(CDBCtl& ctl) : m_ctl(ctl) {}

    // Where the data-changed message goes after an import, and its lParam (the document).
    void SetNotifyWindow(HWND window, LPARAM document)
    {
        m_notifyWindow = window;
        m_document = document;
    }

    // The number of records read from the file (the header included), 0 when nothing was
    // added. The first record is the header map whether or not it holds names; with
    // firstLineHasNames it is not imported.
    int ImportCsv(const FieldMap& map, const QString& path, QChar delimiter, BOOL firstLineHasNames);
    // Reads the reader's file for the mapped properties and adds a row for each contact that
    // gives one of them a value; the number of contacts added.
    int ImportOutlook(const FieldMap& map, CDBOutlookReader& reader);

    // The CSV file's records as the import splits them: decoded, split at the delimiter (one
    // of 0x80 or above splits nothing), a TAB in a value a space unless TAB is the delimiter.
    // False when a quoted field is open at the end; *openQuoteLine then names its line. With
    // sharesText the values may refer to the text, which must then outlive the records. With
    // rowLines, the line (from 1) on which each record begins.
    static bool SplitCsv(QStringView text, QChar delimiter, std::vector<QStringList>& records, int* openQuoteLine,
                         bool sharesText = false, std::vector<int>* rowLines = nullptr);

    // The contact reader's property number of each Outlook field name.
    static QHash<QString, int> OutlookFieldProperties();

private:
    // Fills the values of the columns for the next row, or of a text its UTF-8 (kept until
    // the next row); utf8 comes null each time.
    using RowSource = std::function<void(std::vector<LxVariant>& values, std::vector<QByteArrayView>& utf8)>;
    // Adds `rows` rows in one transaction; the columns are field indices of the recordset.
    bool InsertRows(const std::vector<int>& columns, size_t rows, const RowSource& next);
    void Finish();

    CDBCtl& m_ctl;
    HWND m_notifyWindow = nullptr;
    LPARAM m_document = 0;
};
