// The connection to one data source. A contact database (an SQLite file) opens as it is;
// every other source is read into a snapshot in memory and opens read-only. The connection
// string and mode are built as the outside drivers took them, so that callers and saved
// settings that look at them see the same texts.
#pragma once

#include "platform/LxTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CDBCtlOwner;
class LxCatalog;
class LxDbConnection;
class LxDbError;
class LxRecordset;

class CDBCtl {
public:
    explicit CDBCtl(CDBCtlOwner* owner);
    virtual ~CDBCtl();
    CDBCtl(const CDBCtl&) = delete;
    CDBCtl& operator=(const CDBCtl&) = delete;

    // The database password dialog: answers IDOK with the typed password, anything else
    // cancels. Without one every prompt is cancelled. Returns the previous prompt.
    using PasswordPrompt = std::function<int(QString& password)>;
    static PasswordPrompt SetPasswordPrompt(PasswordPrompt prompt);

    BOOL CreateObjects();
    BOOL Open(const QString& path, const QString& fileName, const QString& extension, BOOL header, BOOL readOnly);
    BOOL Close();
    BOOL CloseRecordset();
    void FlushBatch();
    void ReportComError(const LxDbError& error);

    // The string and mode of the last open attempt.
    const QString& ConnectionString() const { return m_connectionString; }
    int ConnectionMode() const { return m_mode; }
    BOOL IsConnected() const { return m_connected; }
    BOOL IsRecordsetOpen() const { return m_recordsetOpen; }
    const QString& Extension() const { return m_extension; }
    BOOL IsReadOnly() const { return m_readOnly; }
    int MaxScanRows() const { return m_maxScanRows; }
    void SetMaxScanRows(int rows) { m_maxScanRows = rows; }
    int Imex() const { return m_imex; }
    void SetImex(int imex) { m_imex = imex; }
    const QStringList& BooleanWords() const { return m_booleanWords; }
    LxDbConnection* Connection() const { return m_connection.get(); }
    LxCatalog* Catalog() const { return m_catalog.get(); }

private:
    // Builds the connection string and mode; false for an extension no driver takes, or a
    // source that cannot be opened.
    bool BuildConnectionString(const QString& path, const QString& fileName, const QString& extension, BOOL header,
                               BOOL readOnly);
    // Opens the source into the connection: false when no reader takes it or it is not a
    // readable file of its kind; throws LxDbError for an error the user is told about.
    bool OpenSource(const QString& path, const QString& fileName, const QString& extension, BOOL header,
                    const QString& password = QString());
    // Reads an Access database into a snapshot; throws the authentication error when the
    // file's password is not the one given.
    bool OpenJet(const QString& path, BOOL header, const QString& password);
    // Asks for the password until it opens the database or the user cancels.
    BOOL PasswordLoop(const QString& path, const QString& fileName, const QString& extension, BOOL header);

    CDBCtlOwner* m_owner;
    std::unique_ptr<LxCatalog> m_catalog;
    std::unique_ptr<LxRecordset> m_recordset;
    std::unique_ptr<LxRecordset> m_scanCopy;
    std::unique_ptr<LxRecordset> m_printCopy;
    std::unique_ptr<LxDbConnection> m_connection;
    DWORD m_adviseCookie = 0;
    int16_t m_scanMode = 0;
    int32_t m_imex = 1;
    int32_t m_maxScanRows = 0;
    BOOL m_readOnly = TRUE;
    QStringList m_booleanWords;
    BOOL m_printCopyOpen = FALSE;
    QString m_extension;
    BOOL m_connected = FALSE;
    BOOL m_recordsetOpen = FALSE;
    QString m_connectionString;
    int m_mode = 0;
};
