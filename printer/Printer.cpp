#include "printer/Printer.h"

#include "printer/LxCupsDestinations.h"
#include "printer/LxCupsPrintTarget.h"
#include "printer/LxIppPrinter.h"
#include "printer/LxLabelDriver.h"
#include "printer/LxPdfPrintTarget.h"
#include "printer/LxPrintTarget.h"

#include "platform/LxIniFile.h"
#include "platform/LxMath.h"

#include <algorithm>

BOOL CPrinter::GetPortName(QString& port, int capacity)
{
    // The longest path the spooler hands out, with room for the terminator.
    constexpr int kMaxPath = 260;
    if (!IsOpened())
        return FALSE;
    UpdatePortName();
    port = m_strPortName.left(std::max(0, std::min(capacity, kMaxPath) - 2));
    return TRUE;
}

LONG CPrinter::TenthMmToDotsX(int length) const { return MulDiv(m_resolution.cx, length, 254); }
LONG CPrinter::TenthMmToDotsY(int length) const { return MulDiv(m_resolution.cy, length, 254); }

LONG CPrinter::DotsToTenthMmX(LONG dots) const
{
    return m_resolution.cx > 0 ? MulDiv(dots, 254, m_resolution.cx) : 0;
}

LONG CPrinter::DotsToTenthMmY(LONG dots) const
{
    return m_resolution.cy > 0 ? MulDiv(dots, 254, m_resolution.cy) : 0;
}

bool CPrinter::ReadCapabilities()
{
    if (!m_driver)
        return false;
    const LxLabelDriver& d = *m_driver;
    m_dwSupportedFields = d.Fields();

    // Resolutions ascending by x * y; equal products keep the driver's order.
    m_resolutions = d.Resolutions();
    std::stable_sort(m_resolutions.begin(), m_resolutions.end(), [](const SIZE& a, const SIZE& b) {
        return int64_t(a.cx) * a.cy < int64_t(b.cx) * b.cy;
    });
    m_resolution = SIZE();
    ChooseResolution();
    // Where the list and the quality leave the resolution open, the first listed one counts:
    // every conversion between dots and lengths needs one.
    if ((m_resolution.cx <= 0 || m_resolution.cy <= 0) && !m_resolutions.empty())
        m_resolution = m_resolutions.front();

    // A missing extent, or one with x 0 and y not, clears both values.
    const auto extent = [](SIZE e) { return (e.cx == 0 && e.cy != 0) ? SIZE() : e; };
    m_minExtent = extent(d.MinExtent());
    m_maxExtent = extent(d.MaxExtent());
    if (d.LandscapeAngle() != 0)
        m_wLandscapeAngle = d.LandscapeAngle();
    if (d.Copies() != 0)
        m_dwCopiesLimit = d.Copies();
    m_wCapsRead = 1;
    return m_resolution.cx > 0 && m_resolution.cy > 0;
}

void CPrinter::ChooseResolution()
{
    const LxDevMode& dm = m_devMode;
    const size_t n = m_resolutions.size();
    if (n == 1) {
        m_resolution = m_resolutions[0];
        return;
    }
    if (n > 1 && (dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality < 0) {
        switch (dm.dmPrintQuality) {
        case -4: m_resolution = m_resolutions[n - 1]; break;
        case -1: m_resolution = m_resolutions[0]; break;
        case -3: if (n >= 4) m_resolution = m_resolutions[1]; else if (n == 2) m_resolution = m_resolutions[0]; break;
        case -2: if (n >= 4) m_resolution = m_resolutions[2]; else if (n == 2) m_resolution = m_resolutions[0]; break;
        default: break;
        }
        return;
    }
    if (dm.dmFields & DM_YRESOLUTION)
        m_resolution = SIZE(dm.dmPrintQuality, dm.dmYResolution);
    else if ((dm.dmFields & DM_PRINTQUALITY) && (n > 0 || dm.dmPrintQuality > 0))
        m_resolution = SIZE(dm.dmPrintQuality, dm.dmPrintQuality);
}

std::unique_ptr<LxPrintTarget> CPrinter::CreatePrinterDC() const
{
    if (LxPrintTarget::HasFactory())
        return LxPrintTarget::Create(m_strQueueName, IsOpened() ? &m_devMode : nullptr);
    if (!IsOpened())
        return nullptr;
    const auto d = LxCupsDestinations::PrinterDescription(m_strQueueName);
    // The print the user asked for is not dropped without a word: its start fails, saying
    // why where that is known.
    if (!d)
        return LxPrintTarget::Unavailable(LxCupsDestinations::Answered() ? QString()
                                                                         : LxPrintTarget::ServiceNotAnswering());
    const QString queue = d->Queue();
    const QString uri = d->Uri();
    if (queue.isEmpty() && !LxIppPrinter::IsIppUri(uri))
        return std::make_unique<LxPdfPrintTarget>(QString(), m_driver, m_devMode, m_resolution);

    // The media and page attributes follow the pages; these go with every job. Copies go to
    // printers that make them; the others get the pages again from the print loop.
    LxCupsPrintTarget::Options options;
    if (m_dwCopiesLimit > 1 && (m_dwSupportedFields & DM_COPIES) && m_devMode.dmCopies > 1)
        options.append({"copies", QByteArray::number(std::min<int>(m_devMode.dmCopies, int(m_dwCopiesLimit)))});
    // The driver's option bits that the printer has IPP attributes for: "bit=name=value".
    const QString ippOptions = QStringLiteral("IppOptions");
    if (m_devMode.block.valid) {
        for (const QString& key : LxIniFile(d->Path()).KeyNames(ippOptions)) {
            const auto bit = LxPrinterDescription::ParseNumber(key, 1, 0xFFFFFFFF);
            const QString value = d->Text(ippOptions, key).value_or(QString());
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            if (!bit || eq <= 0 || !(m_devMode.block.options & DWORD(*bit)))
                continue;
            options.append({value.left(eq).trimmed().toUtf8(), value.mid(eq + 1).trimmed().toUtf8()});
        }
    }
    return std::make_unique<LxCupsPrintTarget>(queue, uri, m_driver, m_devMode, m_resolution, std::move(options));
}

bool CPrinter::WriteDevMode(const LxDevMode& devMode)
{
    if (!m_driver || !IsOpened())
        return false;
    LxDevMode merged = devMode;
    m_driver->Merge(merged);
    m_devMode = merged;
    return true;
}
