// The model block of a label printer and the tables it holds: tapes, forms and feeds. Other
// subsystems read these records directly (the page sheet, cut lines, barcodes, the print
// dialogs), so the field order and widths follow the stored records. Lengths are printer
// dots at the printer's current resolution unless a field says 0.1 mm.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

#include <algorithm>
#include <array>
#include <vector>

// Fixed arrays of wide characters in the stored records: read up to the first 0, written
// cut to leave room for a terminating 0.
template <size_t N>
QString FixedToString(const std::array<WCHAR, N>& text)
{
    size_t n = 0;
    while (n < N && text[n] != 0)
        ++n;
    return QString::fromUtf16(text.data(), qsizetype(n));
}

template <size_t N>
void StringToFixed(std::array<WCHAR, N>& text, const QString& value)
{
    text.fill(0);
    const qsizetype n = std::min<qsizetype>(value.size(), qsizetype(N) - 1);
    for (qsizetype i = 0; i < n; ++i)
        text[size_t(i)] = value.at(i).unicode();
}

// Tape flags.
namespace LxTape {
constexpr DWORD DieCutKinds = 0x18;      // die-cut label kinds (0x10 fixed length)
constexpr DWORD FixedLength = 0x10;
constexpr DWORD LengthFloor = 0x20;      // media setting: the fixed length is the shortest length
constexpr DWORD NoPrintOrigin = 0x80;    // the print-origin area of the media setting stays empty
constexpr DWORD NotSelectable = 0x100;   // skipped by every search
constexpr DWORD RoundLabel = 0x200;
constexpr DWORD EllipticHole = 0x400;    // a label with a hole: the label rectangle holds it
constexpr DWORD RectangularHole = 0x800;
constexpr DWORD HasLabelRect = 0xC00;    // the extras rectangle is the label rectangle
constexpr DWORD NoHole = 0x1000;         // overrides the hole kinds
constexpr DWORD MarginKinds = 0x218;     // kinds whose margins come from the tape
}  // namespace LxTape

// Model flags.
namespace LxModel {
constexpr DWORD Barcode = 0x1;
constexpr DWORD AutoLength = 0x4;        // continuous tape, media sized freely
constexpr DWORD Orientation = 0x10;
constexpr DWORD Copies = 0x20;
constexpr DWORD PenCorrection = 0x400;   // every object is drawn with the pen-width correction
constexpr DWORD RoundLabels = 0x1000;
constexpr DWORD NoPrinting = 0x8000;
constexpr DWORD LengthMode = 0x100000;   // the tape option travels through the media setting
constexpr DWORD ExactMargins = 0x200000; // margins taken exactly from the tape
constexpr DWORD ReportsColors = 0x4000000;
constexpr DWORD DriverColors = 0x10000000;
}  // namespace LxModel

// One tape or paper of the printer (254 bytes in the driver's wide layout).
struct _TAPELIST {
    WORD id = 0;               // media id (256 and up for the maker's media)
    WORD length = 0;           // physical page length, dots
    WORD length01mm = 0;       // length, 0.1 mm
    WORD topOffset = 0;        // unprintable top, dots
    WORD printableLength = 0;  // dots
    WORD spare1 = 0;
    std::array<WCHAR, 50> metricName{};
    std::array<WCHAR, 50> inchName{};
    WORD width = 0;            // physical page width, dots
    WORD width01mm = 0;        // width, 0.1 mm
    WORD leftOffset = 0;       // unprintable left, dots
    WORD printableWidth = 0;   // dots
    std::array<WORD, 2> spare2{};
    DWORD flags = 0;           // LxTape
    WORD paperId = 0;          // the media id the tape stands for (its own id when none)
    BYTE labelsAcross = 0;
    DWORD driverPaper = 0;     // the driver's own paper number (legacy drivers)
    WORD spare3 = 0;
    BYTE spare4 = 0;
    RECT extras;               // label rectangle (x, y, width, height) when flags have 0xC00

    QString MetricName() const;
    QString InchName() const;
    // Stores at most 49 characters and a terminator.
    void SetMetricName(const QString& name);
    void SetInchName(const QString& name);
    // Margins the tape leaves on each side (left, top, right, bottom).
    LONG RightMargin() const { return LONG(width) - printableWidth - leftOffset; }
    LONG BottomMargin() const { return LONG(length) - printableLength - topOffset; }
};

// One form of the driver-private device mode (139 wide characters).
struct _FORM {
    WORD id = 0;
    std::array<WCHAR, 64> name{};
    std::array<WCHAR, 64> name2{};
    WORD mediaId = 0;
    WORD length = 0;
    WORD width = 0;
    std::array<WORD, 2> words{};
    WORD labelsAcross = 0;
    WORD word = 0;
    std::array<WORD, 3> spare{};

    bool operator==(const _FORM&) const = default;
};

// One feed record (103 bytes): a code, a feed margin and bytes kept as received.
struct _FEED {
    BYTE code = 0;
    int16_t margin = 0;        // dots along the feed
    std::array<BYTE, 100> rest{};
};

// The model block: valid only while the printer's tables are loaded.
struct _MODEL_INFO {
    // Low byte the family character, next byte the model character; bit 16 marks a code that
    // must match exactly (special-tape mode).
    DWORD modelCode = 0;
    std::vector<_TAPELIST> tapes;
    std::vector<_FORM> forms;
    WORD capabilities = 0;     // change-mask bits the printer accepts
    WORD copiesLimit = 0;
    DWORD inkCount = 0;
    DWORD modelFlags = 0;      // LxModel
    WORD defaultMediaKind = 0; // sheet media kind: 0 tapes and labels, 10 stamps, 2 others
    RECT extents;              // minimum width, minimum length, maximum width, maximum length
    RECT minMargins;
    SIZE resolution;
    // The last feed record; its code is 0 when the model has no feeds. Its margin is the
    // model's minimum length along the feed.
    _FEED lastFeed;
    DWORD maxPrintLength = 0;
    DWORD minPrintLength = 0;

    char FamilyChar() const { return char(modelCode & 0xFF); }
    char ModelChar() const { return char((modelCode >> 8) & 0xFF); }
    bool HasMinLength() const { return lastFeed.code != 0; }
    LONG MinLength() const { return lastFeed.margin; }
};
