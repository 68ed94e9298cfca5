// The media setting that a page sheet and its printer exchange: media id, orientation, size,
// margins and the areas the driver reports. Lengths are dots of the printer's current
// resolution: widths and left/right values along x, lengths and top/bottom values along y.
// Its stored form is 102 bytes, little-endian, packed.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>

#include <array>

// Parts of a media setting that a change applies (CLXPrinter::SetMediaSetting).
namespace LxMediaChange {
constexpr DWORD MediaId = 0x1;
constexpr DWORD Width = 0x2;
constexpr DWORD Length = 0x4;
constexpr DWORD Margins = 0x8;
constexpr DWORD Orientation = 0x10;
constexpr DWORD Form = 0x100;
constexpr DWORD LabelsAcross = 0x200;   // a sheet sends it with size changes unless it holds several across
constexpr DWORD LengthMode = 0x400;     // the tape option: bit 0x100000 of the option word
constexpr DWORD Colors = 0x800;
}  // namespace LxMediaChange

struct _MEDIA_SETTING {
    static constexpr int StoredSize = 102;

    WORD reserved = 0;        // 0 after every read
    WORD mediaId = 0;         // tape or form id; 0 none
    WORD orientation = 0;     // 1 portrait, 2 landscape
    DWORD width = 0;
    DWORD length = 0;
    RECT margins;             // distances from the edges
    DWORD lengthMode = 0;     // 0 or 0x100000 (the tape option)
    DWORD labelsAcross = 0;
    RECT printableArea;       // margins of the printable area (the sheet's minimum margins)
    RECT tapeArea;            // margins given by the tape or the feed
    RECT printOrigin;         // the print-origin offset as a point in all four values, or empty
    DWORD minimumLength = 0;  // shortest printable length of the media
    DWORD tapeFlags = 0;
    COLORREF paperColor = 0;
    COLORREF inkColor = 0;

    // Zeroes the margins and the three areas, nothing else.
    void Clear();

    bool operator==(const _MEDIA_SETTING&) const = default;

    // The stored 102 bytes.
    QByteArray ToBytes() const;
    // False (and the record untouched) unless exactly 102 bytes are given.
    bool FromBytes(const QByteArray& bytes);
};
