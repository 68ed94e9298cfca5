/*
 * Implements a run of text: characters under one font record, or a single object character that
 * stands for an embedded object the run owns. InsertChars, RemoveChars and AppendRun change the
 * characters together with the glyph arrays; before that they call KeepMemoGlyphs, because the
 * kept shaping may still be held in those arrays. Between an edit and the next shaping the arrays
 * may be shorter than the text, so the readers test their bounds. The archive record is written
 * and read in one fixed field order, while the XML form carries the font, the length and the
 * object.
 */
#include "text/LxString.h"

#include "layout/LxEmbeddedObjects.h"
#include "layout/LxObj.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/PackageLimits.h"
#include "layout/LxDoc.h"
#include "platform/Archive.h"
#include "platform/Exception.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxResourceStrings.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxScriptCache.h"
#include "platform/text/LxScriptShape.h"
#include "resources/CnStringIds.h"
#include "text/FontObj.h"
#include "text/TextObj.h"

#include <algorithm>
#include <memory>

IMPLEMENT_SERIAL(CLxString, CObject, 1)

namespace {

constexpr UINT kStringBlank = CnStr::RangeBlank;

bool IsThai(WCHAR c) { return c >= 0x0E00 && c <= 0x0E7F; }
bool IsThaiConsonant(WCHAR c) { return c >= 0x0E01 && c <= 0x0E2F; }
// 0x0E33 is in none of these classes, because IsValidThaiInput has a rule of its own for it.
bool IsThaiAboveBelowVowel(WCHAR c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || c == 0x0E47 || c == 0x0E4D; }
bool IsThaiToneMark(WCHAR c) { return c >= 0x0E48 && c <= 0x0E4C; }

// Looks at single UTF-16 units. The ranges leave out the surrogates, so a character stored as a
// surrogate pair does not count.
bool IsCJKChar(char16_t c)
{
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool HasCJKText(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return IsCJKChar(c.unicode()); });
}

// Erases [index, index + n) of an array that may be shorter than the text.
template <class T>
void EraseRange(std::vector<T>& v, int index, int n)
{
    if (index >= int(v.size()))
        return;
    // The range is cut at the array's end: with 5 entries, index 3 and n 4 erase entries 3 and 4.
    const int end = std::min(int(v.size()), index + n);
    v.erase(v.begin() + index, v.begin() + end);
}

// Skips `n` bytes of an archive in small pieces, so that a count taken from a file never
// sizes an allocation; a count beyond the data ends in the end-of-file exception.
void SkipBytes(CArchive& ar, uint64_t n)
{
    BYTE buffer[512];
    while (n > 0) {
        const UINT piece = UINT(std::min<uint64_t>(n, sizeof(buffer)));
        ar.EnsureRead(buffer, piece);
        n -= piece;
    }
}

// One character as the older records store it: its byte, or lead byte x 256 + trail byte.
WORD ToAnsiCode(char16_t c, bool& lost)
{
    bool usedDefault = false;
    const QByteArray bytes = WideToMultiByte(QString(QChar(c)), &usedDefault, LxCodePage::CP_ACP);
    // The flag is raised here but not lowered, so a caller can pass the same one for a whole text
    // and ask once at the end.
    lost = lost || usedDefault || bytes.isEmpty();
    // Bytes 0x82 0xA0 become 0x82A0; FromAnsiCode splits them again by the same rule, a code above
    // 0xFF being two bytes.
    if (bytes.size() >= 2)
        return WORD((uint8_t(bytes[0]) << 8) | uint8_t(bytes[1]));
    return bytes.isEmpty() ? WORD('?') : WORD(uint8_t(bytes[0]));
}

