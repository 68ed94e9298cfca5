// The customer barcode of the Japanese postal service: 67 bars of four kinds that carry a
// postal code and the number part of the delivery address.
#pragma once

#include <QString>

#include <cstdint>

// One encoding: the data goes in, the bars come out.
struct _CUSTOMERBARCODE {
    QString data;  // digits, letters A-Z and "-"; anything else is passed over
    // Bar kinds 1 (long), 2 (upper half), 3 (lower half) and 4 (timing), two per byte with the
    // first in the high half.
    uint8_t bars[100] = {};
    int barCount = 0;
};

constexpr int kCustomerBarCount = 67;

// Writes the bars of the request's data and returns their count, also kept in the request.
int EncodeCustomerBarcode(_CUSTOMERBARCODE* request);

// The kind (1 to 4) of bar `index` of an encoding.
inline int CustomerBarAt(const _CUSTOMERBARCODE& request, int index)
{
    const uint8_t pair = request.bars[index / 2];
    return index % 2 == 0 ? pair >> 4 : pair & 0x0F;
}
