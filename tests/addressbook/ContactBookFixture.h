// A contact database in a temporary SQLite file with the 28 contact columns of the resource
// strings plus INDEX and Temporary, made through CDBCtl, and a connection open on its
// "Personal" book as the address-book document opens it. The messages shown are recorded.
#pragma once

#include "common/MessageRecorder.h"
#include "database/DBCtl.h"
#include "database/DBCtlOwner.h"
#include "platform/LxResources.h"
#include "platform/db/LxColumnType.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class BookOwner : public CDBCtlOwner {
public:
    QString GetCurrentTable() const override { return QStringLiteral("Personal"); }
};

class ContactBookFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("contacts.idx"));
        m_columns = LxResources::LoadStringList(20225, QLatin1Char(','));
        ASSERT_EQ(m_columns.size(), 28);
        std::vector<int32_t> types;
        for (const QString& t : LxResources::LoadStringList(20230, QLatin1Char(',')))
            types.push_back(t.toInt());
        {
            CDBCtl maker(&m_owner);
            ASSERT_TRUE(maker.CreateDatabase(m_path, QStringLiteral("Personal"), m_columns, types));
            ASSERT_TRUE(maker.CreateTable(QStringLiteral("Business"), m_columns, types, TRUE));
        }
        Reopen();
    }

    void Reopen()
    {
        m_ctl = std::make_unique<CDBCtl>(&m_owner);
        ASSERT_TRUE(m_ctl->Open(m_path, QStringLiteral("contacts.idx"), QStringLiteral("idx"), TRUE, FALSE));
        ASSERT_TRUE(m_ctl->OpenContactQuery(QStringLiteral("Personal"), m_columns, {}, 0, {}, 0, {}, 0, {}));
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

    // The rows of a query as another program reads them, fields joined by "|", NULL as NULL.
    QStringList Query(const QString& sql)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        QStringList rows;
        char* error = nullptr;
        sqlite3_exec(
            db, sql.toUtf8().constData(),
            [](void* out, int n, char** values, char**) {
                QStringList fields;
                for (int i = 0; i < n; ++i)
                    fields << (values[i] ? QString::fromUtf8(values[i]) : QStringLiteral("NULL"));
                static_cast<QStringList*>(out)->append(fields.join(QLatin1Char('|')));
                return 0;
            },
            &rows, &error);
        EXPECT_EQ(error, nullptr) << error;
        sqlite3_free(error);
        sqlite3_close(db);
        return rows;
    }

    // Every row of the book, every column, in INDEX order.
    QStringList Dump(const char* book = "Personal")
    {
        return Query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"INDEX\"").arg(QLatin1String(book)));
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_columns;
    BookOwner m_owner;
    std::unique_ptr<CDBCtl> m_ctl;
    MessageRecorder m_messages;
};
