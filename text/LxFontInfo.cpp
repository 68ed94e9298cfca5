/*
 * Implements the font record: a LOGFONT with full name, style name, size, effects and colour, its
 * binding to installed faces and its three stored forms. Resolve is the central path: it looks the
 * face up, lets SelectFaceVariant choose a style variant from the fonts panel, and TakeFaceFrom
 * copies that into the record while width, size and effects stay. Loading from XML ends in
 * Resolve; the two binary forms restore the names as stored and only refresh the glyph flag. Size
 * and lfHeight must agree, so code that replaces logFont calls SetSize afterwards.
 */
#include "text/LxFontInfo.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormat.h"
#include "platform/LxXmlElement.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxFontCatalog.h"
#include "text/FontPanel.h"

#include <algorithm>
#include <cstring>

namespace {

// Name fields of the ANSI block, in bytes including the terminator. They fix the offsets in
// FromAnsiBlock: 28 + 32 = 60, 60 + 64 = 124, 124 + 32 = 156.
constexpr int kAnsiFaceSize = 32;
constexpr int kAnsiFullSize = 64;
constexpr int kAnsiStyleSize = 32;

// Faces written by the program's editions for another platform, replaced only when the face
// is not installed here. The maker's own label faces have no rows: none exist here.
constexpr struct {
    const char16_t* face;
    const char16_t* replacement;
} kFaceSubstitutes[] = {
    {u"Osaka", u"ＭＳ Ｐゴシック"},
    {u"Osaka−等幅", u"ＭＳ ゴシック"},
    {u"ヒラギノ角ゴ Pro W3", u"ＭＳ Ｐゴシック"},
    {u"ヒラギノ角ゴ Pro W6", u"ＭＳ Ｐゴシック"},
    {u"ヒラギノ角ゴ Std W8", u"ＭＳ Ｐゴシック"},
    {u"ヒラギノ丸ゴ Pro W4", u"ＭＳ Ｐゴシック"},
    {u"ヒラギノ明朝 Pro W3", u"ＭＳ Ｐ明朝"},
    {u"ヒラギノ明朝 Pro W6", u"ＭＳ Ｐ明朝"},
};

// Little-endian on any machine. Going through unsigned keeps negative values exact: -110 becomes
// the bytes 92 FF FF FF.
void PutInt32(QByteArray& out, int32_t value)
{
    const auto u = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xFF));
}

int32_t GetInt32(QByteArrayView in, qsizetype offset)
{
    uint32_t u = 0;
    // The cast to uint8_t stops a byte of 0x80 or more from being sign-extended over the higher
    // bytes. The caller has checked the block length.
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(uint8_t(in[offset + i])) << (8 * i);
    return int32_t(u);
}

// Writes the full capacity whatever the length of the name, low byte first, because the fields
// that follow are found by fixed offsets.
void PutWideField(QByteArray& out, const WCHAR* field, int capacity)
{
    for (int i = 0; i < capacity; ++i) {
        out.append(char(field[i] & 0xFF));
        out.append(char(field[i] >> 8));
    }
}

// A stored name may lack its terminator: it never reads past its field, and the record keeps
// room for its own.
void GetWideField(QByteArrayView in, qsizetype offset, WCHAR* field, int capacity)
{
    std::fill(field, field + capacity, WCHAR(0));
    for (int i = 0; i < capacity - 1; ++i) {
        const auto unit = WCHAR(uint8_t(in[offset + 2 * i]) | (uint8_t(in[offset + 2 * i + 1]) << 8));
        if (unit == 0)
            break;
        field[i] = unit;
    }
}

// The name in the ANSI code page, cut so that no double-byte character loses its trail byte.
void PutAnsiField(QByteArray& out, const WCHAR* field, int wideCapacity, int capacity)
{
    QByteArray bytes = LxCodePage::FromUnicode(NameFromField(field, wideCapacity), LxCodePage::CP_ACP);
    const int ansi = LxCodePage::Ansi();
    int keep = 0;
    while (keep < bytes.size()) {
        // A double-byte character is taken whole or not at all. With a capacity of 32, sixteen
        // such characters need 32 bytes; the loop stops at 30, since the next two would take the
        // place of the terminator.
        const int step = LxCodePage::IsLeadByte(ansi, uint8_t(bytes[keep])) ? 2 : 1;
        if (keep + step > capacity - 1)
            break;
        keep += step;
    }
    bytes.truncate(keep);
    // At least one zero is added, as the loop keeps no more than capacity - 1 bytes.
    bytes.append(QByteArray(capacity - keep, '\0'));
    out.append(bytes);
}