char16_t FromAnsiCode(WORD code)
{
    QByteArray bytes;
    if (code > 0xFF)
        bytes.append(char(code >> 8));
    bytes.append(char(code & 0xFF));
    const QString wide = MultiByteToWide(bytes, LxCodePage::CP_ACP);
    return wide.isEmpty() ? u'?' : wide.at(0).unicode();
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------

CLxString::CLxString()
{
    fontInfo.Clear();
    Init();
}

CLxString::CLxString(const CLxFontInfo& font)
{
    Init();
    fontInfo = font;
}

CLxString::CLxString(const CTextObj& obj)
{
    Init();
    TakeObjectSettings(obj);
}

void CLxString::TakeObjectSettings(const CTextObj& obj)
{
    fontInfo = obj.fontInfo;
    // A full turn is 3600 here: an object angle of 45 becomes 450 and 360 becomes 0. A negative
    // angle keeps its sign.
    angle = (obj.m_nAngle * 10) % 3600;
    vertical = obj.vertical ? 1 : 0;
    SetCharSpace(obj.charSpace);
    backColor = obj.GetColor(3);
}

// Takes characters and settings without the embedded object, the glyph arrays or the kept shaping,
// so the new run has to be shaped for itself. Assign is the copy that brings the arrays and a
// clone of the object.
CLxString::CLxString(const CLxString& other) : CObject()
{
    Init();
    text = other.text;
    CopySettings(other);
}

void CLxString::CopySettings(const CLxString& other)
{
    fontInfo = other.fontInfo;
    textAlign = other.textAlign;
    angle = other.angle;
    vertical = other.vertical;
    charSpace = other.charSpace;
    lineEnd = other.lineEnd;
    lineEndLogical = other.lineEndLogical;
    backColor = other.backColor;
}

CLxString::~CLxString() = default;

// Resets the layout values and deletes the object, but leaves the characters, the font and the
// glyph arrays alone. It has to run before TakeObjectSettings or CopySettings, whose values it
// would otherwise overwrite with defaults.
void CLxString::Init()
{
    itemIndex = -1;
    itemCharPos = 0;
    analysis = SCRIPT_ANALYSIS();
    penX = penY = 0;
    width = height = ascent = leftOverhang = rightOverhang = 0;
    textAlign = 24;
    backColor = 0xFFFFFF;
    angle = 0;
    vertical = 0;
    charSpace = 0;
    embeddedObject = nullptr;
    reservedArray = {0};
    // Fresh runs share one zeroed record, which spares each an allocation and lets outlineMetrics
    // be read before any shaping. It is const because many runs point to it.
    static const auto zeroed = std::make_shared<const OUTLINETEXTMETRICW>();
    outlineMetrics = zeroed;
}

WCHAR CLxString::BlankChar()
{
    // The length of a resource string decides: two or more characters select the wide blank
    // U+3000, otherwise the plain space. The choice is made on the first call and kept for later
    // ones.
    static const WCHAR blank = LxResourceStrings::LoadString(kStringBlank).size() > 1 ? WCHAR(0x3000) : WCHAR(0x20);
    return blank;
}

// ---- Characters --------------------------------------------------------------------------

WCHAR CLxString::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        AfxThrowInvalidArgException();
    return text.at(index).unicode();
}

void CLxString::SetAt(int index, WCHAR ch)
{
    if (index < 0 || index >= GetSize())
        AfxThrowInvalidArgException();
    // The arrays still describe the former character until the run is shaped again.
    text[index] = QChar(ch);
}

void CLxString::SetString(const QString& chars)
{
    // Unlike InsertChars this adds no placeholders, so the arrays can differ in length from the
    // new text until the next shaping.
    text = chars;
}

// The run takes ownership and deletes the object it held; null just deletes.
void CLxString::SetEmbeddedObject(CLxObj* obj)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the object and leave the
    // run pointing at it.
    if (obj != embeddedObject.get())
        embeddedObject.reset(obj);
}

void CLxString::Assign(const CLxString& s)
{
    if (&s == this)
        return;
    // Has to come before the arrays are overwritten, as they may hold the kept shaping.
    KeepMemoGlyphs(true);
    text = s.text;
    fontInfo = s.fontInfo;
    // Every layout scalar but the reserved value, which stays the run's own.
    const int reserved = reservedValue;
    // Assigns the base part alone, so a field added to CLxStringLayoutFields is copied without a
    // change here. It also copies the reserved value, hence the save before and the restore after.
    static_cast<CLxStringLayoutFields&>(*this) = s;
    reservedValue = reserved;
    glyphMetrics = s.glyphMetrics;
    outlineMetrics = s.outlineMetrics;
    visAttrs = s.visAttrs;
    advances = s.advances;
    glyphOffsets = s.glyphOffsets;
    clusters = s.clusters;
    glyphs = s.glyphs;
    reservedArray = s.reservedArray;
    charExtra = s.charExtra;
    // The run owns its object, so sharing the pointer would delete it twice.
    embeddedObject = s.embeddedObject ? s.embeddedObject->Clone() : nullptr;
}

