// A contact database in a temporary SQLite file with the 28 contact columns of the resource
// strings plus INDEX and Temporary, made through CDBCtl, and a connection open on its
// "Personal" book as the address-book document opens it. The messages shown are recorded;
// Sql and FileQuery reach the file through a connection of their own.
#pragma once

#include "../database/CtlFixture.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxColumnType.h"
#include "resources/CnStringIds.h"

#include <QFile>

#include <memory>

class ContactBookFixture : public CtlFixture {
protected:
    // In place of the fixture's own table file: a contact database.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("contacts.idx"));
        m_owner.table = QStringLiteral("Personal");
        m_columns = LxResourceStrings::LoadStringList(CnStr::ContactColumns, QLatin1Char(','));
        ASSERT_EQ(m_columns.size(), 28);
        std::vector<int32_t> types;
        for (const QString& t : LxResourceStrings::LoadStringList(CnStr::ColumnTypes, QLatin1Char(',')))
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

    // Every row of the book, every column, in INDEX order.
    QStringList Dump() { return FileQuery(QStringLiteral("SELECT * FROM Personal ORDER BY \"INDEX\"")); }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    QStringList m_columns;
    std::unique_ptr<CDBCtl> m_ctl;
};