void GetAnsiField(QByteArrayView in, qsizetype offset, int capacity, WCHAR* field, int wideCapacity)
{
    const QByteArrayView bytes = in.sliced(offset, capacity);
    // A field without a zero byte is taken at its full width and never beyond it.
    const qsizetype end = bytes.indexOf('\0');
    const QString text = LxCodePage::ToUnicode(end < 0 ? bytes : bytes.first(end), LxCodePage::CP_ACP);
    std::fill(field, field + wideCapacity, WCHAR(0));
    CopyToNameField(field, wideCapacity, text);
}

// Writes 28 bytes: five 32-bit numbers, then eight single bytes. GetLogFontNumbers depends on this
// exact order.
void PutLogFontNumbers(QByteArray& out, const LOGFONTW& lf)
{
    PutInt32(out, lf.lfHeight);
    PutInt32(out, lf.lfWidth);
    PutInt32(out, lf.lfEscapement);
    PutInt32(out, lf.lfOrientation);
    PutInt32(out, lf.lfWeight);
    for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision,
                   lf.lfQuality, lf.lfPitchAndFamily})
        out.append(char(b));
}

void GetLogFontNumbers(QByteArrayView in, LOGFONTW& lf)
{
    lf.lfHeight = GetInt32(in, 0);
    lf.lfWidth = GetInt32(in, 4);
    lf.lfEscapement = GetInt32(in, 8);
    lf.lfOrientation = GetInt32(in, 12);
    lf.lfWeight = GetInt32(in, 16);
    // Listed in the order in which PutLogFontNumbers writes the bytes, from offset 20 on.
    BYTE* bytes[] = {&lf.lfItalic, &lf.lfUnderline, &lf.lfStrikeOut, &lf.lfCharSet, &lf.lfOutPrecision,
                     &lf.lfClipPrecision, &lf.lfQuality, &lf.lfPitchAndFamily};
    for (int i = 0; i < 8; ++i)
        *bytes[i] = BYTE(in[20 + i]);
}

}  // namespace

// Cuts the text to fit and zeroes the rest of the field, so there is always a terminator and no
// remnant of a longer name gets into a stored block.
void CopyToNameField(WCHAR* field, int capacity, QStringView text)
{
    int n = int(std::min<qsizetype>(text.size(), capacity - 1));
    // A cut between the halves of a surrogate pair would leave an invalid character, so the first
    // half goes too: a long name in a field of 32 then keeps 30 units instead of 31.
    if (n > 0 && n < text.size() && QChar::isHighSurrogate(text[n - 1].unicode()))
        --n;
    for (int i = 0; i < n; ++i)
        field[i] = text[i].unicode();
    std::fill(field + n, field + capacity, WCHAR(0));
}

QString NameFromField(const WCHAR* field, int capacity)
{
    int n = 0;
    // The capacity bounds the search, so a field filled to its end needs no terminator.
    while (n < capacity && field[n] != 0)
        ++n;
    return QString(reinterpret_cast<const QChar*>(field), n);
}

BYTE CharsetFromCodePage(int codePage)
{
    // Both 0 and -1 stand for the system's ANSI code page; when that is unknown as well, the
    // answer is DEFAULT_CHARSET.
    if (codePage == 0 || codePage == -1) {
        codePage = LxCodePage::Ansi();
        if (codePage == 0 || codePage == -1)
            return DEFAULT_CHARSET;
    }
    switch (codePage) {
    case 1250: return 238;
    case 1251: return 204;
    case 1252: return 0;
    case 1253: return 161;
    case 1254: return 162;
    case 1255:
    case 28598:
    case 38598: return 177;
    case 1257: return 186;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    case 1: return 0;
    default: return DEFAULT_CHARSET;
    }
}

void SetAverageCharWidth(LOGFONTW& logFont)
{
    // The width must be 0 while measuring, so that the font is created with its natural
    // proportions; it stays 0 when no font can be created or measured.
    logFont.lfWidth = 0;
    const LxFont font(logFont);
    TEXTMETRICW tm;
    if (font.IsValid() && font.GetTextMetrics(&tm))
        logFont.lfWidth = tm.tmAveCharWidth;
}