// Makes a used run ready for another text. Clearing a vector keeps its storage, so a run filled
// again with text of similar length need hardly allocate.
void CLxString::Renew(const CTextObj& obj)
{
    // Every value as CLxString(obj) gives it; the arrays only emptied.
    KeepMemoGlyphs(true);
    SetEmbeddedObject(nullptr);
    text.clear();
    visAttrs.clear();
    advances.clear();
    glyphOffsets.clear();
    clusters.clear();
    glyphs.clear();
    glyphMetrics.clear();
    charExtra.clear();
    lineAscent = lineDescent = 0;
    lineEnd = lineEndLogical = lineEndB = lineEndLogicalB = 0;
    plainVerticalFace = 0;
    effectUnit = 1;
    indent = naturalCharWidth = aspectDirection = 0;
    reservedValue = startExtra = printCorrection = 0;
    keepsShaping = true;
    // The kept shaping answers only for the same characters, font and item, whichever run asks;
    // without its glyphs it answers only for the run that was shaped.
    if (shapeMemo && shapeMemo->held == ShapeMemo::Held::None)
        shapeMemo.reset();
    // Same order as in the constructor: defaults first, then the object's font, angle, direction,
    // spacing and back colour over them.
    Init();
    TakeObjectSettings(obj);
}

void CLxString::InsertChars(int index, const WCHAR* chars, int n)
{
    // An index equal to the size appends. Null characters are accepted when n is 0.
    if (index < 0 || index > GetSize() || n < 0 || (n > 0 && !chars))
        AfxThrowInvalidArgException();
    if (n == 0)
        return;
    text.insert(index, reinterpret_cast<const QChar*>(chars), n);
    InsertPlaceholders(index, n);
}

void CLxString::InsertChars(int index, const QString& chars)
{
    if (index < 0 || index > GetSize())
        AfxThrowInvalidArgException();
    const int n = int(chars.size());
    if (n == 0)
        return;
    // An empty run shares the string instead of copying its characters.
    if (text.isEmpty())
        text = chars;
    else
        text.insert(index, chars);
    InsertPlaceholders(index, n);
}

void CLxString::InsertPlaceholders(int index, int n)
{
    // Placeholders until the next shaping: not measured, not shaped.
    KeepMemoGlyphs(false);
    GLYPHMETRICS unmeasured;
    unmeasured.gmBlackBoxX = UINT(-1);
    // An array shorter than the text takes the values at its end: index 5 in an array of 3 entries
    // inserts at 3.
    const auto put = [index, n](auto& v, const auto& value) {
        // A new run's arrays are filled, not opened up.
        if (v.empty())
            v.assign(size_t(n), value);
        else
            v.insert(v.begin() + std::min(index, int(v.size())), size_t(n), value);
    };
    // Clusters get no placeholders here; FitClustersToText brings that array to the length of the
    // text.
    put(glyphMetrics, unmeasured);
    put(advances, 0);
    put(glyphOffsets, GOFFSET());
    put(glyphs, WORD(0xFFFF));
}

void CLxString::RemoveChars(int index, int n)
{
    // A negative index counts as 0, and a negative or too large n means up to the end: of 10
    // characters, index 7 with n -1 removes the last 3.
    index = std::max(0, index);
    const int after = std::max(0, GetSize() - index);
    if (n < 0 || n > after)
        n = after;
    if (n <= 0)
        return;
    // Removing even one character deletes the embedded object too, since an object's run has
    // nothing but its object character to stand for it.
    SetEmbeddedObject(nullptr);
    KeepMemoGlyphs(false);
    text.remove(index, n);
    EraseRange(glyphMetrics, index, n);
    EraseRange(glyphOffsets, index, n);
    EraseRange(advances, index, n);
    EraseRange(glyphs, index, n);
    EraseRange(clusters, index, n);
    // The entries are glyph indexes, so those behind the gap move down by n. Removing 2 at index 2
    // from 0 1 2 3 4 5 leaves 0 1 4 5, which becomes 0 1 2 3.
    for (WORD& c : clusters) {
        if (c >= index)
            c = WORD(std::max(int(c) - n, index - 1));
    }
}

