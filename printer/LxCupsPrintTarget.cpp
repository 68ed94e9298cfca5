#include "printer/LxCupsPrintTarget.h"

#include "printer/LxCupsDestinations.h"
#include "printer/LxCupsDocumentStream.h"
#include "printer/LxCupsScheduler.h"
#include "printer/LxLabelDriver.h"
#include "printer/LxPdfPrintTarget.h"
#include "printer/LxRequestDeadline.h"
#include "printer/ModelInfo.h"

#include "platform/LxDC.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <QTransform>

#include <cups/cups.h>
#include <cups/raster.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Bounds every wait on the destination, and a request to a printer in all (kConnectMs unless
// a test makes it short).
std::atomic<int> g_connectMs{LxCupsPrintTarget::kConnectMs};
// How long a busy printer is asked again for a new job, and how often.
constexpr int kBusyWaitMs = 60000;
constexpr int kBusyPauseMs = 500;
// The most of a destination's reason that is told.
constexpr int kMaxReasonChars = 256;

// The bytes of a socket not yet taken by its peer.
int Queued(int fd)
{
    int queued = 0;
    return fd >= 0 && ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : 0;
}

// A document's request draining to its destination: its socket and what was queued at the
// last look.
struct Drain {
    int fd;
    int queued;
};

// The finish's timeout callback: a wait with no answer goes on while the document drains.
int StillDraining(http_t*, void* context)
{
    auto* drain = static_cast<Drain*>(context);
    const int queued = Queued(drain->fd);
    const bool draining = queued < drain->queued;
    drain->queued = queued;
    return draining ? 1 : 0;
}

}  // namespace

LxCupsPrintTarget::LxCupsPrintTarget(const QString& queue, const QString& uri,
                                     std::shared_ptr<const LxLabelDriver> driver, const LxDevMode& devMode,
                                     SIZE resolution, Options options)
    : m_queue(queue), m_uri(uri), m_driver(std::move(driver)), m_devMode(devMode), m_resolution(resolution),
      m_options(std::move(options))
{
}

LxCupsPrintTarget::~LxCupsPrintTarget()
{
    // A job that was never finished is not printed half.
    if (m_started)
        AbortDoc();
    Release();
}

void LxCupsPrintTarget::Release()
{
    m_pageDC.reset();
    m_printable = QImage();
    m_pdf.reset();
    m_stream.reset();
    if (m_raster)
        cupsRasterClose(m_raster);
    m_raster = nullptr;
    if (m_info)
        cupsFreeDestInfo(m_info);
    m_info = nullptr;
    if (m_http)
        httpClose(m_http);
    m_http = nullptr;
    if (m_dest)
        cupsFreeDests(1, m_dest);
    m_dest = nullptr;
}

LxCupsPrintTarget::Options LxCupsPrintTarget::JobOptions(const LxLabelDriver* driver, const LxDevMode& devMode,
                                                        DWORD pageLength, SIZE resolution)
{
    const QSize media = MediaOf(driver, devMode, pageLength, resolution);
    Options o;
    o.append({QByteArray("media-col"), "{media-size={x-dimension=" + QByteArray::number(media.width()) +
                                           " y-dimension=" + QByteArray::number(media.height()) +
                                           "} media-top-margin=0 media-bottom-margin=0 media-left-margin=0 "
                                           "media-right-margin=0}"});
    o.append({QByteArray("orientation-requested"), QByteArray(devMode.dmOrientation == DMORIENT_LANDSCAPE ? "4" : "3")});
    if (resolution.cx > 0 && resolution.cy > 0)
        o.append({QByteArray("printer-resolution"), resolution.cx == resolution.cy
                                            ? QByteArray::number(resolution.cx) + "dpi"
                                            : QByteArray::number(resolution.cx) + "x" +
                                                  QByteArray::number(resolution.cy) + "dpi"});
    o.append({QByteArray("print-color-mode"), QByteArray(devMode.dmColor == DMCOLOR_COLOR ? "color" : "monochrome")});
    return o;
}

