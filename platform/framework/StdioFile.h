// A text file read line by line over a file of its own. Lines are the file's bytes as they
// stand: nothing is decoded and carriage returns are kept, so that readers of 8-bit text in a
// code page of their choice see exactly what was written.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

class QFile;

class CStdioFile {
public:
    CStdioFile();
    // Closes the file when it is still open.
    virtual ~CStdioFile();
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // Opens the file at path, closing one opened before. False when it cannot be opened.
    bool Open(const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly);
    void Close();
    bool IsOpen() const;

    // The next physical line, its line feed included (the rest of the file when it has none).
    // False at the end of the file, on a read error and when no file is open; line is then empty.
    bool ReadString(QByteArray& line);

private:
    std::unique_ptr<QFile> m_pFile;
};
