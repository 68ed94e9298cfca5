/*
 * Converts text between UTF-16 and a numbered code page by mapping the number to an ICU converter
 * name, opening a converter for that one call and closing it on return. Code page 0 stands for the
 * process-wide ANSI page, which is looked up at each conversion, so SetAnsi affects later calls. A
 * null result means the conversion failed; the two ANSI helpers at the end turn that into an empty
 * string.
 */
#include "platform/LxCodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

// Never CP_ACP and always a page icuName lists, because SetAnsi filters what goes in;
// openConverter can therefore resolve CP_ACP in one step.
std::atomic<int> g_ansi{1252};

const char* icuName(int cp)
{
    switch (cp) {
    case 874: return "windows-874-2000";
    case 932: return "ibm-943_P15A-2003";
    case 936: return "windows-936-2000";
    case 949: return "windows-949-2000";
    case 950: return "windows-950-2000";
    case 1250: return "ibm-5346_P100-1998";
    case 1251: return "ibm-5347_P100-1998";
    case 1252: return "ibm-5348_P100-1997";
    case 1253: return "ibm-5349_P100-1998";
    case 1254: return "ibm-5350_P100-1998";
    case 1255: return "ibm-9447_P100-2002";
    case 1256: return "ibm-9448_X100-2005";
    case 1257: return "ibm-9449_P100-2002";
    case 1258: return "ibm-5354_P100-1998";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

struct ConverterDeleter {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterDeleter>;

ConverterPtr openConverter(int cp)
{
    if (cp == LxCodePage::CP_ACP)
        cp = LxCodePage::Ansi();
    const char* name = icuName(cp);
    // An unlisted page is converted as 1252 rather than refused, so 437 gives 1252 bytes; callers
    // that care must ask IsSupported first.
    if (!name)
        name = icuName(1252);
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(name, &err));
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

struct SubstContext {
    bool used = false;
};

// Marks that a default character was needed, then substitutes as usual.
void U_CALLCONV fromUCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits,
                              int32_t length, UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err)
{
    // Other reasons, such as closing the converter, bring no character. The close also comes after
    // FromUnicode's ctx has been destroyed, so context must not be touched outside this test.
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        static_cast<SubstContext*>(const_cast<void*>(context))->used = true;
        *err = U_ZERO_ERROR;
        // ICU calls in with the error already set; unless it is cleared first, this write does
        // nothing and the conversion stops.
        ucnv_cbFromUWriteBytes(args, "?", 1, 0, err);
    }
}

}  // namespace

int LxCodePage::Ansi() { return g_ansi.load(); }

void LxCodePage::SetAnsi(int codePage)
{
    // A 0 from FromCharset, meaning no page, equals CP_ACP and leaves the current page as it is.
    if (IsSupported(codePage) && codePage != CP_ACP)
        g_ansi = codePage;
}

int LxCodePage::FromCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

bool LxCodePage::IsSupported(int codePage) { return codePage == CP_ACP || icuName(codePage) != nullptr; }

QByteArray LxCodePage::FromUnicode(QStringView text, int codePage, bool* usedDefault)
{
    if (usedDefault)
        *usedDefault = false;
    if (text.isEmpty())
        return QByteArray("");
    ConverterPtr c = openConverter(codePage);
    if (!c)
        return QByteArray();
    SubstContext ctx;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c.get(), fromUCallback, &ctx, nullptr, nullptr, &err);
    // Characters a code page has no place for take their best fit where the code page has
    // one (the yen sign on 932's backslash byte), as the system's own conversion does.
    ucnv_setFallback(c.get(), true);
    // The macro gives (length + 10) times the largest character size: 5 units take 15 bytes in
    // 1252 and 30 in 932.
    const int32_t cap = UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(c.get()));
    QByteArray out(cap, Qt::Uninitialized);
    err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c.get(), out.data(), cap, reinterpret_cast<const UChar*>(text.utf16()),
                                      int32_t(text.size()), &err);
    if (U_FAILURE(err))
        return QByteArray();
    out.truncate(n);
    if (usedDefault)
        *usedDefault = ctx.used;
    return out;
}

QString LxCodePage::ToUnicode(QByteArrayView bytes, int codePage)
{
    if (bytes.isEmpty())
        return QStringLiteral("");
    ConverterPtr c = openConverter(codePage);
    if (!c)
        return QString();
    // Two units per byte plus two spare, so 3 bytes get 8 units. Malformed bytes become U+FFFD
    // through ICU's default callback and do not fail the call.
    const int32_t cap = int32_t(bytes.size()) * 2 + 2;
    QString out(cap, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), cap, bytes.data(),
                                    int32_t(bytes.size()), &err);
    if (U_FAILURE(err))
        return QString();
    out.truncate(n);
    return out;
}

bool LxCodePage::IsLeadByte(int codePage, unsigned char b)
{
    if (codePage == CP_ACP)
        codePage = Ansi();
    switch (codePage) {
    // The gap from 0xA0 to 0xDF covers the single-byte katakana, so 0xB1 is no lead byte here but
    // is one in 936.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
    }
}

QByteArray WideToMultiByte(const QString& wide, bool* usedDefault, int codePage)
{
    return LxCodePage::FromUnicode(wide, codePage, usedDefault);
}

QString MultiByteToWide(const QByteArray& narrow, int codePage) { return LxCodePage::ToUnicode(narrow, codePage); }

QString AnsiToWideString(const QByteArray& narrow)
{
    const QString wide = LxCodePage::ToUnicode(narrow, LxCodePage::CP_ACP);
    return wide.isNull() ? QStringLiteral("") : wide;
}

QByteArray WideToAnsiString(const QString& wide)
{
    const QByteArray narrow = LxCodePage::FromUnicode(wide, LxCodePage::CP_ACP);
    return narrow.isNull() ? QByteArray("") : narrow;
}