QSize LxCupsPrintTarget::MediaOf(const LxLabelDriver* driver, const LxDevMode& devMode, DWORD pageLength,
                                 SIZE resolution)
{
    // The medium as it runs through the printer: across by along, whatever the orientation.
    QSizeF mm = LxPdfPrintTarget::PageSizeMm(driver, devMode, pageLength, resolution);
    if (devMode.dmOrientation == DMORIENT_LANDSCAPE)
        mm.transpose();
    return QSize(int(std::lround(mm.width() * 100.0)), int(std::lround(mm.height() * 100.0)));
}

bool LxCupsPrintTarget::DieCut() const
{
    if (!m_driver)
        return false;
    for (const LxLabelDriver::Paper& paper : m_driver->Papers()) {
        if (paper.id == m_devMode.dmPaperSize)
            return (paper.flags & LxTape::DieCutKinds) != 0;
    }
    return false;
}

QSize LxCupsPrintTarget::JobMedia() const
{
    return MediaOf(m_driver.get(), m_devMode, DieCut() ? 0 : m_pageLength, m_resolution);
}

bool LxCupsPrintTarget::ResetPage(const LxDevMode& devMode, DWORD pageLength, int)
{
    m_devMode = devMode;
    m_pageLength = pageLength;
    if (m_pdf)
        m_pdf->ResetPage(devMode, pageLength, 0);
    return true;
}

int LxCupsPrintTarget::SetConnectMs(int ms)
{
    return g_connectMs.exchange(ms);
}

int LxCupsPrintTarget::ConnectMs()
{
    return g_connectMs.load();
}

http_t* LxCupsPrintTarget::Connect() const
{
    char resource[1024];
    // A queue's job goes to the scheduler the client library is set up for.
    http_t* http = m_queue.isEmpty() ? cupsConnectDest(m_dest, CUPS_DEST_FLAGS_NONE, ConnectMs(), nullptr, resource,
                                                       sizeof resource, nullptr, nullptr)
                                     : httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                                    ConnectMs(), nullptr);
    if (http)
        httpSetTimeout(http, ConnectMs() / 1000.0, nullptr, nullptr);
    return http;
}

int LxCupsPrintTarget::RequestMs() const
{
    return m_queue.isEmpty() ? ConnectMs() : LxCupsScheduler::kRequestMs;
}

bool LxCupsPrintTarget::StartDoc(const QString& title)
{
    if (m_started)
        return false;
    const QByteArray uri = m_uri.toUtf8();
    // A queue is looked up with a bound on every wait: a silent scheduler fails the print at
    // once instead of holding the window.
    m_dest =
        m_queue.isEmpty() ? cupsGetDestWithURI("label", uri.constData()) : LxCupsDestinations::SchedulerDest(m_queue);
    // A queue's scheduler or a printer that does not answer is named as the reason.
    const auto unreachable = [this](bool silent) {
        if (silent)
            NoteStartFailure(NotAnswering());
        Release();
        return false;
    };
    if (!m_dest)
        return unreachable(!m_queue.isEmpty() && !LxCupsScheduler::Answered());
    // A printer named by its URI is talked to directly, as a queue is through the scheduler.
    if (m_queue.isEmpty() && !cupsGetOption("printer-uri-supported", m_dest->num_options, m_dest->options))
        m_dest->num_options =
            cupsAddOption("printer-uri-supported", uri.constData(), m_dest->num_options, &m_dest->options);
    m_http = Connect();
    bool passed = false;
    m_info = m_http ? LxRequestDeadline::Run(m_http, RequestMs(), passed,
                                             [this] { return cupsCopyDestInfo(m_http, m_dest); })
                    : nullptr;
    // What a request cut short returned is not the destination's answer.
    if (passed && m_info) {
        cupsFreeDestInfo(m_info);
        m_info = nullptr;
    }
    if (!m_info)
        return unreachable(true);
    if (cupsCheckDestSupported(m_http, m_dest, m_info, "document-format", CUPS_FORMAT_PDF))
        m_format = CUPS_FORMAT_PDF;
    else if (cupsCheckDestSupported(m_http, m_dest, m_info, "document-format", "image/pwg-raster"))
        m_format = "image/pwg-raster";
    else {
        Release();
        return false;
    }
    m_server = cupsServer();
    m_port = ippPort();
    m_title = title;
    m_finished.clear();
    m_refused = false;
    m_jobId = 0;
    m_started = true;
    return true;
}

