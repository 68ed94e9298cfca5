// A print target that sends the pages to a CUPS queue or straight to an IPP printer: PDF when
// the destination takes it, else PWG raster at the printer's resolution. StartDoc finds the
// destination; the job is made when its first page starts, as only then is the page's length
// known, and its document goes out as the pages are made. A job's media holds for all its
// pages: on a roll, a page of another length ends the job and starts a new one (die-cut
// labels keep one job). EndDoc closes the last job's document; an abort cancels the job.
#pragma once

#include "printer/LxPrintTarget.h"
#include "printer/Printer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class LxCupsDocumentStream;
class LxLabelDriver;
class LxPdfPrintTarget;
typedef struct _http_s http_t;
typedef struct cups_dest_s cups_dest_t;
typedef struct _cups_dinfo_s cups_dinfo_t;
typedef struct _cups_raster_s cups_raster_t;

class LxCupsPrintTarget : public LxPrintTarget {
public:
    // Job attributes as CUPS options ("media-col", "{...}").
    using Options = QList<std::pair<QByteArray, QByteArray>>;
    // Jobs on the queue; with an empty queue, on the IPP printer at the URI. `options` go with
    // every job beside its media and page attributes (copies, the printer's own options).
    LxCupsPrintTarget(const QString& queue, const QString& uri, std::shared_ptr<const LxLabelDriver> driver,
                      const LxDevMode& devMode, SIZE resolution, Options options);
    ~LxCupsPrintTarget() override;

    bool ResetPage(const LxDevMode& devMode, DWORD pageLength, int cutCode) override;
    bool StartDoc(const QString& title) override;
    bool StartPage() override;
    bool EndPage() override;
    bool EndDoc() override;
    void AbortDoc() override;
    LxDC* DC() override;
    std::vector<SentJob> SentJobs() const override;
    bool Refused() const override { return m_refused; }

    // The id of the job taking the pages (after it, of the last job; 0 before the first) and
    // the document format chosen at StartDoc.
    int JobId() const { return m_jobId; }
    const QByteArray& Format() const { return m_format; }

    // The job attributes of a device mode: media-col (page size, no margins), orientation,
    // resolution, colour mode.
    static Options JobOptions(const LxLabelDriver* driver, const LxDevMode& devMode, DWORD pageLength,
                              SIZE resolution);

    // How long a printer of its own URI is waited for, each wait and a request in all.
    static constexpr int kConnectMs = 10000;
    // The wait of the targets that connect from now on, kConnectMs unless set (tests make it
    // short); answers the previous one.
    static int SetConnectMs(int ms);

private:
    static int ConnectMs();
    // The media-col size of a page: across by along, 1/100 mm.
    static QSize MediaOf(const LxLabelDriver* driver, const LxDevMode& devMode, DWORD pageLength, SIZE resolution);
    // Die-cut labels are one size whatever length a page is given.
    bool DieCut() const;
    // The media of the coming page as the job is asked for it: across by along, 1/100 mm.
    QSize JobMedia() const;
    // Makes the job for the coming pages and opens its document; false (and Refused() when the
    // destination said no) when it cannot.
    bool CreateJob();
    // Ends the job's document; false when the destination did not take it whole.
    bool FinishJob();
    // Reads the destination's answer to the job's document: false, with the reason noted, when
    // it refused the document or did not answer.
    bool ReadDocumentAnswer();
    // The reason for a destination that does not answer: its scheduler, or the printer.
    QString NotAnswering() const;
    static QString Refusal(const QString& reason);
    bool WriteRaster(const unsigned char* bytes, size_t length);
    bool StreamFailed() const;
    // A new connection to the destination; null when it does not answer.
    http_t* Connect() const;
    // How long a request and its answer may take: the scheduler's deadline for a queue.
    int RequestMs() const;
    static ssize_t RasterWrite(void* context, unsigned char* bytes, size_t length);
    void Release();

    QString m_queue;
    QString m_uri;
    std::shared_ptr<const LxLabelDriver> m_driver;
    LxDevMode m_devMode;
    DWORD m_pageLength = 0;
    SIZE m_resolution;
    Options m_options;

    cups_dest_t* m_dest = nullptr;
    http_t* m_http = nullptr;
    cups_dinfo_t* m_info = nullptr;
    QString m_title;
    QByteArray m_format;
    bool m_started = false;
    // The job taking the pages: its id, its media and whether its document request is open.
    int m_jobId = 0;
    QSize m_jobMedia;
    bool m_jobOpen = false;
    bool m_documentOpen = false;
    int m_pages = 0;
    std::vector<int> m_finished;
    bool m_refused = false;
    // Where a queue's jobs went.
    QByteArray m_server;
    int m_port = 0;

    // PDF: the writer's output goes to the destination as it is written.
    std::unique_ptr<LxCupsDocumentStream> m_stream;
    std::unique_ptr<LxPdfPrintTarget> m_pdf;
    // PWG raster: each page is drawn into an image and written when it ends.
    cups_raster_t* m_raster = nullptr;
    QImage m_page;
    QImage m_printable;  // over m_page's pixels, from the printable corner
    std::unique_ptr<LxDC> m_pageDC;
};