void CLxFontInfo::Clear()
{
    logFont = LOGFONTW();
    std::fill(std::begin(fullName), std::end(fullName), WCHAR(0));
    std::fill(std::begin(styleName), std::end(styleName), WCHAR(0));
    effect = underline = strikeout = flags = complexScript = fontType = 0;
    textColor = 0;
    reserved = nullptr;
    size = orgSize = kDefaultSize;
    // A negative height asks Windows for the character height without internal leading, which is
    // what a point size means.
    logFont.lfHeight = -kDefaultSize;
}

int CLxFontInfo::ClampSize(int value)
{
    return std::clamp(value, kMinSize, kMaxSize);
}

// Changes size and height together, so a size of 110 gives lfHeight -110. Values out of range are
// clamped, and orgSize is left alone.
void CLxFontInfo::SetSize(int value)
{
    size = ClampSize(value);
    logFont.lfHeight = -size;
}

int CLxFontInfo::StyleFlags() const
{
    return (logFont.lfItalic ? LxFontFlag::Italic : 0) | (logFont.lfWeight >= 500 ? LxFontFlag::Bold : 0);
}

QString CLxFontInfo::FaceName() const
{
    return NameFromField(logFont.lfFaceName, LF_FACESIZE);
}

void CLxFontInfo::SetFaceName(QStringView face)
{
    CopyToNameField(logFont.lfFaceName, LF_FACESIZE, face);
}

QString CLxFontInfo::FullName() const
{
    return NameFromField(fullName, LF_FULLFACESIZE);
}

QString CLxFontInfo::StyleName() const
{
    return NameFromField(styleName, LF_FACESIZE);
}

void CLxFontInfo::SetStyleName(QStringView style)
{
    CopyToNameField(styleName, LF_FACESIZE, style);
}

void CLxFontInfo::FromEnumLogFont(const ENUMLOGFONTEXW& font)
{
    NamesFromEnumLogFont(font);
    // Creates a font to query it, which is why the enumeration of installed faces calls
    // NamesFromEnumLogFont directly.
    UpdateGlyphFlag();
}

void CLxFontInfo::NamesFromEnumLogFont(const ENUMLOGFONTEXW& font)
{
    logFont = font.elfLogFont;
    // The names are copied once more, over the plain copy of logFont, to zero whatever follows
    // their terminators. Size is not touched, so lfHeight is the enumerated font's until SetSize
    // runs.
    CopyToNameField(logFont.lfFaceName, LF_FACESIZE, NameFromField(font.elfLogFont.lfFaceName, LF_FACESIZE));
    CopyToNameField(fullName, LF_FULLFACESIZE, NameFromField(font.elfFullName, LF_FULLFACESIZE));
    CopyToNameField(styleName, LF_FACESIZE, NameFromField(font.elfStyle, LF_FACESIZE));
}

// Takes face, style, weight, character set and script marks from the variant; width, size, effects
// and colour remain the record's own.
void CLxFontInfo::TakeFaceFrom(const CLxFontInfo& variant)
{
    const LONG width = logFont.lfWidth;
    logFont = variant.logFont;
    std::copy(std::begin(variant.fullName), std::end(variant.fullName), fullName);
    std::copy(std::begin(variant.styleName), std::end(variant.styleName), styleName);
    logFont.lfWidth = width;
    // Needed after the assignment of logFont, which brought the variant's height.
    SetSize(size);
    flags = variant.flags;
    // Follows the flags, because the variant's glyph bit may be unset or belong to another height.
    UpdateGlyphFlag();
    complexScript = variant.complexScript;
    fontType = variant.fontType;
}