bool LxCupsPrintTarget::CreateJob()
{
    const QSize media = JobMedia();
    Options all = JobOptions(m_driver.get(), m_devMode, DieCut() ? 0 : m_pageLength, m_resolution);
    // A queue hands a media-col on as one of its page sizes: within 5 points of a listed size it
    // takes that size, otherwise it cuts the size to whole points, which a roll's width seldom
    // is, and the printer refuses the job. A custom size in millimetres reaches it exactly.
    if (!m_queue.isEmpty() && !DieCut())
        all.append({QByteArray("PageSize"), "Custom." + QByteArray::number(media.width() / 100.0, 'f', 2) + "x" +
                                                QByteArray::number(media.height() / 100.0, 'f', 2) + "mm"});
    all += m_options;
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : std::as_const(all))
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    const QByteArray name = m_title.toUtf8();
    int id = 0;
    // A printer that takes one job at a time is busy until the last one has printed.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyWaitMs);
    bool passed = false;
    const auto createJob = [&] {
        return LxRequestDeadline::Run(m_http, RequestMs(), passed, [&] {
            return cupsCreateDestJob(m_http, m_dest, m_info, &id, name.constData(), count, options);
        });
    };
    ipp_status_t status = createJob();
    while (!passed && status == IPP_STATUS_ERROR_BUSY && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPauseMs));
        status = createJob();
    }
    cupsFreeOptions(count, options);
    if (passed || status > IPP_STATUS_OK_CONFLICTING || id <= 0) {
        NoteFailure(passed ? NotAnswering() : Refusal(QString::fromUtf8(cupsLastErrorString())));
        m_refused = true;
        return false;
    }
    m_jobId = id;
    m_jobMedia = media;
    m_jobOpen = true;
    m_pages = 0;
    // Pages go out as they end: a PDF document opens with its first piece, a raster one now.
    const auto openDocument = [this, name] {
        bool cut = false;
        const http_status_t status = LxRequestDeadline::Run(m_http, RequestMs(), cut, [&] {
            return cupsStartDestDocument(m_http, m_dest, m_info, m_jobId, name.constData(), m_format.constData(), 0,
                                         nullptr, 1);
        });
        m_documentOpen = status == HTTP_STATUS_CONTINUE && !cut;
        if (!m_documentOpen)
            NoteFailure(NotAnswering());
        return m_documentOpen;
    };
    bool ok = true;
    if (m_format == CUPS_FORMAT_PDF) {
        m_stream = std::make_unique<LxCupsDocumentStream>(m_http, openDocument);
        m_pdf = std::make_unique<LxPdfPrintTarget>(m_stream.get(), m_driver, m_devMode, m_resolution);
        m_pdf->SetPrintableOrigin(PrintableOrigin());
        m_pdf->ResetPage(m_devMode, m_pageLength, 0);
        ok = m_pdf->StartDoc(m_title);
    } else {
        ok = openDocument();
        m_raster = ok ? cupsRasterOpenIO(&LxCupsPrintTarget::RasterWrite, this, CUPS_RASTER_WRITE_PWG) : nullptr;
        ok = m_raster != nullptr;
    }
    if (!ok)
        m_refused = true;
    return ok;
}

bool LxCupsPrintTarget::FinishJob()
{
    bool ok = m_pages > 0;
    if (m_pdf) {
        ok = ok && m_pdf->EndDoc() && m_stream->Flush();
        if (ok) {
            m_pdf.reset();
            m_stream.reset();
        }
    } else if (m_raster) {
        cupsRasterClose(m_raster);
        m_raster = nullptr;
    }
    if (ok && m_documentOpen) {
        m_documentOpen = false;
        ok = ReadDocumentAnswer();
    }
    if (!ok)
        return false;
    m_finished.push_back(m_jobId);
    m_jobOpen = false;
    return true;
}

