#include "barcode/engine/BcdZintSymbol.h"

#include "barcode/BcdData.h"
#include "barcode/engine/BcdDataCheck.h"
#include "barcode/engine/BcdProtocolTable.h"

#include <zint.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

struct ZintSymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool AllDigits(std::string_view data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The rows zint makes for a linear symbol: POSTNET's tall and short bars, else one.
int ExpectedRows(const BcdProtocolRow& row)
{
    return row.widening == BcdWidening::postal ? 2 : 1;
}

// zint 2.11 writes a human-readable text longer than its 127 bytes over the fields after it
// (rows, width, the pattern) and still reports success, so nothing of such a symbol is trusted.
bool ZintResultIntact(const zint_symbol& symbol, const BcdProtocolRow& row)
{
    constexpr int kZintMaxRows = int(sizeof zint_symbol::encoded_data / sizeof zint_symbol::encoded_data[0]);
    constexpr int kZintMaxWidth = int(sizeof zint_symbol::encoded_data[0]) * 8;
    return std::memchr(symbol.text, 0, sizeof symbol.text) != nullptr && symbol.rows == ExpectedRows(row) &&
           symbol.width >= 1 && symbol.width <= kZintMaxWidth && symbol.rows <= kZintMaxRows;
}

// The POSTNET check digit: the digits and it sum to a multiple of ten.
char PostnetCheckDigit(std::string_view digits)
{
    int sum = 0;
    for (char c : digits)
        sum += c - '0';
    return char('0' + (10 - sum % 10) % 10);
}

}  // namespace

const BcdZintSymbol& BcdZintSymbol::Get(const BcdProtocolRow& row, std::string_view data, bool check, int ratio)
{
    // One entry is enough: every call of a build and of its drawings has the same data.
    thread_local BcdZintSymbol kept;
    if (!kept.Matches(row, data, check, ratio)) {
        kept.m_protocol = row.protocol;
        kept.m_data.assign(data);
        kept.m_check = check;
        kept.m_ratio = ratio;
        kept.Encode(row, data, check);
    }
    return kept;
}

bool BcdZintSymbol::Matches(const BcdProtocolRow& row, std::string_view data, bool check, int ratio) const
{
    return m_protocol == row.protocol && m_data == data && m_check == check && m_ratio == ratio;
}

void BcdZintSymbol::Refuse(std::string message)
{
    m_error = std::move(message);
    m_rows.clear();
    m_text.clear();
}

void BcdZintSymbol::Encode(const BcdProtocolRow& row, std::string_view data, bool check)
{
    m_error.clear();
    m_rows.clear();
    m_text.clear();
    if (row.symbology == 0)
        return Refuse("protocol " + std::to_string(row.protocol) + " is not encoded by this engine");

    std::unique_ptr<zint_symbol, ZintSymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return Refuse("out of memory");
    symbol->symbology = row.symbology;
    symbol->input_mode = DATA_MODE;
    std::string input(data);
    switch (row.protocol) {
    case 0:  // Code 39: mod 43
    case 1:  // ITF: mod 10
        symbol->option_2 = check ? 1 : 0;
        break;
    case 6:  // Codabar: mod 16, shown in the text
        symbol->option_2 = check ? 2 : 0;
        break;
    case 8: {
        std::string reason;
        if (!BcdDataCheck::Gs1Bracketed(data, &input, &reason))
            return Refuse(reason);
        // zint shows the element strings in parentheses, as long as the bracketed form.
        if (input.size() >= sizeof symbol->text)
            return Refuse("the human-readable text of the GS1 data would be longer than " +
                          std::to_string(sizeof symbol->text - 1) + " bytes");
        symbol->input_mode = GS1_MODE;
        break;
    }
    default: break;
    }
    if (row.addOnDigits > 0) {
        // zint takes the add-on after a plus sign; the data holds the digits only.
        if (!AllDigits(data))
            return Refuse("the data must be digits");
        input.insert(size_t(data.size()) - size_t(row.addOnDigits), 1, '+');
    }

    const int result =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()), int(input.size()));
    if (result >= ZINT_ERROR)
        return Refuse(symbol->errtxt);
    // zint gives every fault of GS1 data (a wrong check digit, a date that does not exist) this
    // warning and builds the symbol anyway: it would carry other data than was meant.
    if (result == ZINT_WARN_NONCOMPLIANT && symbol->input_mode == GS1_MODE)
        return Refuse(symbol->errtxt);
    if (!ZintResultIntact(*symbol, row))
        return Refuse("zint made no usable symbol of the data");

    for (int y = 0; y < symbol->rows; ++y) {
        std::vector<bool> bits(size_t(symbol->width));
        for (int x = 0; x < symbol->width; ++x)
            bits[size_t(x)] = (symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1;
        m_rows.push_back(std::move(bits));
    }

    const std::string shown(reinterpret_cast<const char*>(symbol->text));
    switch (row.protocol) {
    case 0:  // without the start and stop asterisks
        std::remove_copy(shown.begin(), shown.end(), std::back_inserter(m_text), '*');
        break;
    case 7:  // zint shows UTF-8 and blanks for control characters; we show the bytes
        m_text.assign(data);
        break;
    case 9:  // zint shows no text
        m_text.assign(data);
        m_text += PostnetCheckDigit(data);
        break;
    case 11:
    case 12:  // thirteen digits, then the add-on
        std::remove_copy(shown.begin(), shown.end(), std::back_inserter(m_text), '+');
        break;
    default: m_text = shown; break;
    }
    if (m_text.size() > size_t(_BCDDATA::TextSize))
        Refuse("the text is longer than " + std::to_string(_BCDDATA::TextSize) + " bytes");
}