// Tells whether `ch` may be typed at `position`, judged by the characters before it. At the start
// of the run everything is accepted, since there is nothing in the run to judge by.
BOOL CLxString::IsValidThaiInput(int position, WCHAR ch) const
{
    if (position <= 0)
        return TRUE;
    if (position > GetSize())
        AfxThrowInvalidArgException();
    const WCHAR p = text.at(position - 1).unicode();
    if (p == 0x20 && (IsThaiToneMark(ch) || IsThaiAboveBelowVowel(ch)))
        return FALSE;
    // A tone mark sits on a consonant or on a vowel that is itself above or below one.
    if (IsThaiToneMark(ch))
        return IsThaiConsonant(p) || IsThaiAboveBelowVowel(p);
    if (IsThaiAboveBelowVowel(ch))
        return IsThaiConsonant(p);
    // This vowel may follow a consonant directly or with one tone mark between them: 0x0E01 0x0E48
    // 0x0E33 is accepted, 0x0E48 0x0E33 at the start of a run is not.
    if (ch == 0x0E33) {
        if (IsThaiConsonant(p))
            return TRUE;
        return IsThaiToneMark(p) && position >= 2 && IsThaiConsonant(text.at(position - 2).unicode());
    }
    return TRUE;
}

void CLxString::AppendRun(const CLxString& other)
{
    // Inserting a vector's own range into itself is undefined, so a run is not appended to itself.
    if (&other == this)
        return;
    KeepMemoGlyphs(false);
    text += other.text;
    glyphMetrics.insert(glyphMetrics.end(), other.glyphMetrics.begin(), other.glyphMetrics.end());
    advances.insert(advances.end(), other.advances.begin(), other.advances.end());
    glyphs.insert(glyphs.end(), other.glyphs.begin(), other.glyphs.end());
    glyphOffsets.insert(glyphOffsets.end(), other.glyphOffsets.begin(), other.glyphOffsets.end());
    // The appended run now forms the end of this one, so its line end values replace the old ones.
    lineEnd = other.lineEnd;
    lineEndLogical = other.lineEndLogical;
    lineEndB = other.lineEndB;
    lineEndLogicalB = other.lineEndLogicalB;
    // Clusters were not joined above, and letters may connect across the seam, so the whole run is
    // shaped anew.
    Shape();
}

void CLxString::FitClustersToText()
{
    if (clusters.size() == size_t(GetSize()))
        return;
    // The characters changed since the run was shaped: the kept shaping its arrays hold goes,
    // as the next shaping replaces it.
    if (shapeMemo && shapeMemo->held == ShapeMemo::Held::Run)
        shapeMemo->held = ShapeMemo::Held::None;
    // Entries added here are 0 until shaping sets them.
    clusters.resize(size_t(GetSize()));
}

// Appends to `out` without clearing it, so a caller can collect several runs. An object
// contributes its own text; the object character itself is not passed on.
void CLxString::GetText(QString& out) const
{
    if (GetSize() == 1 && text.at(0).unicode() == kObjectChar) {
        if (embeddedObject) {
            QString objectText;
            embeddedObject->GetText(objectText);
            out += objectText;
        }
        return;
    }
    out += text;
}

int CLxString::GetLineEndKind() const
{
    // A carriage return as the last character takes precedence over lineEnd.
    if (!text.isEmpty() && text.back().unicode() == kCR)
        return 1;
    return lineEnd ? 2 : 0;
}

int CLxString::ClusterStart(int index) const
{
    index = std::clamp(index, 0, GetSize());
    // Characters of one cluster share an entry: with clusters 0 1 1 1 4, index 3 goes back to 1.
    // An index at the end of the text is returned as it is.
    while (index > 0 && index < int(clusters.size()) && clusters[size_t(index)] == clusters[size_t(index - 1)])
        --index;
    return index;
}

int CLxString::CharExtraAt(int index) const
{
    // The array may be empty or shorter than the text; characters beyond it have no extra.
    return index >= 0 && index < int(charExtra.size()) ? int(charExtra[size_t(index)]) : 0;
}

