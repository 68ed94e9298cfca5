#include "platform/framework/StdioFile.h"

#include <QFile>

CStdioFile::CStdioFile() = default;

CStdioFile::~CStdioFile()
{
    Close();
}

bool CStdioFile::Open(const QString& path, QIODevice::OpenMode mode)
{
    Close();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(mode))
        return false;
    m_pFile = std::move(file);
    return true;
}

void CStdioFile::Close()
{
    if (m_pFile)
        m_pFile->close();
    m_pFile.reset();
}

bool CStdioFile::IsOpen() const
{
    return m_pFile && m_pFile->isOpen();
}

bool CStdioFile::ReadString(QByteArray& line)
{
    line.clear();
    if (!IsOpen() || m_pFile->atEnd())
        return false;
    // readLine stops after the line feed or at the end; an empty answer here is an error.
    line = m_pFile->readLine();
    return !line.isEmpty();
}
