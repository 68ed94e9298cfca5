// Colour and grey pictures to 1-bit pictures for the label printers: ordered dither (with or
// without edge emphasis), error diffusion, an edge drawing or a plain threshold.
#pragma once

#include "platform/LxPackedDib.h"

#include <QByteArray>

#include <optional>

// Conversion settings; the image object stores the same record.
struct _MONO_SETTINGS {
    int32_t nOperation = 0;         // 0 ordered dither, 1 error diffusion, 2 edge, 3 threshold
    int32_t bReverse = 0;           // not 0: the two output colours are swapped
    int32_t nDitherKind = 1;        // 0 "STANDARD", 1 "MESH", 2 "SWIRL"
    uint16_t wThreshold = 128;      // level of the threshold method
    int32_t nGamma = 100;           // percent; used only when 1..800 and not 100
    int32_t bDitherEdge = 0;        // not 0: ordered dither with edge emphasis
    BYTE byBlue = 30;               // weights of the grey conversion
    BYTE byGreen = 59;
    BYTE byRed = 11;
    BYTE byProportionReversed = 0;  // carried and stored, not used by the conversion
    uint32_t dwReserved = 0;

    static constexpr int StoredSize = 30;
    // The 30-byte stored form, little-endian and packed.
    static std::optional<_MONO_SETTINGS> FromBytes(const QByteArray& bytes);
    QByteArray ToBytes() const;
    bool operator==(const _MONO_SETTINGS&) const = default;
};

constexpr int32_t MONO_DITHER = 0, MONO_ERRORDIFFUSION = 1, MONO_EDGE = 2, MONO_BINARY = 3;
constexpr int32_t DITHER_STANDARD = 0, DITHER_MESH = 1, DITHER_SWIRL = 2;

// The process-wide settings that callers fill just before converting with the one-argument form.
_MONO_SETTINGS& GetMonoSettings();

// A new 1-bit picture of the same size and resolution; none for compressed or 1-bit input, for
// depths other than 4, 8 and 24 bits, for a block that does not check, or when memory runs out.
// The input is not changed.
LxPackedDib ConvertDibToMonochrome(const LxPackedDib& dib, const _MONO_SETTINGS& settings);
LxPackedDib ConvertDibToMonochrome(const LxPackedDib& dib);

// The image object's conversion: a 1-bit picture in one plane comes back as a copy; any other
// is expanded when compressed and converted with the settings (the defaults without), which
// become the process-wide settings with the proportion-reversed byte cleared. None when the
// conversion fails; the input is not changed.
LxPackedDib ConvertDibToMonochromeWithSettings(const LxPackedDib& dib, const _MONO_SETTINGS* settings);