// Shapes the text in the candidate face up to twice. The first pass uses the run's own script, and
// any result but "script not in font" counts as support. The second drops the script and then
// looks for missing characters among the glyphs.
BOOL CLxString::IsTextSupportedByFont(const CLxFontInfo& font) const
{
    const int n = GetSize();
    if (n == 0)
        return TRUE;
    LOGFONTW lf = font.logFont;
    lf.lfEscapement = 0;
    const LxFont f(lf);
    if (!f.IsValid())
        return FALSE;
    // A copy, because the script is replaced below and the run's own item must stay as it is.
    SCRIPT_ANALYSIS sa = analysis;
    sa.fNoGlyphIndex = font.GetMultiByteCharsetKind() != 0 && !analysis.fRTL;
    // One character can give several glyphs, so there is room to spare: 10 characters get 36
    // slots.
    const int maxGlyphs = 2 * n + 16;
    std::vector<WORD> g(static_cast<size_t>(maxGlyphs)), c(static_cast<size_t>(maxGlyphs));
    std::vector<SCRIPT_VISATTR> va(static_cast<size_t>(maxGlyphs));
    int count = 0;
    LxScriptCache cache;
    const auto* chars = reinterpret_cast<const WCHAR*>(text.utf16());
    // What the face itself covers, without the faces linked to it.
    HRESULT hr =
        LxScriptShape(f, &cache, chars, n, maxGlyphs, &sa, g.data(), c.data(), va.data(), &count, LxFaceLinking::Off);
    if (hr != USP_E_SCRIPT_NOT_IN_FONT)
        return TRUE;
    // Has to be taken before the script is replaced, as the glyph test below asks whether the
    // original script is complex.
    const SCRIPT_PROPERTIES& props = LxScriptGetProperties(sa.eScript);
    sa.eScript = SCRIPT_UNDEFINED;
    hr = LxScriptShape(f, &cache, chars, n, maxGlyphs, &sa, g.data(), c.data(), va.data(), &count, LxFaceLinking::Off);
    if (hr == USP_E_SCRIPT_NOT_IN_FONT)
        return FALSE;
    SCRIPT_FONTPROPERTIES fp;
    LxScriptGetFontProperties(f, &fp);
    for (int i = 0; i < count; ++i) {
        const WORD glyph = g[size_t(i)];
        // The default glyph means a missing character, and so does the invalid one unless the face
        // uses the same glyph as its blank. A glyph without width is normal for the marks of
        // complex scripts and counts as missing elsewhere.
        if (glyph == fp.wgDefault || (glyph == fp.wgInvalid && glyph != fp.wgBlank) || (va[size_t(i)].fZeroWidth && !props.fComplex))
            return FALSE;
    }
    return TRUE;
}

void CLxString::SetFontInfo(const CLxFontInfo& font, int mask)
{
    // The mask decides whether the face is tested, not which fields are taken: with mask 2 the
    // whole record is taken without a test.
    const bool faceChange = mask == -1 || (mask & (1 | 4));
    // The names are compared first, so the costly trial shaping is done just for a different face.
    // When that fails, the names, italic and character set stay with the old face.
    if (faceChange && (font.FullName() != fontInfo.FullName() || font.StyleName() != fontInfo.StyleName()) && !IsTextSupportedByFont(font)) {
        // The new face cannot show the text: keep the face, take size and attributes.
        fontInfo.logFont.lfWidth = font.logFont.lfWidth;
        fontInfo.logFont.lfHeight = font.logFont.lfHeight;
        fontInfo.logFont.lfWeight = font.logFont.lfWeight;
        fontInfo.size = font.size;
        fontInfo.orgSize = font.orgSize;
        fontInfo.effect = font.effect;
        fontInfo.underline = font.underline;
        fontInfo.strikeout = font.strikeout;
        fontInfo.textColor = font.textColor;
    } else {
        fontInfo = font;
    }
    // The object gets the run's resulting record rather than `font`, so it follows when the old
    // face was kept. Without an object both casts give null.
    if (auto* textBearing = dynamic_cast<CFontObj*>(embeddedObject.get()))
        textBearing->SetFontInfo(fontInfo);
    else if (auto* symbol = dynamic_cast<LxEmbeddedSymbol*>(embeddedObject.get()))
        symbol->FitFrameToGlyph(fontInfo.size);
}

void CLxString::SetVertical(BOOL value)
{
    vertical = value ? 1 : 0;
    // The direction is passed on to a date and time object or a nested text; a nested text with
    // combined characters keeps its own.
    if (auto* dateTime = dynamic_cast<LxEmbeddedDateTime*>(embeddedObject.get()))
        dateTime->SetVerticalInRun(vertical);
    else if (auto* nested = dynamic_cast<CTextObj*>(embeddedObject.get()); nested && !nested->combinedChars)
        nested->vertical = vertical;  // the text style path of the object takes this over when it lands
}

