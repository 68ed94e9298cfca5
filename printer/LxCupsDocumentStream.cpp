#include "printer/LxCupsDocumentStream.h"

#include <cups/cups.h>

namespace {

// The writer's many small writes go out together: each call makes a chunk of the request.
constexpr qint64 kCupsPieceBytes = 64 * 1024;

}  // namespace

LxCupsDocumentStream::LxCupsDocumentStream(http_t* http, std::function<bool()> start)
    : m_http(http), m_start(std::move(start))
{
    m_piece.reserve(kCupsPieceBytes);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

LxCupsDocumentStream::~LxCupsDocumentStream() = default;

bool LxCupsDocumentStream::Send(const char* data, qint64 length)
{
    if (m_failed)
        return false;
    if (!m_started) {
        m_started = true;
        m_failed = !m_start || !m_start();
        if (m_failed)
            return false;
    }
    m_failed = !m_http || cupsWriteRequestData(m_http, data, size_t(length)) != HTTP_STATUS_CONTINUE;
    return !m_failed;
}

bool LxCupsDocumentStream::Flush()
{
    if (m_piece.isEmpty())
        return !m_failed;
    const bool sent = Send(m_piece.constData(), m_piece.size());
    // The piece's room is kept for the next one.
    m_piece.resize(0);
    return sent;
}

void LxCupsDocumentStream::Discard()
{
    m_piece.resize(0);
    m_failed = true;
}

qint64 LxCupsDocumentStream::writeData(const char* data, qint64 length)
{
    if (m_failed)
        return -1;
    if (m_piece.size() + length > kCupsPieceBytes && !Flush())
        return -1;
    // A write as large as a piece goes as it is.
    if (length >= kCupsPieceBytes) {
        if (!Send(data, length))
            return -1;
    } else {
        m_piece.append(data, length);
    }
    m_written += length;
    return length;
}
