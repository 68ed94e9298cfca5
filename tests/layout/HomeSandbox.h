// Gives one test a home of its own: the settings folders of SettingsSandbox, and HOME and
// XDG_DATA_HOME inside the same temporary folder, so that documents, pictures and
// application data are made there. Everything is put back when it goes.
#pragma once

#include "common/SettingsSandbox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

class HomeSandbox : public SettingsSandbox {
public:
    HomeSandbox()
        : m_oldHome(qgetenv("HOME")), m_oldData(qgetenv("XDG_DATA_HOME")), m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        QDir().mkpath(Home());
        qputenv("HOME", QFile::encodeName(Home()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(DataHome()));
    }
    ~HomeSandbox()
    {
        qputenv("HOME", m_oldHome);
        if (m_hadData)
            qputenv("XDG_DATA_HOME", m_oldData);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    HomeSandbox(const HomeSandbox&) = delete;
    HomeSandbox& operator=(const HomeSandbox&) = delete;

    QString Home() const { return Root() + QStringLiteral("/user"); }
    QString DataHome() const { return Home() + QStringLiteral("/.local/share"); }

private:
    QByteArray m_oldHome;
    QByteArray m_oldData;
    bool m_hadData;
};
