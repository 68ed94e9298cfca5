// An address book in a sandbox: its own settings, XDG_DATA_HOME and current folder, the
// messages shown recorded (the connection fixture's), resource strings overridable, and a merge link that the test
// opens; the link's document is deleted when the test ends, as the framework would.
#pragma once

#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDocEx.h"
#include "addressbook/DBMergeEx.h"
#include "../database/CtlFixture.h"
#include "common/SettingsSandbox.h"
#include "database/DBCtl.h"
#include "platform/LxProfile.h"
#include "platform/LxResources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <map>
#include <memory>

// The installed resource source with some strings replaced.
class OverriddenStrings : public LxResourceSource {
public:
    OverriddenStrings() : m_base(LxResources::Source()) { LxResources::SetSource(this); }
    ~OverriddenStrings() override { LxResources::SetSource(m_base); }
    OverriddenStrings(const OverriddenStrings&) = delete;
    OverriddenStrings& operator=(const OverriddenStrings&) = delete;

    bool String(UINT id, QString* out) const override
    {
        const auto it = strings.find(id);
        if (it == strings.end())
            return m_base && m_base->String(id, out);
        *out = it->second;
        return true;
    }
    QImage Bitmap(UINT id) const override { return m_base ? m_base->Bitmap(id) : QImage(); }

    std::map<UINT, QString> strings;

private:
    const LxResourceSource* m_base;
};

class AddressBookFixture : public CtlFixture {
protected:
    void SetUp() override
    {
        CtlFixture::SetUp();
        ASSERT_TRUE(m_data.isValid());
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        m_oldFolder = QDir::currentPath();
        QDir::setCurrent(m_data.path());
        LxProfile::Instance().SetRegistryKey(LxResources::LoadString(110));
    }
    void TearDown() override
    {
        CloseLink();
        QDir::setCurrent(m_oldFolder);
        qputenv("XDG_DATA_HOME", m_oldData);
    }

    CDBMergeEx& Link()
    {
        if (!m_link)
            m_link = std::make_unique<CDBMergeEx>();
        return *m_link;
    }
    // Opens the address book as start-up does: on the link's current book.
    BOOL OpenBook()
    {
        return Link().OpenAddressBook(GetContactDatabasePath(), Link().GetBookName());
    }
    CDBDocEx* Doc() { return m_link ? m_link->GetAddressBookDocument() : nullptr; }
    void CloseLink()
    {
        if (m_link && m_link->GetDocument())
            delete m_link->GetDocument();
        m_link.reset();
    }

    // Statements and queries on a file through a connection of their own.
    void Sql(const QString& path, const QString& sql)
    {
        m_path = path;
        CtlFixture::Sql(sql.toUtf8().constData());
    }
    QStringList Query(const QString& path, const QString& sql)
    {
        m_path = path;
        return FileQuery(sql);
    }
    // A file of the test's own folder with these bytes; its path.
    QString Write(const char* name, const QByteArray& bytes)
    {
        const QString path = m_data.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    static QStringList Columns()
    {
        QStringList names;
        GetContactColumnNames(names);
        return names;
    }

    SettingsSandbox m_settings;
    QTemporaryDir m_data;
    QByteArray m_oldData;
    QString m_oldFolder;
    std::unique_ptr<CDBMergeEx> m_link;
};
