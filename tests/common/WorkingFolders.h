// The working folders that opening and saving layout packages leave in the temporary folder:
// a test sees that none stays behind.
#pragma once

#include <QDir>
#include <QStringList>

inline QStringList WorkingFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("LE*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}
