// A contact file on disk (an SQLite ".idx" written through SQLite directly), a connection
// to it, the messages shown, and an owner that records the hooks its recordset calls.
#pragma once

#include "common/MessageRecorder.h"
#include "database/DBCtl.h"
#include "database/DBCtlOwner.h"
#include "platform/db/LxVariant.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>
#include <QTemporaryDir>

class RecordingOwner : public CDBCtlOwner {
public:
    QString GetCurrentTable() const override { return table; }
    void RecordUndo(const QString& field) override { calls << QStringLiteral("RecordUndo ") + field; }
    void PostUpdate(int count) override { calls << QStringLiteral("PostUpdate %1").arg(count); }
    void CommitFormEdits() override { calls << QStringLiteral("CommitFormEdits"); }
    void RefreshViews() override { calls << QStringLiteral("RefreshViews"); }

    QString table;
    QStringList calls;
};

class CtlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("book.idx"));
        Sql("CREATE TABLE People (\"INDEX\" INTEGER PRIMARY KEY, Name VARWCHAR(50), City VARWCHAR(50), "
            "Age INTEGER, Active BIT, Photo LONGBINARY);"
            "INSERT INTO People VALUES (1, 'Smith', 'Leeds', 40, -1, NULL);"
            "INSERT INTO People VALUES (2, 'O''Brien', 'Cork', 31, 0, NULL);"
            "INSERT INTO People VALUES (3, 'Adams', 'Leeds', NULL, 0, NULL);"
            "INSERT INTO People VALUES (4, 'O''Brady', 'Derry', 52, -1, NULL);"
            "INSERT INTO People VALUES (5, 'Baker', NULL, 28, 0, NULL);"
            "CREATE TABLE Empty (Name VARWCHAR(50));");
    }

    // Runs statements on the file through a connection of its own.
    void Sql(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // The file's rows as another program reads them: "INDEX|Name|City|Age|Active|Photo".
    QStringList FileRows(const char* table = "People")
    {
        return FileQuery(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(QLatin1String(table)));
    }

    QStringList FileQuery(const QString& sql)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        QStringList rows;
        sqlite3_exec(
            db, sql.toUtf8().constData(),
            [](void* out, int n, char** values, char**) {
                QStringList fields;
                for (int i = 0; i < n; ++i)
                    fields << (values[i] ? QString::fromUtf8(values[i]) : QStringLiteral("NULL"));
                static_cast<QStringList*>(out)->append(fields.join(QLatin1Char('|')));
                return 0;
            },
            &rows, nullptr);
        sqlite3_close(db);
        return rows;
    }

    // A Book table of twenty people: "Person 01" to "Person 20", each with a city, an age from
    // 21 and a phone number.
    void WriteBook()
    {
        QString sql = QStringLiteral("CREATE TABLE Book (Name VARWCHAR(50), City VARWCHAR(50), Age INTEGER, Phone VARWCHAR(20));");
        const char* cities[] = {"Leeds", "Cork", "Derry", "York", "Bath"};
        for (int i = 1; i <= 20; ++i)
            sql += QStringLiteral("INSERT INTO Book VALUES ('Person %1', '%2', %3, '0%4');")
                       .arg(i, 2, 10, QLatin1Char('0'))
                       .arg(QLatin1String(cities[i % 5]))
                       .arg(20 + i)
                       .arg(1000 + i);
        Sql(sql.toUtf8().constData());
    }

    bool OpenFile(CDBCtl& ctl, BOOL readOnly = FALSE)
    {
        return ctl.Open(m_path, QStringLiteral("book.idx"), QStringLiteral("idx"), TRUE, readOnly);
    }

    // Opens People (or another table) with one ascending key.
    bool OpenPeople(CDBCtl& ctl, const QString& filter = QString(), const QString& sort = QString(),
                    const QString& table = QStringLiteral("People"))
    {
        return OpenFile(ctl) && ctl.OpenTable(table, sort, sort.isEmpty() ? 0 : -1, {}, 0, {}, 0, 0, filter);
    }

    // The Name of every row from the current one to the end, leaving the cursor at EOF.
    static QStringList Names(CDBCtl& ctl)
    {
        QStringList names;
        while (!ctl.IsEOF()) {
            LxVariant v;
            ctl.GetFieldValueByName(QStringLiteral("Name"), 0, v, FALSE);
            names << v.StringValue();
            ctl.MoveNext();
        }
        return names;
    }

    QString Name(CDBCtl& ctl, int offset = 0, BOOL printCopy = FALSE)
    {
        LxVariant v;
        return ctl.GetFieldValueByName(QStringLiteral("Name"), offset, v, printCopy) ? v.StringValue()
                                                                                    : QStringLiteral("<none>");
    }

    QTemporaryDir m_dir;
    QString m_path;
    RecordingOwner m_owner;
    MessageRecorder m_messages;
};
