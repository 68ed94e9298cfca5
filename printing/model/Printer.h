// One printer queue: its names, its device mode, the capabilities its driver reports, its
// resolutions and the conversions between printer dots and 0.1 mm. The driver is described
// by a printer model description (LxPrinterDescription).
#pragma once

#include "platform/LxTypes.h"

#include <QString>

#include <vector>

class LxPrinterDescription;

// Fields of the device mode.
constexpr DWORD DM_ORIENTATION = 0x1;
constexpr DWORD DM_PAPERSIZE = 0x2;
constexpr DWORD DM_PAPERLENGTH = 0x4;
constexpr DWORD DM_PAPERWIDTH = 0x8;
constexpr DWORD DM_COPIES = 0x100;
constexpr DWORD DM_PRINTQUALITY = 0x400;
constexpr DWORD DM_COLOR = 0x800;
constexpr DWORD DM_YRESOLUTION = 0x2000;

constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;

// The driver's device mode: the public fields this program sets and reads, and the few
// values of the driver-private part that travel with it.
struct LxDevMode {
    DWORD dmFields = 0;
    int16_t dmOrientation = DMORIENT_LANDSCAPE;
    WORD dmPaperSize = 0;       // media id
    int16_t dmPaperLength = 0;  // 0.1 mm
    int16_t dmPaperWidth = 0;   // 0.1 mm
    int16_t dmCopies = 1;
    int16_t dmPrintQuality = 0;
    int16_t dmColor = 1;
    int16_t dmYResolution = 0;
    // Driver-private: the option word (length mode 0x100000) and the tape and ink colours.
    DWORD privateOptions = 0;
    COLORREF paperColor = 0xFFFFFF;
    COLORREF inkColor = 0;

    bool operator==(const LxDevMode&) const = default;
};

class CPrinter {
public:
    CPrinter() = default;
    virtual ~CPrinter() = default;

    bool IsOpened() const { return (m_dwState & 1) != 0; }

    // round(dpi * length / 254) with the horizontal or vertical resolution.
    LONG TenthMmToDotsX(int length) const;
    LONG TenthMmToDotsY(int length) const;
    // round(dots / dpi * 254); 0 without a resolution.
    LONG DotsToTenthMmX(LONG dots) const;
    LONG DotsToTenthMmY(LONG dots) const;

    // ---- Fields, in declaration order -------------------------------------------------
    DWORD m_dwState = 0;           // bit 0: opened
    QString m_strDisplayName;      // the name the printer was opened by
    QString m_strQueueName;        // the name used for every call to the spooler
    QString m_strDriverName;
    QString m_strPortName;
    QString m_strSpareName;        // cleared and copied, never filled
    SIZE m_minExtent;              // across and along the feed, 0.1 mm
    SIZE m_maxExtent;
    WORD m_wLandscapeAngle = 0;    // 0: no landscape
    DWORD m_dwCopiesLimit = 0;
    DWORD m_dwSupportedFields = 0; // DM_ fields the driver supports
    LxDevMode m_devMode;
    QString m_strServerName;
    SIZE m_resolution;             // current dots per inch, x and y
    WORD m_wCapsRead = 0;
    BYTE m_byDriverKind = 0;       // 0: a current driver of the maker, or any other printer
    DWORD m_dwDriverValue = 0;
    std::vector<SIZE> m_resolutions;  // ascending by x * y

protected:
    CPrinter(const CPrinter&) = default;
    CPrinter& operator=(const CPrinter&) = default;

    // The driver's capabilities from its description: fields, resolutions, extents,
    // landscape angle, copies. False when the description lacks a usable resolution.
    bool ReadCapabilities(const LxPrinterDescription& description);
    // The current resolution from the list and the device mode; stays 0 x 0 when the list and
    // the quality leave it open.
    void ChooseResolution();
};