BOOL CLxString::HasCJKChars() const
{
    if (!text.isEmpty() && text.at(0).unicode() == kObjectChar && embeddedObject) {
        if (const auto* dateTime = dynamic_cast<const LxEmbeddedDateTime*>(embeddedObject.get()))
            return dateTime->HasCjkText();
        // Objects that show text are judged by that text.
        if (IsEmbeddedDateTime(embeddedObject.get()) || IsEmbeddedTextObject(embeddedObject.get())) {
            QString shown;
            embeddedObject->GetText(shown);
            return HasCJKText(shown);
        }
        // Any other object is treated like a CJK character.
        return TRUE;
    }
    return HasCJKText(text);
}

// ---- Character tests ---------------------------------------------------------------------

int CLxString::CountBreakUnits() const
{
    // Counts the pieces into which the run can be divided. A new piece starts at each character
    // except inside a cluster, between two Thai characters of a left-to-right run, or between two
    // non-spaces of a horizontal right-to-left run. Four right-to-left characters x, y, space, z
    // give 3: xy, the space and z.
    const int n = GetSize();
    if (n == 0)
        return 0;
    const bool ltr = !analysis.fRTL;
    const bool rtl = analysis.fRTL && !vertical;
    // Asked of every run of every line: the arrays are read through pointers.
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
    const WORD* cluster = clusters.data();
    // Characters beyond the cluster array count as clusters of their own.
    const int clustered = std::min(n, int(clusters.size()));
    int units = 1;
    for (int i = 1; i < n; ++i) {
        if (i < clustered && cluster[i] == cluster[i - 1])
            continue;
        const char16_t before = chars[i - 1], at = chars[i];
        if (ltr ? IsThai(before) && IsThai(at) : rtl && at != 0x20 && before != 0x20)
            continue;
        ++units;
    }
    return units;
}

BOOL CLxString::IsInsideCluster(int pos, BOOL byCluster) const
{
    const int n = GetSize();
    if (pos < 0 || pos >= n)
        return FALSE;
    // In a right-to-left run a position is mirrored unless the caller gives it in cluster order:
    // of 5 characters, position 2 becomes 3.
    if (!byCluster && analysis.fRTL)
        pos = n - pos;
    return pos > 0 && pos < int(clusters.size()) && clusters[size_t(pos)] == clusters[size_t(pos - 1)];
}

BOOL CLxString::IsNoBreakPair(int pos, BOOL logical) const
{
    const int n = GetSize();
    if (pos <= 0 || pos >= n)
        return FALSE;
    // The same pair rule as in CountBreakUnits, for a single position; the two must agree, or the
    // count would not match the places where the run may be divided.
    if (!analysis.fRTL)
        return IsThai(text.at(pos - 1).unicode()) && IsThai(text.at(pos).unicode());
    if (vertical)
        return FALSE;
    int a = pos, b = pos - 1;
    // A visual position is counted from the other end: with 5 characters, position 2 compares
    // characters 2 and 3, whereas the logical position 2 compares 2 and 1.
    if (!logical) {
        a = n - pos - 1;
        b = n - pos;
    }
    if (a < 0 || b < 0 || a >= n || b >= n)
        return FALSE;
    return text.at(a).unicode() != 0x20 && text.at(b).unicode() != 0x20;
}

BOOL CLxString::IsZeroAdvanceChar(int charIndex) const
{
    if (vertical || charIndex < 0 || charIndex >= int(clusters.size()))
        return FALSE;
    // The cluster entry is the index of the character's glyph, which leads from the character to
    // its advance.
    const int glyph = clusters[size_t(charIndex)];
    return glyph < int(advances.size()) && advances[size_t(glyph)] == 0;
}

BOOL CLxString::HasVisibleChars() const
{
    // When the blank is the plain space, U+3000 counts as visible. An empty run has nothing
    // visible.
    const WCHAR blank = BlankChar();
    return std::any_of(text.begin(), text.end(), [blank](QChar c) {
        const char16_t u = c.unicode();
        return u != 0x20 && u != kCR && u != blank;
    });
}

// ---- Persistence -------------------------------------------------------------------------

void CLxString::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        SerializeStore(ar);
    else
        SerializeLoad(ar);
}

