// Whole-file input and output and temporary files. Failures are results, never exceptions.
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
