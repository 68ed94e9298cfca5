// A database file on disk with a small contact table, made through SQLite directly so that
// the layer under test reads what another program would have written.
#pragma once

#include "platform/db/LxDbConnection.h"
#include "platform/db/LxRecordset.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("contacts.db"));
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &m_raw), SQLITE_OK);
        Exec("CREATE TABLE Contacts (\"INDEX\" INTEGER PRIMARY KEY, Name VARWCHAR(50), City VARWCHAR(50), "
             "Born DATETIME, Balance CURRENCY, Score DOUBLE, Active BIT, Photo LONGBINARY, Temporary INTEGER)");
        // Rows 1..5; OLE day 45413 is 1 May 2024.
        Exec("INSERT INTO Contacts VALUES (1, 'Smith', 'London', 45413.0, 5000000, 500.0, -1, NULL, 0)");
        Exec("INSERT INTO Contacts VALUES (2, 'adams', 'Paris', 45414.625, 12345, 1.5, 0, NULL, 0)");
        Exec("INSERT INTO Contacts VALUES (3, 'Baker', 'London', NULL, 0, NULL, 0, NULL, 1)");
        Exec("INSERT INTO Contacts VALUES (4, 'clark', NULL, NULL, NULL, 2.25, -1, NULL, 0)");
        Exec("INSERT INTO Contacts VALUES (5, 'Bell', 'Lyon', NULL, NULL, NULL, 0, NULL, 0)");
    }

    void TearDown() override
    {
        sqlite3_close(m_raw);
    }

    void Exec(const char* sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(m_raw, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }

    void Connect(LxDbConnection& c, int mode = adModeReadWrite)
    {
        c.SetMode(mode);
        c.Open(m_path);
    }

    void OpenRecordset(LxDbConnection& c, LxRecordset& rs, const QString& sql, int lockType = adLockOptimistic)
    {
        Connect(c);
        rs.Open(sql, c, adOpenKeyset, lockType);
    }

    // The Name of every row from the current position to EOF.
    static QStringList Names(LxRecordset& rs)
    {
        QStringList names;
        while (!rs.IsEOF()) {
            names << rs.Field(QStringLiteral("Name")).Value().StringValue();
            rs.MoveNext();
        }
        return names;
    }

    QTemporaryDir m_dir;
    QString m_path;
    sqlite3* m_raw = nullptr;
};