// The order and width of the fields must match SerializeLoad: character count and codes, font
// block, seven numbers ending in the format mark, three colours, the object twice, and a byte
// count with that many bytes.
void CLxString::SerializeStore(CArchive& ar)
{
    const bool unicode = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    const CLxObj* obj = embeddedObject.get();
    // Changed below for a symbol in older records, so it is a copy and the run keeps its font.
    CLxFontInfo font = fontInfo;
    const CLxObj* stored = obj;
    if (!unicode) {
        const auto* symbol = dynamic_cast<const LxEmbeddedSymbol*>(obj);
        // Older records hold no date and time objects, merge fields or symbols: the symbol
        // becomes its character in its face, the others a space.
        if (obj && (symbol || IsEmbeddedDateTime(obj) || obj->m_pMergeField))
            stored = nullptr;
        std::vector<WORD> codes;
        // The symbol's code means something only in its own face, so face name and symbol
        // character set go into the record with it.
        if (symbol) {
            codes.push_back(symbol->GetSymbolCode());
            font.SetFaceName(symbol->GetSymbolFaceName());
            font.logFont.lfCharSet = SYMBOL_CHARSET;
        } else if (obj && !stored) {
            codes.push_back(0x20);
        } else {
            bool lost = false;
            for (QChar c : text)
                codes.push_back(ToAnsiCode(c.unicode(), lost));
            // Reported once for the run, however many characters were lost.
            if (lost)
                ar.NoteLostCharacters();
        }
        ar.WriteCount(DWORD(codes.size()));
        for (WORD w : codes)
            ar << w;
    } else {
        ar.WriteCount(DWORD(text.size()));
        for (QChar c : text)
            ar << WORD(c.unicode());
    }
    const QByteArray block = unicode ? font.ToStoredBlock() : font.ToAnsiBlock();
    ar.Write(block.constData(), UINT(block.size()));
    ar << DWORD(0) << DWORD(textAlign) << DWORD(angle) << DWORD(vertical) << DWORD(0) << DWORD(charSpace) << DWORD(kFormatMark);
    // The text colour fills both of the first two slots; SerializeLoad uses the second.
    ar << DWORD(fontInfo.textColor) << DWORD(fontInfo.textColor) << DWORD(backColor);
    // Written twice because SerializeLoad reads the object and then a reference that must lead to
    // the same one.
    ar.WriteObject(stored);
    ar.WriteObject(stored);
    // A byte count of 4 followed by those 4 bytes, which SerializeLoad skips.
    ar << DWORD(4) << DWORD(0);
}

