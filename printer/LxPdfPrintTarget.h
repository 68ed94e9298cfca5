// A print target that writes the pages as vector PDF at the printer's resolution: into a
// file (asked for at StartDoc when none was given) for printers bound to no queue, or into a
// device (the job that a queue is sent). A file already there is replaced only by a document
// that ended well.
#pragma once

#include "printer/LxPrintTarget.h"
#include "printer/Printer.h"

#include <QSizeF>
#include <QString>

#include <memory>

class LxLabelDriver;
class LxPdfWriter;
class QFileDevice;
class QIODevice;

class LxPdfPrintTarget : public LxPrintTarget {
public:
    // The driver gives the pages' sizes.
    LxPdfPrintTarget(const QString& path, std::shared_ptr<const LxLabelDriver> driver, const LxDevMode& devMode,
                     SIZE resolution);
    LxPdfPrintTarget(QIODevice* device, std::shared_ptr<const LxLabelDriver> driver, const LxDevMode& devMode,
                     SIZE resolution);
    ~LxPdfPrintTarget() override;

    bool ResetPage(const LxDevMode& devMode, DWORD pageLength, int cutCode) override;
    bool StartDoc(const QString& title) override;
    bool StartPage() override;
    bool EndPage() override;
    bool EndDoc() override;
    void AbortDoc() override;
    LxDC* DC() override { return m_inPage ? m_dc.get() : nullptr; }

    // The file written (the one chosen when it was asked for).
    const QString& Path() const { return m_path; }

    // The resolutions of the page's own axes: the printer's (across and along its feed),
    // turned with a landscape page.
    static SIZE PageResolution(const LxDevMode& devMode, SIZE resolution);
    // A page's size in millimetres as the driver's paper of the device mode and the page
    // length (dots along the feed at the feed resolution; 0: the paper's or the device
    // mode's) give it, turned for landscape.
    static QSizeF PageSizeMm(const LxLabelDriver* driver, const LxDevMode& devMode, DWORD pageLength,
                             SIZE resolution);

private:
    static constexpr int kWriterScale = 8;

    void ApplyPageSize();
    // Opens the file written, false with the reason noted when it cannot be.
    bool OpenFile();

    QString m_path;
    QIODevice* m_device = nullptr;
    std::shared_ptr<const LxLabelDriver> m_driver;
    LxDevMode m_devMode;
    DWORD m_pageLength = 0;
    // The page size the writer holds: a page of the same size as the last is not set again.
    QSizeF m_appliedMm;
    SIZE m_resolution;
    // The file written, held open by the target so that a dropped document leaves nothing
    // open behind it: a new file that replaces the chosen one when the document ends well, or
    // the chosen one itself when it is no regular file.
    std::unique_ptr<QFileDevice> m_file;
    std::unique_ptr<LxPdfWriter> m_writer;
    std::unique_ptr<LxDC> m_dc;
    bool m_started = false;
    bool m_inPage = false;
    int m_pages = 0;
};
