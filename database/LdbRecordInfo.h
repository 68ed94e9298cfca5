// One data record of an old layout's database block: consecutive NUL-terminated ANSI
// fields, and which of the first 20 are numeric or carry a decimal point.
#pragma once

#include <QByteArray>

#include <cstdint>

class CLdbRecordInfo {
public:
    virtual ~CLdbRecordInfo() = default;

    // Keeps the bytes (the length modulo 65536) and classifies the fields.
    void SetData(const char* bytes, uint32_t length);
    // The index-th field (0 or less: the first); empty past the last. Never reads past
    // the record, also when its last field has no NUL.
    QByteArray GetField(int index) const;

    uint16_t length = 0;
    QByteArray data;
    uint32_t numericMask = 0;  // bit i: field i is numeric
    uint32_t decimalMask = 0;  // bit i: field i holds a decimal point
};
