#include "barcode/CustomerBarcode.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kCustomerPositions = 20;
constexpr int kCustomerHyphen = 10;
constexpr int kCustomerCc1 = 11;
constexpr int kCustomerCc4 = 14;

// The three bars of each character value: the digits 0-9, "-" (10) and the control characters
// CC1-CC8 (11-18), as the postal service publishes them.
constexpr std::array<const char*, 19> kCustomerBarTable = {
    "144", "114", "132", "312", "123", "141", "321", "213", "231", "411",
    "414", "324", "342", "234", "432", "243", "423", "441", "111",
};
constexpr const char* kCustomerStartCode = "13";
constexpr const char* kCustomerStopCode = "31";

// The 20 character values of the data, filled with CC4.
std::array<int, kCustomerPositions> CustomerPositions(const QString& data)
{
    std::array<int, kCustomerPositions> positions{};
    int used = 0;
    for (const QChar ch : data.toUpper()) {
        if (used == kCustomerPositions)
            break;
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9') {
            positions[size_t(used++)] = c - u'0';
        } else if (c == u'-') {
            positions[size_t(used++)] = kCustomerHyphen;
        } else if (c >= u'A' && c <= u'Z') {
            // A letter is a control character (CC1 A-J, CC2 K-T, CC3 U-Z) and a digit; in the
            // last position only the control character fits.
            const int letter = c - u'A';
            positions[size_t(used++)] = kCustomerCc1 + letter / 10;
            if (used < kCustomerPositions)
                positions[size_t(used++)] = letter % 10;
        }
    }
    for (; used < kCustomerPositions; ++used)
        positions[size_t(used)] = kCustomerCc4;
    return positions;
}

}  // namespace

int EncodeCustomerBarcode(_CUSTOMERBARCODE* request)
{
    const std::array<int, kCustomerPositions> positions = CustomerPositions(request->data);
    int sum = 0;
    for (const int value : positions)
        sum += value;
    const int check = (19 - sum % 19) % 19;

    std::fill(std::begin(request->bars), std::end(request->bars), uint8_t(0));
    int count = 0;
    const auto put = [&](const char* kinds) {
        for (; *kinds; ++kinds, ++count) {
            const auto kind = uint8_t(*kinds - '0');
            request->bars[count / 2] |= count % 2 == 0 ? uint8_t(kind << 4) : kind;
        }
    };
    put(kCustomerStartCode);
    for (const int value : positions)
        put(kCustomerBarTable[size_t(value)]);
    put(kCustomerBarTable[size_t(check)]);
    put(kCustomerStopCode);
    request->barCount = count;
    return count;
}