// Binds the record to the variant of a face closest to the wanted italic and bold bits. An empty
// name falls back to the first installed face, or to the double-byte fallback if none is listed.
void CLxFontInfo::SelectFaceVariant(const QString& face, int wanted)
{
    if (face.isEmpty()) {
        const auto& installed = CFontPanel::InstalledFonts();
        CLxFontInfo picked = installed.empty() ? CFontPanel::MultiByteFallback() : installed.front();
        picked.flags = wanted;
        TakeFaceFrom(picked);
        return;
    }
    if (LxFontCatalog::FindFace(face).isEmpty()) {
        // A face that is not installed keeps its names, so that a layout read and saved here
        // keeps the faces it came with; the font matcher picks the face that draws it.
        logFont.lfItalic = (wanted & LxFontFlag::Italic) ? 255 : 0;
        // The weight changes only when it is on the wrong side of 500: a wanted bold leaves 600
        // alone, while an unwanted 700 becomes 400.
        if ((wanted & LxFontFlag::Bold) && logFont.lfWeight < 500)
            logFont.lfWeight = FW_BOLD;
        else if (!(wanted & LxFontFlag::Bold) && logFont.lfWeight >= 500)
            logFont.lfWeight = FW_NORMAL;
        flags = wanted;
        SetSize(size);
        UpdateGlyphFlag();
        return;
    }

    std::vector<CLxFontInfo> variants;
    CFontPanel::BuildFaceVariants(face, variants, DEFAULT_CHARSET);
    const bool italic = (wanted & LxFontFlag::Italic) != 0;
    const bool bold = (wanted & LxFontFlag::Bold) != 0;
    auto isItalic = [](const CLxFontInfo& v) { return v.logFont.lfItalic != 0; };
    auto isBold = [](const CLxFontInfo& v) { return v.logFont.lfWeight >= 500; };
    const CLxFontInfo* chosen = nullptr;
    // Three passes with falling demands: italic and bold both match, then italic alone, then bold
    // alone. A face with just bold and bold italic, asked for plain italic, fails the first pass
    // and gets bold italic in the second.
    for (const auto& v : variants)
        if (!chosen && isItalic(v) == italic && isBold(v) == bold)
            chosen = &v;
    for (const auto& v : variants)
        if (!chosen && isItalic(v) == italic)
            chosen = &v;
    for (const auto& v : variants)
        if (!chosen && isBold(v) == bold)
            chosen = &v;
    // Nothing matched, as when a regular style is wanted from a face that only has bold italic.
    if (!chosen && !variants.empty())
        chosen = &variants.front();
    CLxFontInfo picked = chosen ? *chosen : CFontPanel::MultiByteFallback();
    // The flags record what was asked for, even if the chosen variant differs from it.
    picked.flags = wanted;
    TakeFaceFrom(picked);
}

// Takes the wanted style from logFont, not from flags, so weight and italic have to be set before
// the call. The result is always 1.
int CLxFontInfo::Resolve()
{
    const LONG width = logFont.lfWidth;
    const QString installed = LxFontCatalog::FindFace(FaceName());
    SelectFaceVariant(installed.isEmpty() ? FaceName() : installed, StyleFlags());
    logFont.lfWidth = width;
    SetSize(size);
    UpdateGlyphFlag();
    return 1;
}

void CLxFontInfo::UpdateGlyphFlag()
{
    const LxFont font(logFont);
    // Without a usable font the flag keeps its previous value.
    if (!font.IsValid())
        return;
    if (font.GetFontLanguageInfo() & FLI_GLYPHS)
        flags |= LxFontFlag::Glyphs;
    else
        flags &= ~LxFontFlag::Glyphs;
}

// Returns 0 for a character set outside the double-byte list, 2 for the system's own and 1 for
// another one. On code page 932, listed set 128 gives 2 and listed set 134 gives 1.
int CLxFontInfo::GetMultiByteCharsetKind() const
{
    const auto& dbcs = CFontPanel::DbcsCharsets();
    if (std::find(dbcs.begin(), dbcs.end(), logFont.lfCharSet) == dbcs.end())
        return 0;
    const int codePage = LxCodePage::Ansi();
    const BYTE system = codePage == 0 ? DEFAULT_CHARSET : CharsetFromCodePage(codePage);
    return logFont.lfCharSet == system ? 2 : 1;
}

BOOL CLxFontInfo::IsComplexScriptFont() const
{
    if (logFont.lfCharSet == HEBREW_CHARSET || logFont.lfCharSet == ARABIC_CHARSET)
        return TRUE;
    // A face listed with another character set can still cover these scripts; the enumeration
    // marked such entries by face name.
    const QString face = FaceName();
    for (const auto& f : CFontPanel::InstalledFonts())
        if (f.complexScript && f.FaceName() == face)
            return TRUE;
    return FALSE;
}

// A step of -1 enlarges, -2 reduces, and any other value is a new size in tenths of a point.
void CLxFontInfo::StepSize(int step)
{
    if (step == -1) {
        // The limits are exclusive here and inclusive when reducing, so that a step down undoes a
        // step up: 100 grows by 20 to 120, and 120 shrinks by 20 to 100.
        const int inc = size < 100 ? 10 : size < 240 ? 20 : size < 400 ? 40 : 80;
        size += inc;
        if (logFont.lfWidth != 0)
            logFont.lfWidth += inc / 2;
    } else if (step == -2) {
        const int dec = size <= 100 ? 10 : size <= 240 ? 20 : size <= 400 ? 40 : 80;
        size = std::max(kMinSize, size - dec);
        if (logFont.lfWidth > 0) {
            // A width that would fall to 0 or below is left as it is, since 0 would mean the
            // natural width.
            if (logFont.lfWidth - dec / 2 > 0)
                logFont.lfWidth -= dec / 2;
        } else if (logFont.lfWidth < 0) {
            logFont.lfWidth -= dec / 2;
        }
    } else {
        size = std::max(kMinSize, step);
        // An absolute size drops any stretching of the characters.
        logFont.lfWidth = 0;
    }
    // Applies the upper limit and brings lfHeight into line.
    SetSize(size);
}

