/*
 * Decides whether the bytes of a request suit the symbology of its protocol row. GS1 data is
 * judged as a whole by parsing it into element strings, all other data byte by byte against the
 * row's charset, building the accepted copy on the way. The encoder calls Gs1Bracketed too, so
 * check and encoding rest on the same parse.
 */
#include "barcode/engine/BcdDataCheck.h"

#include "barcode/LxGs1ElementString.h"
#include "barcode/engine/BcdProtocolTable.h"

#include <cstring>
#include <string>

namespace {

bool IsCheckDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool InSet(const char* set, char c)
{
    // strchr also finds the string's own terminating zero, so without the first test a zero byte
    // would belong to every set.
    return c != 0 && std::strchr(set, c) != nullptr;
}

}  // namespace

bool BcdDataCheck::Gs1Bracketed(std::string_view data, std::string* bracketed, std::string* reason)
{
    LxGs1ElementString gs1;
    if (!gs1.Parse(QByteArrayView(data.data(), qsizetype(data.size())), LxGs1ElementString::linearMark)) {
        *reason = "not a GS1 element string (byte " + std::to_string(gs1.FaultPosition() + 1) + ")";
        return false;
    }
    bracketed->assign(gs1.Bracketed().constData(), size_t(gs1.Bracketed().size()));
    if (bracketed->find_first_of("()") != std::string::npos) {
        *reason = "parentheses in GS1 data";
        return false;
    }
    return true;
}

bool BcdDataCheck::Check(const BcdProtocolRow& row, std::string_view data, std::string* accepted)
{
    // A refusal inside the loop leaves the characters before the bad one here, so the content
    // counts only when the answer is true.
    accepted->clear();
    if (data.empty() || row.symbology == 0)
        return false;
    if (row.charset == BcdCharset::gs1) {
        std::string bracketed;
        std::string reason;
        if (!Gs1Bracketed(data, &bracketed, &reason))
            return false;
        // The data goes back as it came, not bracketed; the encoder brackets it again for itself.
        accepted->assign(data);
        return true;
    }
    for (char c : data) {
        switch (row.charset) {
        case BcdCharset::code39:
            if (!IsCheckDigit(c) && !InSet("ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", c))
                return false;
            break;
        case BcdCharset::digits:
            if (!IsCheckDigit(c))
                return false;
            break;
        case BcdCharset::codabar:
            if (c >= 'a' && c <= 'd')
                c = char(c - 'a' + 'A');
            else if (!IsCheckDigit(c) && !InSet("-$:/.+ABCD", c))
                return false;
            break;
        case BcdCharset::postal:
            if (c == '-' || c == ' ')
                continue;
            if (!IsCheckDigit(c))
                return false;
            break;
        default: break;
        }
        accepted->push_back(c);
    }
    // Postal data of hyphens and blanks alone, such as "- -", passes the loop with nothing kept.
    if (accepted->empty())
        return false;
    return true;
}
