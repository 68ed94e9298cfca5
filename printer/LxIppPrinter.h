// One IPP printer reached at its URI: the connection (owned; every request on it bounded) and
// what its Get-Printer-Attributes answer says about the loaded media, the inks, the document
// formats and the printer's make and model. The answer is outside data: counts and sizes are
// bounded, a malformed value reads as not available, and an answer is read no further than
// kMaxAnswerBytes.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

class LxIppPrinter {
public:
    // A connection made on first use; each query ends after `timeoutMs`, however its answer
    // comes.
    explicit LxIppPrinter(const QString& uri, int timeoutMs = TimeoutMs());
    ~LxIppPrinter();
    LxIppPrinter(const LxIppPrinter&) = delete;
    LxIppPrinter& operator=(const LxIppPrinter&) = delete;

    const QString& Uri() const { return m_uri; }
    // The URI names an IPP printer (ipp or ipps with a host).
    static bool IsIppUri(const QString& uri);

    // Sends Get-Printer-Attributes for the attributes named (none: all) and keeps the answer.
    // False, with the previous answer dropped, when no valid answer came within the timeout
    // and the bound on its size.
    bool Query(const QStringList& attributes = {});
    // Keeps `answer` (owned; null drops the last one) when its status is a success, as Query
    // keeps what the printer sent; false when it is not kept.
    bool KeepAnswer(ipp_t* answer);

    // The loaded media as the last answer reports it; none for a side under half a millimetre,
    // which would read as 0 mm (a length of 0 is continuous tape).
    struct Media {
        int widthMm = 0;
        int lengthMm = 0;   // 0: continuous (no length, or a range of lengths)
        QString type;       // media-type keyword
        QString color;      // media-color keyword
    };
    std::optional<Media> ReadyMedia() const;
    // marker-colors as colour values ("#RRGGBB"; a malformed one is left out).
    std::vector<COLORREF> MarkerColors() const;
    QStringList DocumentFormats() const;
    // The upper bound of copies-supported, 1 when missing.
    int CopiesLimit() const;
    // printer-make-and-model; empty when missing.
    QString MakeAndModel() const;
    // The maker and model that printer-device-id names ("MFG:Maker;MDL:Model;" or the long
    // keys) as "Maker Model"; empty unless it names both.
    QString DeviceIdModel() const;

    // A media or marker colour name ("white", "#0000ff"); nothing for a name it does not know.
    static std::optional<COLORREF> ColorFromName(const QString& name);

    // How long a connection, a wait for a piece of an answer and a request in all may take,
    // milliseconds: a label printer waking from sleep answers in several seconds.
    static constexpr int kTimeoutMs = 10000;
    // The wait of the printers made from now on without one of their own, kTimeoutMs unless
    // set (tests make it short); answers the previous one.
    static int SetTimeoutMs(int ms);
    static int TimeoutMs();
    // The most of an answer that is read: real printers answer tens of kilobytes.
    static constexpr size_t kMaxAnswerBytes = 1 << 20;

private:
    bool Connect();
    void Close();

    QString m_uri;
    int m_timeoutMs;
    QByteArray m_resource;
    http_t* m_http = nullptr;
    ipp_t* m_answer = nullptr;
};
