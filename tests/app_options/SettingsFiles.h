// Every settings file of the test's sandbox (user and machine) with its bytes, so that a
// test can tell that nothing was written.
#pragma once

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

inline QMap<QString, QByteArray> SettingsFiles()
{
    QMap<QString, QByteArray> files;
    QStringList roots = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    roots << QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            files.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
    }
    return files;
}
