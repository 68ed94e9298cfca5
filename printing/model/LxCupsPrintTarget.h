// A print target that sends the pages as one job to a CUPS queue or straight to an IPP
// printer: PDF when the destination takes it, else PWG raster at the printer's resolution.
// The job is created and its document opened at StartDoc, the pages sent as they are made
// and the document closed by EndDoc; an abort cancels the job.
#pragma once

#include "printing/model/LxPrintTarget.h"
#include "printing/model/Printer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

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
    // A job on the queue; with an empty queue, on the IPP printer at the URI.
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

    // After StartDoc: the job's id on the destination and the document format chosen.
    int JobId() const { return m_jobId; }
    const QByteArray& Format() const { return m_format; }

    // The job attributes of a device mode: media-col (page size, no margins), orientation,
    // resolution, colour mode.
    static Options JobOptions(const LxLabelDriver* driver, const LxDevMode& devMode, DWORD pageLength,
                              SIZE resolution);

private:
    bool WriteRaster(const unsigned char* bytes, size_t length);
    bool StreamFailed() const;
    // A new connection to the destination; null when it does not answer.
    http_t* Connect() const;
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
    int m_jobId = 0;
    QByteArray m_format;
    bool m_started = false;
    bool m_documentOpen = false;
    int m_pages = 0;

    // PDF: the writer's output goes to the destination as it is written.
    std::unique_ptr<LxCupsDocumentStream> m_stream;
    std::unique_ptr<LxPdfPrintTarget> m_pdf;
    // PWG raster: each page is drawn into an image and written when it ends.
    cups_raster_t* m_raster = nullptr;
    QImage m_page;
    QImage m_printable;  // over m_page's pixels, from the printable corner
    std::unique_ptr<LxDC> m_pageDC;
};