// The field order is the format: numbers at 0, names at 28, 92 and 220, then five values from 284,
// ending at 304. Text colour, orgSize and the script marks are not part of it.
QByteArray CLxFontInfo::ToStoredBlock() const
{
    QByteArray out;
    out.reserve(kStoredBlockSize);
    PutLogFontNumbers(out, logFont);
    PutWideField(out, logFont.lfFaceName, LF_FACESIZE);
    PutWideField(out, fullName, LF_FULLFACESIZE);
    PutWideField(out, styleName, LF_FACESIZE);
    for (int v : {effect, underline, strikeout, size, flags})
        PutInt32(out, v);
    return out;
}

bool CLxFontInfo::FromStoredBlock(QByteArrayView block)
{
    // Rejected before anything is changed, so a short block leaves the record as it was; surplus
    // bytes are ignored.
    if (block.size() < kStoredBlockSize)
        return false;
    GetLogFontNumbers(block, logFont);
    GetWideField(block, 28, logFont.lfFaceName, LF_FACESIZE);
    GetWideField(block, 92, fullName, LF_FULLFACESIZE);
    GetWideField(block, 220, styleName, LF_FACESIZE);
    effect = GetInt32(block, 284);
    underline = GetInt32(block, 288);
    strikeout = GetInt32(block, 292);
    // Also replaces the lfHeight read from the block, so a size outside the range is corrected in
    // both places.
    SetSize(GetInt32(block, 296));
    flags = GetInt32(block, 300);
    // The stored glyph bit describes the font of the machine that wrote the block, so it is
    // determined again here.
    UpdateGlyphFlag();
    return true;
}

// The same layout as the wide block, but with byte-sized names in the system's ANSI code page,
// which makes it 176 bytes long. Characters outside that code page cannot be kept.
QByteArray CLxFontInfo::ToAnsiBlock() const
{
    QByteArray out;
    out.reserve(kAnsiBlockSize);
    PutLogFontNumbers(out, logFont);
    PutAnsiField(out, logFont.lfFaceName, LF_FACESIZE, kAnsiFaceSize);
    PutAnsiField(out, fullName, LF_FULLFACESIZE, kAnsiFullSize);
    PutAnsiField(out, styleName, LF_FACESIZE, kAnsiStyleSize);
    for (int v : {effect, underline, strikeout, size, flags})
        PutInt32(out, v);
    return out;
}

bool CLxFontInfo::FromAnsiBlock(QByteArrayView block)
{
    if (block.size() < kAnsiBlockSize)
        return false;
    GetLogFontNumbers(block, logFont);
    // The names are decoded with the code page of the reading system, so they match only if the
    // writer used the same one.
    GetAnsiField(block, 28, kAnsiFaceSize, logFont.lfFaceName, LF_FACESIZE);
    GetAnsiField(block, 60, kAnsiFullSize, fullName, LF_FULLFACESIZE);
    GetAnsiField(block, 124, kAnsiStyleSize, styleName, LF_FACESIZE);
    effect = GetInt32(block, 156);
    underline = GetInt32(block, 160);
    strikeout = GetInt32(block, 164);
    SetSize(GetInt32(block, 168));
    flags = GetInt32(block, 172);
    UpdateGlyphFlag();
    return true;
}

