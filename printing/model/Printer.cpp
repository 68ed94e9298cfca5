/*
 * Reads a printer's capabilities from its description and converts between tenths of a millimetre
 * and dots. The description's default resolution goes into the device mode, from which
 * ChooseResolution, helped by the sorted resolution list, sets the current resolution. The
 * conversions depend on that result, so it has to be set before they are used.
 */
#include "printing/model/Printer.h"

#include "printing/model/LxPrinterDescription.h"

#include "platform/LxMath.h"

#include <algorithm>

// An inch is 254 tenths of a millimetre: at 300 dots per inch, a length of 100 gives 300 * 100 /
// 254, or 118 dots.
LONG CPrinter::TenthMmToDotsX(int length) const { return MulDiv(m_resolution.cx, length, 254); }
LONG CPrinter::TenthMmToDotsY(int length) const { return MulDiv(m_resolution.cy, length, 254); }

LONG CPrinter::DotsToTenthMmX(LONG dots) const
{
    // An unset resolution gives 0 here instead of a division by zero.
    return m_resolution.cx > 0 ? MulDiv(dots, 254, m_resolution.cx) : 0;
}

LONG CPrinter::DotsToTenthMmY(LONG dots) const
{
    return m_resolution.cy > 0 ? MulDiv(dots, 254, m_resolution.cy) : 0;
}

bool CPrinter::ReadCapabilities(const LxPrinterDescription& d)
{
    const QString driver = QStringLiteral("Driver");
    m_dwSupportedFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                          DM_PRINTQUALITY | DM_YRESOLUTION;
    if (d.Number(driver, QStringLiteral("Color"), 0, 1).value_or(0) != 0)
        m_dwSupportedFields |= DM_COLOR;

    // Resolutions ascending by x * y; equal products keep the driver's order.
    m_resolutions.clear();
    if (const auto list = d.Sizes(driver, QStringLiteral("Resolutions"), 1, 9600))
        m_resolutions.assign(list->begin(), list->end());
    // ChooseResolution picks entries by index and relies on this order; the 64-bit product cannot
    // overflow.
    std::stable_sort(m_resolutions.begin(), m_resolutions.end(), [](const SIZE& a, const SIZE& b) {
        return int64_t(a.cx) * a.cy < int64_t(b.cx) * b.cy;
    });
    if (const auto text = d.Text(driver, QStringLiteral("Resolution"))) {
        if (const auto r = LxPrinterDescription::ParseSize(*text, 1, 9600)) {
            m_devMode.dmPrintQuality = int16_t(r->cx);
            m_devMode.dmYResolution = int16_t(r->cy);
            m_devMode.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        }
    }
    // Has to follow both the sort and the device-mode update, since it reads both.
    ChooseResolution();

    int64_t ext[2];
    m_minExtent = d.Numbers(driver, QStringLiteral("MinExtent"), 2, 1, 0x7FFF, ext) ? SIZE(LONG(ext[0]), LONG(ext[1]))
                                                                                     : SIZE();
    m_maxExtent = d.Numbers(driver, QStringLiteral("MaxExtent"), 2, 1, 0x7FFF, ext) ? SIZE(LONG(ext[0]), LONG(ext[1]))
                                                                                     : SIZE();
    // Without a value the angle and the copies limit keep what they had, whereas the extents above
    // are reset.
    if (const auto angle = d.Number(driver, QStringLiteral("LandscapeAngle"), 1, 359))
        m_wLandscapeAngle = WORD(*angle);
    if (const auto copies = d.Number(driver, QStringLiteral("Copies"), 1, 0x7FFF))
        m_dwCopiesLimit = DWORD(*copies);
    m_wCapsRead = 1;
    return m_resolution.cx > 0 && m_resolution.cy > 0;
}

void CPrinter::ChooseResolution()
{
    const LxDevMode& dm = m_devMode;
    const size_t n = m_resolutions.size();
    // A single listed resolution wins over whatever the device mode asks for.
    if (n == 1) {
        m_resolution = m_resolutions[0];
        return;
    }
    // Negative qualities are symbolic grades, not dots: with 300 x 300 and 600 x 600 listed, -4
    // gives 600 x 600 and -1 gives 300 x 300.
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
    // With a vertical resolution present, the print quality is the horizontal one; alone it serves
    // both axes, so 360 gives 360 x 360. With neither field set the current resolution stays.
    if (dm.dmFields & DM_YRESOLUTION)
        m_resolution = SIZE(dm.dmPrintQuality, dm.dmYResolution);
    else if ((dm.dmFields & DM_PRINTQUALITY) && (n > 0 || dm.dmPrintQuality > 0))
        m_resolution = SIZE(dm.dmPrintQuality, dm.dmPrintQuality);
}
