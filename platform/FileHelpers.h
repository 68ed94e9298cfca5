// Whole-file input and output, temporary files, and files and folders only their owner may
// open. Failures are results, never exceptions.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The whole file; null when it cannot be opened, is empty or a read fails.
QByteArray ReadWholeFile(const QString& path);
// The file's length, 0 when it cannot be opened.
qint64 GetFileLength(const QString& path);
// Creates (or empties) the file and writes the bytes; false when that fails.
bool WriteFileData(const QString& path, QByteArrayView bytes);
// Deletes the file; false when that fails.
bool RemoveFile(const QString& path);
// The user's temporary folder with a trailing "/"; empty when it does not exist.
QString GetTempFolderPath();
// Writes the bytes to `name` in the temporary folder; the path written, or empty on failure.
QString WriteTempFile(const QString& name, QByteArrayView bytes);

// Creates the file empty with the owner alone allowed to read and write it (0600, whatever
// the umask); false when it exists already or cannot be made.
bool CreatePrivateFile(const QString& path);
// Creates the folder and every missing folder above it with the owner alone allowed in
// (0700, whatever the umask); true when the folder is there.
bool CreatePrivateFolder(const QString& path);
// Takes every permission of the group and of others off an existing file or folder; true
// when it had none or they are gone.
bool MakePrivate(const QString& path);
