// The program's command line. Flags keep their meaning; file names are dropped, so a start
// with a file name is a start without one.
#pragma once

#include <QString>
#include <QStringList>

class CLxCommandLineInfo {
public:
    enum Shell { FileNew, FileNothing };

    virtual ~CLxCommandLineInfo() = default;

    // Parses the arguments (without the program name).
    void Parse(const QStringList& arguments);
    // One argument; a flag has its "-" (or "--") taken off.
    virtual void ParseParam(const QString& param, bool flag, bool last);

    Shell m_nShellCommand = FileNew;
    QString m_strFileName;
    QStringList m_flags;
};
