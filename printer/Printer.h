// One printer queue: its names, its device mode, the capabilities its driver reports, its
// resolutions and the conversions between printer dots and 0.1 mm. Its driver
// (LxLabelDriver) comes from the printer's model description.
#pragma once

#include "printer/ModelInfo.h"

#include "platform/LxTypes.h"

#include <QString>

#include <memory>
#include <vector>

class LxLabelDriver;
class LxPrintTarget;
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
constexpr int16_t DMCOLOR_MONOCHROME = 1;
constexpr int16_t DMCOLOR_COLOR = 2;

// Request flags the program writes into the driver-private block when it changes it.
namespace LxRequest {
constexpr WORD Paper = 0x1;
constexpr WORD Length = 0x2;
constexpr WORD SpecialTape = 0x4;   // re-evaluate special-tape mode
constexpr WORD Options = 0x8;
constexpr WORD FeedCode = 0x10;
constexpr WORD LabelsAcross = 0x20;
constexpr WORD FeedMargin = 0x40;
constexpr WORD Extension = 0x80;
constexpr WORD Dialog = 0x1000;     // set before the driver's dialog
}  // namespace LxRequest

// State flags the driver reports in its private block.
namespace LxDriverState {
constexpr WORD Paper = 0x1;
constexpr WORD Length = 0x2;
constexpr WORD Feed = 0x10;
constexpr WORD LabelsAcross = 0x20;
constexpr WORD Extension = 0x80;
}  // namespace LxDriverState

// The driver-private part of the device mode. Only this layer and the driver read it, so it
// is kept as named fields, not as the driver's bytes.
struct LxDevModeBlock {
    bool valid = false;          // the driver carries the block
    WORD requestFlags = 0;       // LxRequest
    WORD stateFlags = 0;         // LxDriverState
    WORD paper = 0;              // paper id of the tape
    WORD specialTape = 0;        // 4 in special-tape mode, else 0
    WORD feed = 0;               // feed code, or feed margin in dots
    WORD labelsAcross = 0;
    std::vector<_FORM> forms;    // the driver's forms (lengths in dots)
    DWORD mediaLength = 0;       // dots
    DWORD options = 0;           // option bits
    BYTE qualityByte = 0;        // print-quality switch of drivers without the option bit
    // The extension: colour indexes and the print length.
    bool extensionValid = false;
    BYTE paperColorIndex = 0;
    BYTE inkColorIndex = 0;
    DWORD printLength = 0;       // dots
    DWORD maxPrintLength = 0;    // dots

    bool operator==(const LxDevModeBlock&) const = default;
};

// The driver's device mode: the public fields this program sets and reads, and the private
// block.
struct LxDevMode {
    DWORD dmFields = 0;
    int16_t dmOrientation = DMORIENT_LANDSCAPE;
    WORD dmPaperSize = 0;       // media id, or form id
    int16_t dmPaperLength = 0;  // 0.1 mm
    int16_t dmPaperWidth = 0;   // 0.1 mm
    int16_t dmCopies = 1;
    int16_t dmPrintQuality = 0;
    int16_t dmColor = 1;        // DMCOLOR_
    int16_t dmYResolution = 0;
    LxDevModeBlock block;

    bool operator==(const LxDevMode&) const = default;
};

class CPrinter {
public:
    CPrinter() = default;
    virtual ~CPrinter() = default;

    bool IsOpened() const { return (m_dwState & 1) != 0; }
    // The port the printer prints to, refreshed first and cut to fit `capacity` characters
    // with a terminator (at most 258); FALSE unless the printer is opened.
    BOOL GetPortName(QString& port, int capacity);
    // Re-reads the port name from wherever the printer is described.
    virtual void UpdatePortName() {}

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
    // The driver of the queue; copies share it.
    std::shared_ptr<const LxLabelDriver> m_driver;

    // A print target for the queue with the current device mode (the device mode only while
    // opened); null when the printer is not opened and no factory makes one. A queue that
    // cannot be reached gets a target whose document fails to start, with the reason.
    std::unique_ptr<LxPrintTarget> CreatePrinterDC() const;
    // The driver's merge of a device mode into this printer's one (the in-and-out call):
    // false when there is no driver.
    bool WriteDevMode(const LxDevMode& devMode);

protected:
    CPrinter(const CPrinter&) = default;
    CPrinter& operator=(const CPrinter&) = default;

    // The driver's capabilities: fields, resolutions, extents, landscape angle, copies. False
    // without a driver or when no resolution can be chosen.
    bool ReadCapabilities();
    // The current resolution from the list and the device mode; stays 0 x 0 when the list and
    // the quality leave it open.
    void ChooseResolution();
};