void CLxString::SerializeLoad(CArchive& ar)
{
    const bool unicode = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    // Everything is read into locals first: a record that fails half-way changes nothing.
    const DWORD count = ar.ReadCount();
    QString chars;
    // The string grows with the characters actually read; the count from the file is not used to
    // reserve memory.
    for (DWORD i = 0; i < count; ++i) {
        WORD w = 0;
        ar >> w;
        chars.append(QChar(unicode ? char16_t(w) : FromAnsiCode(w)));
    }
    QByteArray block(unicode ? CLxFontInfo::kStoredBlockSize : CLxFontInfo::kAnsiBlockSize, '\0');
    ar.EnsureRead(block.data(), UINT(block.size()));
    CLxFontInfo font = fontInfo;
    if (unicode)
        font.FromStoredBlock(block);
    else
        font.FromAnsiBlock(block);
    font.Resolve();
    // The flags follow the log font: a weight of 400 adds no bold, 500 and above does. Bits
    // already set are not cleared here.
    if (font.logFont.lfItalic)
        font.flags |= LxFontFlag::Italic;
    if (font.logFont.lfWeight >= 500)
        font.flags |= LxFontFlag::Bold;

    DWORD legacyKind = 0, align = 0, rotation = 0, vert = 0, extraCount = 0, space = 0, mark = 0;
    ar >> legacyKind >> align >> rotation >> vert >> extraCount >> space >> mark;
    int newCharSpace = int(space);
    COLORREF back = backColor;
    // Owned from the moment it is read, so an exception further down deletes it.
    std::unique_ptr<CLxObj, LxObjDelete> obj;
    // Records with mark 0 state the spacing through the kind: 1 gives 50 and 2 gives 100, while
    // other kinds keep the stored number.
    if (mark == 0) {
        if (legacyKind == 1)
            newCharSpace = 50;
        else if (legacyKind == 2)
            newCharSpace = 100;
    }
    // Records below this mark carry neither colours nor an object: the back colour stays the run's
    // own and a former object is dropped.
    if (mark >= 102) {
        DWORD colour1 = 0, colour2 = 0, backDword = 0;
        ar >> colour1 >> colour2 >> backDword;
        font.textColor = colour2;
        back = backDword;
        obj.reset(static_cast<CLxObj*>(ar.ReadOwnedObject(RUNTIME_CLASS(CLxObj))));
        const CObject* again = ar.ReadObjectReference(RUNTIME_CLASS(CLxObj));
        if (again != obj.get())
            AfxThrowArchiveException(CArchiveException::badIndex);
    }
    if (mark >= 200) {
        DWORD skip = 0;
        ar >> skip;
        SkipBytes(ar, skip);
    }
    // Widened before multiplying: a count of 0x40000000 times 4 would wrap to 0 in 32 bits, and
    // the archive would then stand at the wrong place.
    SkipBytes(ar, uint64_t(extraCount) * 4);

    // Reading is finished, so the run can change from here on.
    text = chars;
    fontInfo = font;
    textAlign = int(align);
    // Just the low 16 bits hold the angle, and the lowest bit of the next value the direction.
    angle = int(rotation & 0xFFFF);
    vertical = int(vert & 1);
    SetCharSpace(newCharSpace);
    backColor = back;
    SetEmbeddedObject(obj.release());
    // An object's run takes its measures from the object's rectangle: one of 50 by 20 gives one
    // glyph with advance 50, and ascent and height 20. The box fields are unsigned, so a negative
    // extent becomes 0 there.
    if (embeddedObject) {
        const int w = embeddedObject->m_rect.Width(), h = embeddedObject->m_rect.Height();
        GLYPHMETRICS box;
        box.gmBlackBoxX = UINT(std::max(0, w));
        box.gmBlackBoxY = UINT(std::max(0, h));
        glyphMetrics = {box};
        glyphOffsets = {GOFFSET()};
        advances = {w};
        ascent = height = h;
        width = w;
        leftOverhang = rightOverhang = 0;
        // A replacement deletes the object it replaces.
        CLxObj* slot = embeddedObject.get();
        CLxObj::QueryReplace(&slot, LxQuery::ReplaceAfterLoad);
        // The former object is already gone, so its pointer is released without deleting before
        // the run takes the replacement.
        if (slot != embeddedObject.get()) {
            static_cast<void>(embeddedObject.release());
            embeddedObject.reset(slot);
        }
    }
}

// Writes the font, the number of characters and the embedded object, but not the characters
// themselves. Reading therefore gives a text of that many spaces, so charLen 3 gives three, or the
// single object character when an object was read.
void CLxString::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    if (!package || !element)
        return;
    CLxDoc* document = package->layoutDocument;
    if (!loading) {
        fontInfo.XmlSerialize(package, element, TRUE);
        SetIntAttribute(QStringLiteral("charLen"), GetSize(), element);
        if (embeddedObject && document) {
            const QString name = document->GetElementQName(embeddedObject.get());
            const QString nsUri = document->GetElementNamespace(embeddedObject.get());
            // An object without an element name or namespace is left out, and the run then reads
            // back as spaces.
            if (name.isEmpty() || nsUri.isEmpty())
                return;
            const LxXmlElement inner = package->CreateElement(QStringLiteral("text:innerObject"), element);
            if (const LxXmlElement own = package->CreateElement(name, inner, nsUri))
                embeddedObject->XmlSerialize(package, own, FALSE);
        }
        return;
    }
    fontInfo.XmlSerialize(package, element, FALSE);
    // No run holds more characters than the package's XML could carry.
    const int length = int(std::clamp<int64_t>(GetIntAttribute(QStringLiteral("charLen"), element, 0), 0, PackageLimits::kMaxXmlBytes));
    const LxXmlElement inner = GetChildElement(QStringLiteral("text:innerObject"), element, 0);
    const LxXmlElement own = inner ? inner.FirstChildElement() : LxXmlElement();
    LxObjPtr obj = own && document ? document->CreateObjectFromElement(own) : nullptr;
    // When the package does not admit the object, it is deleted and the run falls back to spaces.
    if (obj && !package->ReadsObject())
        obj.reset();
    if (obj) {
        obj->XmlSerialize(package, own, TRUE);
        SetEmbeddedObject(obj.release());
        // Replaces the length read above: an object's run has exactly one character, which GetText
        // relies on.
        text = QString(QChar(kObjectChar));
        return;
    }
    text = QString(length, QChar(0x20));
}
