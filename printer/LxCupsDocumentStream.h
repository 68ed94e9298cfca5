// The document of a job as it is written: the bytes go to the destination's Send-Document
// request in pieces of a fixed size, so that no more than one piece of the job is held at a
// time. The request opens when the first piece goes: a job dropped before then has sent the
// destination nothing. Write-only and sequential; a failed send fails every later write.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <functional>

typedef struct _http_s http_t;

class LxCupsDocumentStream : public QIODevice {
public:
    // `start` opens the request on `http` (true when cupsStartDestDocument answered
    // HTTP_STATUS_CONTINUE).
    LxCupsDocumentStream(http_t* http, std::function<bool()> start);
    ~LxCupsDocumentStream() override;

    bool isSequential() const override { return true; }
    // Sends what is held; false when the destination did not take it.
    bool Flush();
    bool Failed() const { return m_failed; }
    // Drops what is held; every later write fails.
    void Discard();
    // The bytes written so far.
    qint64 Written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    bool Send(const char* data, qint64 length);

    http_t* m_http;
    std::function<bool()> m_start;
    bool m_started = false;
    QByteArray m_piece;
    qint64 m_written = 0;
    bool m_failed = false;
};
