#include "printer/LxPdfPrintTarget.h"

#include "printer/LxLabelDriver.h"
#include "printer/LxPdfWriter.h"

#include "platform/LxDC.h"
#include "platform/LxFilePrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QPageLayout>
#include <QPageSize>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The writer compresses each page through large buffers of its own that it takes and frees for
// every page. With the allocator's default thresholds every page maps them afresh and gives them
// back to the system, which cost more than all the drawing: the heap keeps them instead.
void KeepPageBuffers()
{
#ifdef __GLIBC__
    // What the heap holds free now (the sources' text, read and parsed for the merge, grows
    // with the records) goes back first: the pages would otherwise stack on top of it.
    malloc_trim(0);
    static const bool kept = [] {
        constexpr int kKeep = 64 << 20;
        return mallopt(M_TRIM_THRESHOLD, kKeep) == 1 && mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
    }();
    (void)kept;
#endif
}

}  // namespace

LxPdfPrintTarget::LxPdfPrintTarget(const QString& path, std::shared_ptr<const LxLabelDriver> driver,
                                   const LxDevMode& devMode, SIZE resolution)
    : m_path(path), m_driver(std::move(driver)), m_devMode(devMode), m_resolution(resolution)
{
}

LxPdfPrintTarget::LxPdfPrintTarget(QIODevice* device, std::shared_ptr<const LxLabelDriver> driver,
                                   const LxDevMode& devMode, SIZE resolution)
    : m_device(device), m_driver(std::move(driver)), m_devMode(devMode), m_resolution(resolution)
{
}

LxPdfPrintTarget::~LxPdfPrintTarget()
{
    // A document left open was not finished: it is not kept.
    if (m_started)
        AbortDoc();
}

QSizeF LxPdfPrintTarget::PageSizeMm(const LxLabelDriver* driver, const LxDevMode& devMode, DWORD pageLength,
                                    SIZE resolution)
{
    const SIZE paper = driver ? driver->PageSize(devMode)
                              : SIZE(std::max<LONG>(devMode.dmPaperWidth, 1), std::max<LONG>(devMode.dmPaperLength, 1));
    const double across = paper.cx / 10.0;
    double along = paper.cy / 10.0;
    // The length counts dots along the feed, the printer's y whichever way the page is turned.
    const bool landscape = devMode.dmOrientation == DMORIENT_LANDSCAPE;
    const LONG dpi = resolution.cy;
    if (pageLength > 0 && dpi > 0)
        along = double(pageLength) * 25.4 / double(dpi);
    // PDF pages stop at 200 inches.
    along = std::min(along, 5080.0);
    return landscape ? QSizeF(along, across) : QSizeF(across, along);
}

SIZE LxPdfPrintTarget::PageResolution(const LxDevMode& devMode, SIZE resolution)
{
    // The printer's resolutions are across and along its feed; a landscape page runs the
    // feed along its x, as a turned printer context does.
    if (devMode.dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(resolution.cx, resolution.cy);
    return resolution;
}

void LxPdfPrintTarget::ApplyPageSize()
{
    const QSizeF mm = PageSizeMm(m_driver.get(), m_devMode, m_pageLength, m_resolution);
    if (mm == m_appliedMm)
        return;
    m_appliedMm = mm;
    // Orientation is in the size itself: the layout keeps portrait so the page is exactly it.
    m_writer->setPageLayout(QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                        QPageLayout::Portrait, QMarginsF()));
}

bool LxPdfPrintTarget::ResetPage(const LxDevMode& devMode, DWORD pageLength, int)
{
    m_devMode = devMode;
    m_pageLength = pageLength;
    return true;
}

bool LxPdfPrintTarget::StartDoc(const QString& title)
{
    if (m_started)
        return false;
    if (!m_device && m_path.isEmpty()) {
        LxFileRequest request;
        request.title = title;
        request.fileName = title.isEmpty() ? QStringLiteral("Labels.pdf") : title + QStringLiteral(".pdf");
        request.filters = {QStringLiteral("PDF (*.pdf)")};
        request.defaultSuffix = QStringLiteral("pdf");
        if (!LxFilePrompt::Ask(request) || request.fileName.isEmpty()) {
            NoteStartCancelled();
            return false;
        }
        m_path = request.fileName;
    }
    if (!m_device && !OpenFile())
        return false;
    KeepPageBuffers();
    m_writer = std::make_unique<LxPdfWriter>(m_device ? m_device : m_file.get());
    m_writer->setTitle(title);
    m_writer->setCreator(QStringLiteral("Cardeno"));
    // Pages are written at a multiple of the printer's resolution: the drawing context keeps
    // the printer's pixels and snaps text outlines to eighths of them, which the writer then
    // puts down as whole numbers.
    m_writer->setResolution(kWriterScale * std::max<int>(m_resolution.cx, 1));
    m_appliedMm = QSizeF();
    ApplyPageSize();
    m_started = true;
    m_pages = 0;
    return true;
}

bool LxPdfPrintTarget::OpenFile()
{
    // The document goes to a file beside the one chosen and takes its place only when it ends
    // well: a print refused, stopped or cancelled leaves the user's file as it was. What is
    // not a file (a device, a pipe) cannot be replaced and is written directly.
    const QFileInfo target(m_path);
    if (target.exists() && !target.isFile() && !target.isDir())
        m_file = std::make_unique<QFile>(m_path);
    else
        m_file = std::make_unique<QSaveFile>(m_path);
    // The writer finds out only at the first page that it cannot write: open it now, so that
    // the print says why instead of ending without a word.
    if (!m_file->open(QIODevice::WriteOnly)) {
        NoteStartFailure(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), m_file->errorString()));
        m_file.reset();
        return false;
    }
    return true;
}

bool LxPdfPrintTarget::StartPage()
{
    if (!m_started || m_inPage)
        return false;
    if (m_pages == 0) {
        // The painter starts on the first page, at the length the printer was told last.
        ApplyPageSize();
        const POINT origin = PrintableOrigin();
        const SIZE dpi = PageResolution(m_devMode, m_resolution);
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): a context cannot move, it is made in place.
        m_dc.reset(new LxDC(LxDC::ForPrinter(*m_writer, dpi.cx, dpi.cy, QPoint(int(origin.x), int(origin.y)))));
        if (!m_dc->IsValid()) {
            AbortDoc();
            return false;
        }
    } else {
        ApplyPageSize();
        if (!m_dc->NewPage())
            return false;
    }
    m_inPage = true;
    return true;
}

bool LxPdfPrintTarget::EndPage()
{
    if (!m_inPage)
        return false;
    m_inPage = false;
    ++m_pages;
    return true;
}

bool LxPdfPrintTarget::EndDoc()
{
    if (!m_started || m_inPage)
        return false;
    m_started = false;
    if (m_pages == 0) {
        // Nothing was drawn: no empty file takes the place of the user's.
        m_writer.reset();
        m_file.reset();
        return false;
    }
    m_dc.reset();
    m_writer.reset();
    // A file that could not be written whole (the disk full) does not take the place of the
    // one chosen.
    auto* save = qobject_cast<QSaveFile*>(m_file.get());
    const bool written = save ? save->commit() : true;
    m_file.reset();
    return written;
}

void LxPdfPrintTarget::AbortDoc()
{
    m_started = false;
    m_inPage = false;
    // The document is thrown away: its open page is not finished first.
    if (m_writer)
        m_writer->Abandon();
    m_dc.reset();
    m_writer.reset();
    // A file not committed is dropped, and the user's stays.
    m_file.reset();
}
