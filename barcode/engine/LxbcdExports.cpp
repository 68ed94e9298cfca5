// The entry points of libLxbcd.so. Every call checks the record it is given: a length word
// above 511, data without its zero inside the field, a pass word other than 0-2 or a ratio
// word other than 0-2 is refused, and nothing is read or written outside the record.
#include "barcode/BcdEngineAbi.h"
#include "barcode/engine/BcdDataCheck.h"
#include "barcode/engine/BcdModuleRow.h"
#include "barcode/engine/BcdProtocolTable.h"
#include "barcode/engine/BcdZintSymbol.h"

#include <algorithm>
#include <cstring>
#include <string>

// Answers a C caller's questions about protocols and data, and builds module patterns into the
// record it passes. The questions are settled from the protocol table and the data check.
// Bcd_GetBarcode tests the words of the record, has BcdZintSymbol encode the data, widens the row
// through BcdModuleRow and packs the result as bits. Each pass is a call of its own, and the
// symbol kept from the call before spares encoding the same data twice.
#define LXBCD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kLxbcdVersion = 220;

// A refusal: no modules, and the reason where the text would be, for tools to show.
int RefuseRecord(_BCDDATA* record, const std::string& reason)
{
    // Clearing the field keeps the pattern of an earlier call from being taken for this one.
    std::memset(record->modules, 0, sizeof record->modules);
    record->moduleCount = 0;
    // A long reason is cut to the field and gets no closing zero; textLength alone says where it
    // ends.
    const size_t length = std::min(reason.size(), sizeof record->text);
    std::memcpy(record->text, reason.data(), length);
    record->textLength = uint16_t(length);
    return 0;
}

}  // namespace

LXBCD_EXPORT int Bcd_GetVersion()
{
    return kLxbcdVersion;
}

LXBCD_EXPORT int Bcd_CheckProtocol(int protocol)
{
    return BcdProtocolTable::Find(protocol) ? 1 : 0;
}

// Either pointer may be null when the caller wants only the other limit. An unknown protocol sets
// both to 0.
LXBCD_EXPORT int Bcd_GetProtocolLimit(int protocol, int* minimum, int* maximum)
{
    const BcdProtocolRow* row = BcdProtocolTable::Find(protocol);
    if (minimum)
        *minimum = row ? row->minLength : 0;
    if (maximum)
        *maximum = row ? row->maxLength : 0;
    return row ? 1 : 0;
}

LXBCD_EXPORT int Bcd_CheckData(int protocol, const char* data, char* out, int /*mode*/, int /*doubleByte*/)
{
    if (!data || !out)
        return 0;
    // A refusal thus leaves an empty string. The output must not be the data's own buffer, or this
    // would empty the data before it is checked.
    out[0] = 0;
    const BcdProtocolRow* row = BcdProtocolTable::Find(protocol);
    std::string accepted;
    // The data is read up to its first zero. Its length is not held against the protocol's limits
    // here; Bcd_CheckDataLength does that.
    if (!row || !BcdDataCheck::Check(*row, data, &accepted))
        return 0;
    // Never longer than the data, so it fits the caller's buffer of the data's length + 1.
    std::memcpy(out, accepted.c_str(), accepted.size() + 1);
    return 1;
}

LXBCD_EXPORT int Bcd_CheckDataLength(int protocol, int length)
{
    const BcdProtocolRow* row = BcdProtocolTable::Find(protocol);
    return row && length >= row->minLength && length <= row->maxLength ? 1 : 0;
}

LXBCD_EXPORT int Bcd_GetControlParam(int /*protocol*/, int /*index*/)
{
    return 0;
}

LXBCD_EXPORT int Bcd_GetBarcode(_BCDDATA* record)
{
    if (!record)
        return 0;
    const int length = record->dataLength;
    if (length > _BCDDATA::MaxDataLength)
        return RefuseRecord(record, "the data length word is above " + std::to_string(_BCDDATA::MaxDataLength));
    const void* zero = std::memchr(record->data, 0, sizeof record->data);
    // The first zero must stand exactly at the length word: "1234" with a length of 5 is refused,
    // and so is data with a zero in its middle.
    if (!zero || static_cast<const char*>(zero) - record->data != length)
        return RefuseRecord(record, "the data does not end with its zero at the length word");
    const int variant = record->pass;
    if (variant > 2)
        return RefuseRecord(record, "pass word " + std::to_string(variant) + " is not 0, 1 or 2");
    const int ratio = record->ratio;
    if (ratio > 2)
        return RefuseRecord(record, "ratio word " + std::to_string(ratio) + " is not 0, 1 or 2");

    // The pass flag shares the word with the protocol number and must be taken off before the
    // table is searched.
    const bool secondPass = (record->protocol & BcdEngineAbi::SecondPassFlag) != 0;
    const int protocol = record->protocol & ~BcdEngineAbi::SecondPassFlag;
    const BcdProtocolRow* row = BcdProtocolTable::Find(protocol);
    if (!row)
        return RefuseRecord(record, "protocol " + std::to_string(protocol) + " is not supported");
    if (length < row->minLength || length > row->maxLength)
        return RefuseRecord(record, "the data must have " + std::to_string(row->minLength) + " to " +
                                        std::to_string(row->maxLength) + " bytes");

    // The reference is to this thread's one kept symbol, which the next Get with other data
    // overwrites, so it must not outlive this call.
    const BcdZintSymbol& symbol =
        BcdZintSymbol::Get(*row, std::string_view(record->data, size_t(length)), record->checkDigit != 0, ratio);
    if (!symbol.IsValid())
        return RefuseRecord(record, symbol.Error());
    const std::vector<bool> modules = BcdModuleRow::Make(*row, symbol, variant, ratio, secondPass);
    // This has to come before the packing below, which writes by module index without a bound of
    // its own.
    if (modules.size() > size_t(_BCDDATA::MaxModules))
        return RefuseRecord(record, "the symbol has more than " + std::to_string(_BCDDATA::MaxModules) + " modules");

    // The loop only sets bits, so the field must start at zero. The lowest bit comes first: module
    // 10 is bit 2 of byte 1.
    std::memset(record->modules, 0, sizeof record->modules);
    for (size_t x = 0; x < modules.size(); ++x)
        if (modules[x])
            record->modules[x >> 3] |= uint8_t(1u << (x & 7));
    record->moduleCount = uint16_t(modules.size());
    const std::string& text = symbol.Text();
    // No cut is needed as in RefuseRecord, because the encoder has already refused a text above
    // TextSize.
    std::memcpy(record->text, text.data(), text.size());
    record->textLength = uint16_t(text.size());
    return 1;
}

#undef LXBCD_EXPORT