bool LxCupsPrintTarget::ReadDocumentAnswer()
{
    // What the document's request still has on its way is not one request's answer: the
    // finish waits as long as the document drains to the destination, a wait of kConnectMs
    // with neither drain nor answer ending it. A printer that reads as it prints takes the
    // last of it from the socket buffers before it answers.
    Drain drain{httpGetFd(m_http), Queued(httpGetFd(m_http))};
    httpSetTimeout(m_http, ConnectMs() / 1000.0, StillDraining, &drain);
    const char* uri = cupsGetOption("printer-uri-supported", m_dest->num_options, m_dest->options);
    char scheme[32], user[256], host[256], resource[1024] = "/";
    int port = 0;
    if (uri)
        httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host, sizeof host, &port,
                        resource, sizeof resource);
    // The answer itself, not cupsLastError(): an answer that never came leaves the document
    // start's success there.
    ipp_t* answer = cupsGetResponse(m_http, resource);
    httpSetTimeout(m_http, ConnectMs() / 1000.0, nullptr, nullptr);
    const bool taken = answer && ippGetStatusCode(answer) <= IPP_STATUS_OK_CONFLICTING;
    if (!answer) {
        NoteFailure(NotAnswering());
    } else if (!taken) {
        ipp_attribute_t* message = ippFindAttribute(answer, "status-message", IPP_TAG_TEXT);
        const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
        NoteFailure(Refusal(
            QString::fromUtf8(text && *text ? text : ippErrorString(ippGetStatusCode(answer))).left(kMaxReasonChars)));
    }
    ippDelete(answer);
    return taken;
}

QString LxCupsPrintTarget::NotAnswering() const
{
    return m_queue.isEmpty() ? PrinterNotAnswering() : ServiceNotAnswering();
}

QString LxCupsPrintTarget::Refusal(const QString& reason)
{
    return LxResourceStrings::LoadString(CnStr::PrintRefused).arg(reason);
}

std::vector<LxPrintTarget::SentJob> LxCupsPrintTarget::SentJobs() const
{
    std::vector<SentJob> jobs;
    for (const int id : m_finished)
        jobs.push_back({m_queue, m_uri, m_server, m_port, id});
    return jobs;
}

ssize_t LxCupsPrintTarget::RasterWrite(void* context, unsigned char* bytes, size_t length)
{
    return static_cast<LxCupsPrintTarget*>(context)->WriteRaster(bytes, length) ? ssize_t(length) : -1;
}

bool LxCupsPrintTarget::WriteRaster(const unsigned char* bytes, size_t length)
{
    return m_http && cupsWriteRequestData(m_http, reinterpret_cast<const char*>(bytes), length) == HTTP_STATUS_CONTINUE;
}

bool LxCupsPrintTarget::StreamFailed() const
{
    return m_stream && m_stream->Failed();
}

LxDC* LxCupsPrintTarget::DC() { return m_pdf ? m_pdf->DC() : m_pageDC.get(); }

bool LxCupsPrintTarget::StartPage()
{
    if (!m_started || m_pageDC)
        return false;
    // A page of other media than the job's ends the job: the next one takes it.
    if (m_jobOpen && JobMedia() != m_jobMedia && !FinishJob())
        return false;
    if (!m_jobOpen && !CreateJob())
        return false;
    if (m_pdf)
        return !StreamFailed() && m_pdf->StartPage();
    const QSizeF mm = LxPdfPrintTarget::PageSizeMm(m_driver.get(), m_devMode, m_pageLength, m_resolution);
    const SIZE dpi = LxPdfPrintTarget::PageResolution(m_devMode, m_resolution);
    const int width = std::max(1, int(std::lround(mm.width() * dpi.cx / 25.4)));
    const int height = std::max(1, int(std::lround(mm.height() * dpi.cy / 25.4)));
    m_page = QImage(width, height, QImage::Format_RGB32);
    if (m_page.isNull())
        return false;
    m_page.fill(Qt::white);
    // The context draws into the part of the page from the printable corner on: an image
    // sharing the page's pixels, so that it still runs raster operations in place.
    const POINT origin = PrintableOrigin();
    const int x = std::clamp(int(origin.x), 0, width - 1), y = std::clamp(int(origin.y), 0, height - 1);
    m_printable = QImage(m_page.bits() + qsizetype(y) * m_page.bytesPerLine() + qsizetype(x) * 4, width - x,
                         height - y, m_page.bytesPerLine(), QImage::Format_RGB32);
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): a context cannot move, it is made in place.
    m_pageDC.reset(new LxDC(LxDC::ForImage(m_printable, dpi.cx, dpi.cy)));
    // The printer's page: objects draw as they print, not as the screen shows them.
    m_pageDC->SetPrinting(true);
    return true;
}

