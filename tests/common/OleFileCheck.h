// Runs the independent compound-file reader (tests/tools/olefile_check.py with the system's
// python3 and its olefile module) on a file and answers its JSON report. Header-only, so that
// each test program compiles it with its own source path.
#pragma once

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

class OleFileCheck {
public:
    // Empty, or why the reader cannot run (python3 or olefile missing).
    static QString MissingReason()
    {
        if (!QFileInfo(Python()).isExecutable())
            return QStringLiteral("/usr/bin/python3 is missing");
        QProcess p;
        p.start(Python(), {QStringLiteral("-c"), QStringLiteral("import olefile")});
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("the python3 olefile module is missing");
        return QString();
    }

    // The report; an empty object when the reader failed (its error goes to *error).
    static QJsonObject Run(const QString& path, QString* error)
    {
        QProcess p;
        p.start(Python(), {QStringLiteral(CARDENO_SOURCE_DIR "/tests/tools/olefile_check.py"), path});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = QString::fromUtf8(p.readAllStandardError());
            return QJsonObject();
        }
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parse);
        if (parse.error != QJsonParseError::NoError) {
            *error = parse.errorString();
            return QJsonObject();
        }
        return doc.object();
    }

private:
    static QString Python() { return QStringLiteral("/usr/bin/python3"); }
};