// On saving, only the attributes below are written; style name, full name and flags are not, and
// loading gets them back through Resolve when the face is installed.
void CLxFontInfo::XmlSerialize(CLayoutPackage* package, LxXmlElement owner, BOOL saving)
{
    const QString effects = QString::fromLatin1(kFontEffectNames);
    if (saving) {
        const LxXmlElement info = package->CreateElement(QStringLiteral("text:lxFontInfo"), owner);
        const LxXmlElement lf = package->CreateElement(QStringLiteral("text:logFont"), info);
        SetStringAttribute(QStringLiteral("name"), FaceName(), lf);
        SetStringAttribute(QStringLiteral("width"), logFont.lfWidth ? FormatLength(logFont.lfWidth) : QStringLiteral("0"), lf);
        SetBoolAttribute(QStringLiteral("italic"), logFont.lfItalic != 0, lf);
        SetIntAttribute(QStringLiteral("weight"), logFont.lfWeight, lf);
        SetIntAttribute(QStringLiteral("charSet"), logFont.lfCharSet, lf);
        SetIntAttribute(QStringLiteral("pitchAndFamily"), logFont.lfPitchAndFamily, lf);
        const LxXmlElement ext = package->CreateElement(QStringLiteral("text:fontExt"), info);
        SetEnumAttribute(QStringLiteral("effect"), effect, ext, effects);
        SetIntAttribute(QStringLiteral("underline"), underline, ext);
        SetIntAttribute(QStringLiteral("strikeout"), strikeout, ext);
        SetStringAttribute(QStringLiteral("size"), FormatLength(size), ext);
        SetStringAttribute(QStringLiteral("orgSize"), FormatLength(orgSize), ext);
        SetColorAttribute(QStringLiteral("textColor"), textColor, ext);
        return;
    }

    const LxXmlElement info = GetChildElement(QStringLiteral("text:lxFontInfo"), owner, 0);
    LxXmlElement lf, ext;
    if (info) {
        lf = GetChildElement(QStringLiteral("text:logFont"), info, 0);
        ext = GetChildElement(QStringLiteral("text:fontExt"), info, 0);
    }
    SetFaceName(GetStringAttribute(QStringLiteral("name"), lf, QStringLiteral("Arial")));
    // Negative widths are read as 0, the natural width.
    logFont.lfWidth = std::max(0, ParseLength(GetStringAttribute(QStringLiteral("width"), lf, QStringLiteral("0"))));
    logFont.lfItalic = GetBoolAttribute(QStringLiteral("italic"), lf, FALSE) ? 255 : 0;
    logFont.lfWeight = GetIntAttribute(QStringLiteral("weight"), lf, FW_NORMAL);
    logFont.lfCharSet = BYTE(GetIntAttribute(QStringLiteral("charSet"), lf, DEFAULT_CHARSET));
    logFont.lfPitchAndFamily = BYTE(GetIntAttribute(QStringLiteral("pitchAndFamily"), lf, 0));
    effect = GetEnumAttribute(QStringLiteral("effect"), ext, effects, LxFontEffect::NoEffect);
    underline = GetIntAttribute(QStringLiteral("underline"), ext, 0);
    strikeout = GetIntAttribute(QStringLiteral("strikeout"), ext, 0);
    SetSize(ParseLength(GetStringAttribute(QStringLiteral("size"), ext, QStringLiteral("11pt"))));
    // The size just read becomes the default for a missing orgSize: 110 is offered as 11 points,
    // so the two start equal. This is why size has to be read first.
    const QString sizeText = LxFormat::Sprintf(u"%fpt", {size / 10.0});
    orgSize = ParseLength(GetStringAttribute(QStringLiteral("orgSize"), ext, sizeText));
    // A non-zero orgSize never stays below the size, while 0 is kept as it is.
    if (orgSize != 0 && orgSize < size)
        orgSize = size;
    textColor = GetColorAttribute(QStringLiteral("textColor"), ext, textColor);

    flags = 0;
    const QString face = FaceName();
    for (const auto& row : kFaceSubstitutes) {
        // Done before Resolve, which would otherwise keep the name of a missing face.
        if (face == QStringView(row.face) && LxFontCatalog::FindFace(face).isEmpty()) {
            SetFaceName(QStringView(row.replacement));
            break;
        }
    }
    Resolve();
    // Resolve leaves the requested style in the flags; this adds the italic and bold of the
    // variant actually taken.
    flags |= StyleFlags();
}

// Returns 1 when any compared property differs. Character width, orgSize and flags are not
// compared, so records that differ only there count as equal.
int CLxFontInfo::Differs(const CLxFontInfo& a, const CLxFontInfo& b)
{
    return a.size != b.size || a.logFont.lfWeight != b.logFont.lfWeight || a.logFont.lfItalic != b.logFont.lfItalic ||
                   a.logFont.lfCharSet != b.logFont.lfCharSet || a.FaceName() != b.FaceName() ||
                   a.StyleName() != b.StyleName() || a.effect != b.effect || a.underline != b.underline ||
                   a.strikeout != b.strikeout || a.textColor != b.textColor
               ? 1
               : 0;
}
