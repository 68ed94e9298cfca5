// What the body files of CDBCtl share and nothing else needs: the cleaning of names in query
// texts, literals and containment of the filter dialect, the read transaction of a scan, and the
// handler of the recordset layer's errors.
#pragma once

#include "database/DBCtl.h"

#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxTextFold.h"

#include <QString>

namespace DBCtlShared {

// Names in the query text are cut to this many characters.
inline constexpr qsizetype kMaxNameLength = 64;

inline QString Without(QString text, const QString& characters)
{
    for (QChar c : characters)
        text.remove(c);
    return text.left(kMaxNameLength);
}

// The locale's default number of decimals. No locale service here has the figure on its
// own; two is what nearly every locale sets.
inline constexpr int kLocaleDecimals = 2;

// Holds one read transaction over a scan, so that SQLite takes its file lock once rather
// than once per value read.
class ReadBatch {
public:
    explicit ReadBatch(LxDbConnection* connection)
    {
        try {
            if (connection) {
                connection->BeginTrans();
                m_connection = connection;
            }
        } catch (const LxDbError&) {
        }
    }
    ~ReadBatch()
    {
        if (!m_connection)
            return;
        try {
            m_connection->CommitTrans();
        } catch (const LxDbError&) {
            m_connection->RollbackTrans();
        }
    }
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

private:
    LxDbConnection* m_connection = nullptr;
};

// A text literal of the filter dialect, its quotes doubled so that the pattern stays a value.
inline QString Quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return t;
}

inline bool Contains(const QString& text, const QString& pattern, uint32_t flags)
{
    return LxTextFold::Fold(text, flags).contains(LxTextFold::Fold(pattern, flags));
}

inline bool ExtensionIs(const QString& extension, const char* name)
{
    return extension.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace DBCtlShared

template <class Result, class Operation>
Result CDBCtl::Guarded(OnError onError, Result failed, const Operation& operation)
{
    const auto nothing = [] {};
    return Guarded(onError, failed, nothing, operation);
}

template <class Result, class Undo, class Operation>
Result CDBCtl::Guarded(OnError onError, Result failed, const Undo& undo, const Operation& operation)
{
    try {
        return operation();
    } catch (const LxDbError& e) {
        if (onError == OnError::ReportFirst)
            ReportComError(e);
        undo();
        if (onError == OnError::Report)
            ReportComError(e);
        return failed;
    }
}
