/*
 * Converts text to ANSI within a byte limit by searching for the longest prefix that fits, since
 * one character may take several bytes.
 */
#include "platform/WideToAnsi.h"

#include "platform/LxCodePage.h"

#include <cstring>

QByteArray WideToAnsiLimited(QStringView text, int maxBytes)
{
    if (maxBytes <= 0)
        return QByteArray();
    QByteArray all = LxCodePage::FromUnicode(text);
    if (all.size() <= maxBytes)
        return all;
    // The longest prefix whose conversion fits; conversions of prefixes only grow.
    qsizetype lo = 0;
    qsizetype hi = text.size();
    // lo characters always fit and hi never do, so lo is the answer once they are neighbours.
    while (hi - lo > 1) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (LxCodePage::FromUnicode(text.left(mid)).size() <= maxBytes)
            lo = mid;
        else
            hi = mid;
    }
    // Ending on a high surrogate would split a pair, so the whole character is left out.
    if (lo > 0 && text[lo - 1].isHighSurrogate())
        --lo;
    return LxCodePage::FromUnicode(text.left(lo));
}

int WideToAnsiBuffer(char* buffer, QStringView wide, int size)
{
    if (size <= 0)
        return (!buffer && size == 0) ? int(LxCodePage::FromUnicode(wide).size()) + 1 : 0;
    if (!buffer)
        return 0;
    // One byte is kept for the terminator; size 1 gives an empty string and the answer 1.
    const QByteArray bytes = WideToAnsiLimited(wide, size - 1);
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
    return int(bytes.size()) + 1;
}
