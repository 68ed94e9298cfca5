// The font of a piece of text: a logical font record, the face's full and style names and the
// program's own typographic attributes. Copied by value; stored as a 304-byte block (Unicode
// layouts), a 176-byte block (older ANSI layouts) and as "text:lxFontInfo" in XML.
#pragma once

#include "platform/LxTypes.h"
#include "platform/text/LxTextTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class CLayoutPackage;
class LxXmlElement;

// Text effects; their XML names are the words of kFontEffectNames in this order.
namespace LxFontEffect {
enum : int { NoEffect, ShadowLight, Shadow, Horizontal, Outline, Surround, FrameOut, Reversal };
}
inline constexpr const char* kFontEffectNames = "NOEFFECT,SHADOWLIGHT,SHADOW,HORIZONTAL,OUTLINE,SURROUND,FRAMEOUT,REVERSAL";

// Bits of CLxFontInfo::flags.
namespace LxFontFlag {
enum : int { Italic = 0x1, Bold = 0x2, Glyphs = 0x80 };
}

class CLxFontInfo {
public:
    static constexpr int kMinSize = 10;
    static constexpr int kMaxSize = 9999;
    static constexpr int kDefaultSize = 288;
    static constexpr int kStoredBlockSize = 304;
    static constexpr int kAnsiBlockSize = 176;

    CLxFontInfo() { Clear(); }

    void Clear();
    void FromEnumLogFont(const ENUMLOGFONTEXW& font);
    // As FromEnumLogFont, but the glyph flag is left as it is: setting it opens the face, and
    // a list of faces reads only their names, character sets and types (a record taken from
    // it gets its flag in TakeFaceFrom).
    void NamesFromEnumLogFont(const ENUMLOGFONTEXW& font);
    void TakeFaceFrom(const CLxFontInfo& variant);
    void SelectFaceVariant(const QString& face, int wantedFlags);
    int Resolve();
    void UpdateGlyphFlag();
    int GetMultiByteCharsetKind() const;
    BOOL IsComplexScriptFont() const;
    void StepSize(int step);
    // 1 when the records differ in size, weight, italic, charset, face, style, effect,
    // underline, strike-out or text colour.
    static int Differs(const CLxFontInfo& a, const CLxFontInfo& b);

    // Sets `size` (clamped to 10..9999) and lfHeight = -size.
    void SetSize(int value);
    static int ClampSize(int value);
    // Italic and bold bits as they follow from lfItalic and lfWeight.
    int StyleFlags() const;

    QString FaceName() const;
    void SetFaceName(QStringView face);
    QString FullName() const;
    QString StyleName() const;
    void SetStyleName(QStringView style);

    QByteArray ToStoredBlock() const;
    // Reads the first 304 bytes; false (and nothing changed) when fewer are given.
    bool FromStoredBlock(QByteArrayView block);
    QByteArray ToAnsiBlock() const;
    bool FromAnsiBlock(QByteArrayView block);

    // `owner` is the element of the record's owner; the record is its "text:lxFontInfo" child.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement owner, BOOL saving);

    bool operator==(const CLxFontInfo&) const = default;

    LOGFONTW logFont;
    WCHAR fullName[LF_FULLFACESIZE];
    WCHAR styleName[LF_FACESIZE];
    int effect;
    int underline;
    int strikeout;
    int size;
    int flags;
    int orgSize;
    int complexScript;
    int fontType;
    COLORREF textColor;
    void* reserved;
};

// The GDI character set of a code page; 0 and -1 stand for the ANSI code page.
BYTE CharsetFromCodePage(int codePage);
// lfWidth = the average character width of the font the record makes.
void SetAverageCharWidth(LOGFONTW& logFont);
// Copies `text` into a fixed name field, cut to leave room for the terminator.
void CopyToNameField(WCHAR* field, int capacity, QStringView text);
// The name in a fixed field: up to the first terminator, never beyond the field.
QString NameFromField(const WCHAR* field, int capacity);