bool LxCupsPrintTarget::EndPage()
{
    if (!m_started)
        return false;
    if (m_pdf) {
        // The writer sends a page when the next begins: a refused send shows here.
        if (!m_pdf->EndPage() || StreamFailed())
            return false;
        ++m_pages;
        return true;
    }
    if (!m_pageDC)
        return false;
    m_pageDC.reset();
    m_printable = QImage();
    // The raster runs as the medium does: a landscape page is turned back to across by along.
    QImage page = m_page.convertToFormat(QImage::Format_Grayscale8);
    const SIZE dpi = m_resolution;
    if (m_devMode.dmOrientation == DMORIENT_LANDSCAPE)
        page = page.transformed(QTransform().rotate(90));
    m_page = QImage();
    cups_page_header2_t header;
    pwg_media_t* media = pwgMediaForSize(int(std::lround(page.width() * 2540.0 / dpi.cx)),
                                         int(std::lround(page.height() * 2540.0 / dpi.cy)));
    if (!media || !cupsRasterInitPWGHeader(&header, media, "sgray_8", dpi.cx, dpi.cy, "one-sided", nullptr))
        return false;
    // The page's own pixels count, whatever the size's rounding gives.
    header.cupsWidth = unsigned(page.width());
    header.cupsHeight = unsigned(page.height());
    header.cupsBytesPerLine = header.cupsWidth;
    header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = 0;
    if (!cupsRasterWriteHeader2(m_raster, &header))
        return false;
    for (int y = 0; y < page.height(); ++y) {
        if (cupsRasterWritePixels(m_raster, const_cast<unsigned char*>(page.constScanLine(y)),
                                  header.cupsBytesPerLine) != header.cupsBytesPerLine)
            return false;
    }
    ++m_pages;
    return true;
}

bool LxCupsPrintTarget::EndDoc()
{
    if (!m_started || m_pageDC)
        return false;
    // A document that did not go out whole is not ended: its jobs are cancelled instead.
    if (!m_jobOpen || !FinishJob()) {
        AbortDoc();
        return false;
    }
    m_started = false;
    Release();
    return true;
}

void LxCupsPrintTarget::AbortDoc()
{
    if (!m_started)
        return;
    m_started = false;
    // Nothing more of the document goes out: the writer's tail would end it as a whole one.
    if (m_stream)
        m_stream->Discard();
    m_pageDC.reset();
    m_printable = QImage();
    m_pdf.reset();
    if (m_raster) {
        cupsRasterClose(m_raster);
        m_raster = nullptr;
    }
    // A job whose document is still open is cancelled on a connection of its own while the
    // document's request stays open, and the request is then dropped unfinished: ended, the
    // part sent would be a whole document the destination may print. The print's earlier
    // jobs, whole on the destination, go with it.
    std::vector<int> cancelled = m_finished;
    if (m_jobOpen)
        cancelled.push_back(m_jobId);
    // So does a connection whose document request ended without its answer.
    const bool ownConnection = m_documentOpen || (m_http && httpGetState(m_http) != HTTP_STATE_WAITING);
    http_t* http = ownConnection ? Connect() : m_http;
    for (const int id : cancelled) {
        // A cancel that gets no answer leaves nothing more to do.
        bool passed = false;
        if (http)
            LxRequestDeadline::Run(http, RequestMs(), passed, [&] { return cupsCancelDestJob(http, m_dest, id); });
    }
    if (ownConnection && http)
        httpClose(http);
    m_documentOpen = false;
    m_jobOpen = false;
    m_finished.clear();
    Release();
}
