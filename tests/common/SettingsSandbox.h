// Gives one test its own settings folders: XDG_CONFIG_HOME and two XDG_CONFIG_DIRS entries
// inside a fresh temporary folder, with the registry and profile singletons started afresh.
// Everything is put back when it goes.
#pragma once

#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class SettingsSandbox {
public:
    SettingsSandbox()
        : m_oldHome(qgetenv("XDG_CONFIG_HOME")), m_oldDirs(qgetenv("XDG_CONFIG_DIRS"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(MachineDir(0) + QLatin1Char(':') + MachineDir(1)));
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
    }
    ~SettingsSandbox()
    {
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
        qputenv("XDG_CONFIG_HOME", m_oldHome);
        qputenv("XDG_CONFIG_DIRS", m_oldDirs);
    }
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    QString Root() const { return m_dir.path(); }
    // $XDG_CONFIG_HOME/Cardeno
    QString UserFolder() const { return m_dir.path() + QStringLiteral("/home/Cardeno"); }
    QString UserFile() const { return UserFolder() + QStringLiteral("/user.reg"); }
    // The i-th entry of XDG_CONFIG_DIRS (0 or 1).
    QString MachineDir(int i) const { return m_dir.path() + QStringLiteral("/etc%1").arg(i); }
    QString MachineFile(int i) const { return MachineDir(i) + QStringLiteral("/Cardeno/machine.reg"); }

    // Writes bytes to a file, creating its folder.
    static bool Put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    static QByteArray Get(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldDirs;
};
