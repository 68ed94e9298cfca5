/*
 * Keeps the default fonts of the settings profile and the process-wide list of installed faces,
 * and works out the style variants of a face. LoadProfile enumerates the installed faces first,
 * because resolving a font record and telling whether the system is a double-byte one both read
 * that result; only then does it read the records, section by section. StoreFont takes in a new
 * default, GetDefaultFont hands the current one out, and SaveProfile writes the records back under
 * the same keys. The panels share one FontData, while the font records and import settings belong
 * to each panel.
 */
#include "text/FontPanel.h"

#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/text/LxFontCatalog.h"
#include "resources/CnStringIds.h"

#include <algorithm>

IMPLEMENT_SERIAL(CFontPanel, CLxPanel, 1)

namespace {

// State common to the panels of the process. The installed list is rebuilt by EnumerateFonts and
// dropped with the last panel; the character sets and the fallback outlive the panels.
struct FontData {
    std::vector<CLxFontInfo> installed;
    std::vector<BYTE> dbcsCharsets;
    // The zero size does not reach a record that takes its face from here, because TakeFaceFrom
    // reapplies the record's own size.
    CLxFontInfo fallback = [] {
        CLxFontInfo zero;
        zero.size = zero.orgSize = 0;
        zero.logFont.lfHeight = 0;
        return zero;
    }();
    // Not reset by a new enumeration, so a later one changes the fallback only when it meets the
    // preferred face.
    bool fallbackSet = false;
    bool noDbcsFont = false;  // the last enumeration met no double-byte face
    // Raised for a new double-byte face and again when an entry is rewritten, so it can exceed the
    // number of faces; the enumeration itself only tests it for zero.
    int dbcsFontCount = 0;
    int livePanels = 0;
};

FontData& Data()
{
    // Built on the first call, so the order of static initialisation between source files does not
    // matter.
    static FontData data;
    return data;
}

const QString kFont = QStringLiteral("Font");
const QString kImport = QStringLiteral("Font\\Import");
const QString kSingleByte = QStringLiteral("Font\\SingleByte");
const QString kMultiByte = QStringLiteral("Font\\MultiByte");
const QString kComplex = QStringLiteral("Font\\ComplexFont");

// The Windows code pages of Japanese, simplified Chinese, Korean and traditional Chinese.
bool IsDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsSkippedFace(const QString& face, DWORD fontType)
{
    // Windows lists the rotated forms for vertical writing under names starting with @. The type
    // test drops fonts that are neither TrueType nor device fonts.
    return face.startsWith(u'@') || face.startsWith(QStringLiteral("LX Frame")) ||
           face.startsWith(QStringLiteral("QU Face")) || !(fontType & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE));
}

// Appends the styles of one face in one character set, one per style name.
void EnumerateVariants(const QString& face, BYTE charset, std::vector<CLxFontInfo>& out)
{
    LOGFONTW filter;
    filter.lfCharSet = charset;
    CopyToNameField(filter.lfFaceName, LF_FACESIZE, face);
    // The callback returns 1 in every case, since 0 would end the enumeration early.
    LxFontCatalog::EnumFontFamilies(filter, [&](const ENUMLOGFONTEXW& font, DWORD fontType) {
        if (!(fontType & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE)))
            return 1;
        CLxFontInfo variant;
        variant.FromEnumLogFont(font);
        // The enumerated width belongs to the enumerated height; 0 lets the font mapper choose the
        // natural width at whatever size is set later.
        variant.logFont.lfWidth = 0;
        variant.logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
        variant.fontType = int(fontType);
        const QString style = variant.StyleName();
        // The first font of a style name wins. Entries already in the list count too, so a caller
        // that wants a fresh list clears it first.
        if (std::none_of(out.begin(), out.end(), [&](const CLxFontInfo& v) { return v.StyleName() == style; }))
            out.push_back(variant);
        return 1;
    });
}

// Matches the exact face name, or returns null. The pointer goes stale as soon as the installed
// list is rebuilt or cleared.
const CLxFontInfo* FindInstalled(const QString& face)
{
    for (const auto& f : Data().installed)
        if (f.FaceName() == face)
            return &f;
    return nullptr;
}

}  // namespace

const std::vector<CLxFontInfo>& CFontPanel::InstalledFonts()
{
    return Data().installed;
}

// Parsed from a comma-separated resource string on first use; items that are not numbers from 0 to
// 255 are skipped. If none is usable the list stays empty and the next call parses again.
const std::vector<BYTE>& CFontPanel::DbcsCharsets()
{
    auto& list = Data().dbcsCharsets;
    if (list.empty()) {
        for (const QString& item : LxResourceStrings::LoadString(14010).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int value = item.trimmed().toInt(&ok);
            if (ok && value >= 0 && value <= 255)
                list.push_back(BYTE(value));
        }
    }
    return list;
}

const CLxFontInfo& CFontPanel::MultiByteFallback()
{
    return Data().fallback;
}

// Before the first enumeration the code page alone decides. Afterwards a double-byte system
// without any double-byte face is treated as a single-byte one, so the answer can change when the
// fonts are read again.
bool CFontPanel::IsDbcsSystem()
{
    return IsDoubleByteCodePage(LxCodePage::Ansi()) && !Data().noDbcsFont;
}

int CFontPanel::DbcsFontCount()
{
    return Data().dbcsFontCount;
}

bool CFontPanel::ComplexScripts()
{
    return CLxDoc::HasBidiSupport();
}

CFontPanel::CFontPanel()
{
    FontData& data = Data();
    DbcsCharsets();
    bool ok = false;
    const int charset = LxResourceStrings::LoadString(14011).trimmed().toInt(&ok);
    // Falls back to 0 when the resource text is not a number.
    defaultCharset = ok ? BYTE(charset) : 0;
    ++data.livePanels;
    importFont = multiByteFont;
}

CFontPanel::~CFontPanel()
{
    FontData& data = Data();
    // The last panel to go releases the installed list; the constructor counts the panel in, so
    // the two must stay paired.
    if (--data.livePanels == 0)
        data.installed.clear();
}

UINT CFontPanel::GetSupportedMask(UINT mask) const
{
    return mask & 8;
}

// The catalog reports a face once for each character set, but the list keeps one record per face.
// A later double-byte entry takes the record over when it is the system's own or the record is not
// double-byte yet. With code page 932, a face met first with character set 0 and then with 128
// ends up as 128.
void CFontPanel::EnumerateFonts()
{
    FontData& data = Data();
    data.installed.clear();
    data.dbcsFontCount = 0;
    const QString preferred = LxResourceStrings::LoadString(CnStr::DefaultMultiByteFace);
    BYTE systemCharset = CharsetFromCodePage(LxCodePage::Ansi());
    if (LxCodePage::Ansi() == 0)
        systemCharset = DEFAULT_CHARSET;

    LOGFONTW filter;
    filter.lfCharSet = DEFAULT_CHARSET;
    LxFontCatalog::EnumFontFamilies(filter, [&](const ENUMLOGFONTEXW& font, DWORD fontType) {
        const QString face = NameFromField(font.elfLogFont.lfFaceName, LF_FACESIZE);
        if (IsSkippedFace(face, fontType))
            return 1;
        const BYTE charset = font.elfLogFont.lfCharSet;
        auto existing = std::find_if(data.installed.begin(), data.installed.end(),
                                     [&](const CLxFontInfo& f) { return f.FaceName() == face; });
        if (existing != data.installed.end()) {
            // The character sets of Japanese, Korean, simplified Chinese and traditional Chinese.
            if (charset == 128 || charset == 129 || charset == 134 || charset == 136) {
                if (charset == systemCharset || existing->GetMultiByteCharsetKind() == 0) {
                    // Clear would wipe the mark left by an earlier Hebrew or Arabic entry of the
                    // same face, so it is carried across.
                    const int complex = existing->complexScript;
                    existing->Clear();
                    existing->NamesFromEnumLogFont(font);
                    existing->fontType = int(fontType);
                    existing->complexScript = complex;
                    ++data.dbcsFontCount;
                }
            } else if (charset == HEBREW_CHARSET || charset == ARABIC_CHARSET) {
                // Only the mark is set: the record keeps the character set it was listed with, and
                // IsComplexScriptFont finds the face through the mark.
                existing->complexScript = 1;
                existing->fontType = int(fontType);
            }
            return 1;
        }
        CLxFontInfo record;
        // Names only: reading the glyph flag would mean creating a font for each installed face.
        record.NamesFromEnumLogFont(font);
        record.fontType = int(fontType);
        data.installed.push_back(record);
        if (record.GetMultiByteCharsetKind() != 0) {
            ++data.dbcsFontCount;
            // The first double-byte face serves as fallback until the preferred one turns up.
            if (!data.fallbackSet || face == preferred) {
                data.fallback = record;
                data.fallbackSet = true;
            }
        }
        return 1;
    });
    data.noDbcsFont = data.dbcsFontCount == 0;
    // Without a double-byte face the single-byte font must be the current default.
    if (data.noDbcsFont)
        isSBFont = 1;
}

namespace {

// The styles of a face as the font enumeration lists them, in the character set the face is
// listed in. Every new text object binds its font to them, so they are kept per face and
// character set until the installed fonts are read again.
void EnumerateFaceStyles(const QString& face, const CLxFontInfo* listed, BYTE charsetHint,
                         std::vector<CLxFontInfo>& out)
{
    struct Kept {
        QString face;
        int listedCharset = -1;  // -1 for a face outside the list
        BYTE charsetHint = 0;
        int generation = 0;
        std::vector<CLxFontInfo> styles;
    };
    // One cache per thread, so no lock is needed.
    thread_local std::vector<Kept> kept;
    const int generation = LxFontCatalog::Generation();
    const int listedCharset = listed ? int(listed->logFont.lfCharSet) : -1;
    for (const Kept& k : kept) {
        // The listed character set and the hint are part of the key because either can steer the
        // enumeration to other styles.
        if (k.generation == generation && k.listedCharset == listedCharset && k.charsetHint == charsetHint &&
            k.face == face) {
            out = k.styles;
            return;
        }
    }
    // Entries of an older generation can no longer match, so they are removed before a new one is
    // added.
    std::erase_if(kept, [generation](const Kept& k) { return k.generation != generation; });

    BYTE charset = listed ? listed->logFont.lfCharSet : charsetHint;
    // The first pass only finds out which character set the face really answers with; the second
    // lists the styles in it. An unlisted face asked for with DEFAULT_CHARSET whose first style
    // reports 128 is listed again with 128 alone.
    EnumerateVariants(face, charset, out);
    if (!out.empty()) {
        const BYTE first = out.front().logFont.lfCharSet;
        if (first == 128 || first == 129 || first == 130 || first == 134 || first == 136)
            charset = first;
        else if (listed)
            charset = listed->logFont.lfCharSet;
        else
            charset = DEFAULT_CHARSET;  // a face outside the list: every character set, not none
        out.clear();
        EnumerateVariants(face, charset, out);
    }
    // An empty result is kept as well, so an unknown face is not searched again within the same
    // generation.
    kept.push_back({face, listedCharset, charsetHint, generation, out});
}

}  // namespace

void CFontPanel::BuildFaceVariants(const QString& face, std::vector<CLxFontInfo>& out, BYTE charsetHint)
{
    out.clear();
    // The listed record, if there is one, overrides charsetHint.
    EnumerateFaceStyles(face, FindInstalled(face), charsetHint, out);
    if (out.empty())
        return;

    bool regular = false, italic = false, bold = false, boldItalic = false;
    for (const auto& v : out) {
        const bool i = v.logFont.lfItalic != 0;
        // Weights from 500 up count as bold throughout, so a medium face takes the bold place.
        const bool b = v.logFont.lfWeight >= 500;
        regular |= !i && !b;
        italic |= i && !b;
        bold |= !i && b;
        boldItalic |= i && b;
    }
    // A copy, because the push_back calls below may move the vector's elements.
    const CLxFontInfo base = out.front();
    auto addSynthetic = [&](bool makeItalic, bool makeBold, UINT styleId, int styleFlags) {
        CLxFontInfo v = base;
        if (makeItalic)
            v.logFont.lfItalic = 255;
        if (makeBold)
            v.logFont.lfWeight = FW_BOLD;
        v.SetStyleName(LxResourceStrings::LoadString(styleId));
        // Replaces the flags of the base, including its glyph bit; TakeFaceFrom works that bit out
        // again for the record that uses the variant.
        v.flags = styleFlags;
        out.push_back(v);
    };
    // A face with regular and bold styles gains italic and bold italic and ends with four
    // variants. Without a regular style only the missing bold italic is added, and a face that has
    // nothing but bold italic is left as it is.
    if (regular) {
        if (!italic)
            addSynthetic(true, false, 14001, LxFontFlag::Italic);
        if (!bold)
            addSynthetic(false, true, 14002, LxFontFlag::Bold);
        if (!boldItalic)
            addSynthetic(true, true, 14003, LxFontFlag::Italic | LxFontFlag::Bold);
    } else if ((italic || bold) && !boldItalic) {
        addSynthetic(true, true, 14003, LxFontFlag::Italic | LxFontFlag::Bold);
    }
    // The keys are regular 0, italic 1, bold 2 and bold italic 3. The stable sort keeps the
    // enumeration order inside a group, as between a light and a regular style, which both have
    // key 0.
    std::stable_sort(out.begin(), out.end(), [](const CLxFontInfo& a, const CLxFontInfo& b) {
        const auto key = [](const CLxFontInfo& v) {
            return (v.logFont.lfWeight >= 500 ? 2 : 0) + (v.logFont.lfItalic ? 1 : 0);
        };
        return key(a) < key(b);
    });
}

// Fills the record from one profile section, with resource strings or constants for missing keys.
// The installed faces must have been enumerated and the panel's textColor read beforehand, since
// both go into the record.
void CFontPanel::LoadFontRecord(const QString& section, CLxFontInfo& record, BOOL singleByte)
{
    const LxProfile& profile = LxProfile::Instance();
    record.SetFaceName(profile.GetProfileString(
        section, QStringLiteral("FontName"),
        LxResourceStrings::LoadString(singleByte ? CnStr::DefaultSingleByteFace : CnStr::DefaultMultiByteFace)));
    record.SetStyleName(profile.GetProfileString(section, QStringLiteral("FontStyle"),
                                                 LxResourceStrings::LoadString(singleByte ? 14006 : 14007)));
    LOGFONTW& lf = record.logFont;
    lf.lfCharSet = BYTE(profile.GetProfileInt(section, QStringLiteral("CharSet"), singleByte ? DEFAULT_CHARSET : defaultCharset));
    lf.lfItalic = BYTE(profile.GetProfileInt(section, QStringLiteral("Italic"), 0));
    // The key holds the full weight, such as 400 or 700, not a yes or no.
    lf.lfWeight = profile.GetProfileInt(section, QStringLiteral("Bold"), FW_NORMAL);
    record.effect = profile.GetProfileInt(section, QStringLiteral("Effect"), 0);
    record.underline = profile.GetProfileInt(section, QStringLiteral("Underline"), 0);
    record.strikeout = profile.GetProfileInt(section, QStringLiteral("Strikeout"), 0);
    // Sizes are tenths of a point, so the default is 24 pt.
    record.SetSize(profile.GetProfileInt(section, QStringLiteral("Point"), 240));
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfClipPrecision = 0;
    lf.lfQuality = 0;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    lf.lfWidth = lf.lfEscapement = lf.lfOrientation = 0;
    lf.lfUnderline = lf.lfStrikeOut = 0;
    record.flags = record.StyleFlags();
    // Comes after face, weight, italic and size, which it uses to choose the installed variant;
    // for an installed face it also replaces the character set read above.
    record.Resolve();
    record.textColor = textColor;
    // A stored -1 is turned into plain 0 here and for strike-out below.
    if (record.underline == -1)
        record.underline = 0;
    if (record.strikeout == -1)
        record.strikeout = 0;
}

void CFontPanel::LoadProfile()
{
    CLxPanel::LoadProfile();
    // Has to precede the records: Resolve looks up installed faces, and IsDbcsSystem depends on
    // what was found.
    EnumerateFonts();
    LxProfile& profile = LxProfile::Instance();
    // Read before the records, because LoadFontRecord copies it into each of them.
    textColor = COLORREF(profile.GetProfileInt(kFont, QStringLiteral("TextColor"), int(textColor)));

    LoadFontRecord(kImport, importFont, FALSE);
    autoMode = profile.GetProfileInt(kImport, QStringLiteral("AutoMode"), 1);
    autoFont = profile.GetProfileInt(kImport, QStringLiteral("AutoFont"), 1);
    autoStyle = profile.GetProfileInt(kImport, QStringLiteral("AutoStyle"), 1);
    autoSize = profile.GetProfileInt(kImport, QStringLiteral("AutoSize"), 1);
    minimumPoint = profile.GetProfileInt(kImport, QStringLiteral("MinimumPoint"), 50);

    if (IsDbcsSystem()) {
        isSBFont = profile.GetProfileInt(kFont, QStringLiteral("IsSBFont"), 0);
        LoadFontRecord(kSingleByte, singleByteFont, TRUE);
        LoadFontRecord(kMultiByte, multiByteFont, FALSE);
        // The stored face resolved to a font without a double-byte character set, so the first
        // installed face that has one takes its place. Effects, colour and size remain those of
        // the profile.
        if (multiByteFont.GetMultiByteCharsetKind() == 0) {
            for (const auto& f : InstalledFonts()) {
                if (f.GetMultiByteCharsetKind() == 0)
                    continue;
                multiByteFont.logFont = f.logFont;
                std::copy(std::begin(f.fullName), std::end(f.fullName), multiByteFont.fullName);
                std::copy(std::begin(f.styleName), std::end(f.styleName), multiByteFont.styleName);
                // The copied logFont brought the height of the enumerated font; this sets it back
                // to match the size.
                multiByteFont.SetSize(multiByteFont.size);
                multiByteFont.logFont.lfWidth = 0;
                break;
            }
        }
    } else {
        // Here the one default font lies directly in the main section, not in the subsections for
        // each script.
        LoadFontRecord(kFont, singleByteFont, TRUE);
        isSBFont = 1;
    }
    if (ComplexScripts())
        LoadFontRecord(kComplex, complexFont, TRUE);
    BuildFaceVariants((isSBFont ? singleByteFont : multiByteFont).FaceName(), variants, DEFAULT_CHARSET);
}

// Writes the keys that LoadFontRecord reads; the remaining LOGFONT members are given fixed values
// on loading or come from the resolved variant.
void CFontPanel::SaveFontRecord(const QString& section, const CLxFontInfo& record, bool withEffects)
{
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileString(section, QStringLiteral("FontName"), record.FaceName());
    profile.WriteProfileString(section, QStringLiteral("FontStyle"), record.StyleName());
    profile.WriteProfileInt(section, QStringLiteral("CharSet"), record.logFont.lfCharSet);
    profile.WriteProfileInt(section, QStringLiteral("Italic"), record.logFont.lfItalic);
    profile.WriteProfileInt(section, QStringLiteral("Bold"), record.logFont.lfWeight);
    if (withEffects) {
        profile.WriteProfileInt(section, QStringLiteral("Effect"), record.effect);
        profile.WriteProfileInt(section, QStringLiteral("Underline"), record.underline);
        profile.WriteProfileInt(section, QStringLiteral("Strikeout"), record.strikeout);
    }
    profile.WriteProfileInt(section, QStringLiteral("Point"), record.size);
}

void CFontPanel::SaveProfile()
{
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileInt(kFont, QStringLiteral("TextColor"), int(textColor));
    // The import section is written in this branch only; otherwise its stored values stay
    // untouched.
    if (IsDbcsSystem()) {
        profile.WriteProfileInt(kFont, QStringLiteral("IsSBFont"), isSBFont);
        SaveFontRecord(kSingleByte, singleByteFont, true);
        SaveFontRecord(kMultiByte, multiByteFont, true);
        SaveFontRecord(kImport, importFont, false);
        profile.WriteProfileInt(kImport, QStringLiteral("AutoMode"), autoMode);
        profile.WriteProfileInt(kImport, QStringLiteral("AutoFont"), autoFont);
        profile.WriteProfileInt(kImport, QStringLiteral("AutoSize"), autoSize);
        profile.WriteProfileInt(kImport, QStringLiteral("AutoStyle"), autoStyle);
        profile.WriteProfileInt(kImport, QStringLiteral("MinimumPoint"), minimumPoint);
    } else {
        SaveFontRecord(kFont, singleByteFont, true);
    }
    if (ComplexScripts())
        SaveFontRecord(kComplex, complexFont, true);
}

// Takes face and weight from the double-byte font but size and effects from the single-byte one,
// which StoreFont keeps in step. A double-byte record of 240 beside a single-byte one of 110 comes
// out at 110.
void CFontPanel::GetMultiByteFontInfo(CLxFontInfo& out) const
{
    out = IsDbcsSystem() ? multiByteFont : singleByteFont;
    out.effect = singleByteFont.effect;
    out.underline = singleByteFont.underline;
    out.strikeout = singleByteFont.strikeout;
    out.SetSize(singleByteFont.size);
}

void CFontPanel::GetDefaultFont(CLxFontInfo& out) const
{
    if (isSBFont || !IsDbcsSystem())
        out = singleByteFont;
    else
        GetMultiByteFontInfo(out);
    // The panel's colour wins over the one in the record, in both cases.
    out.textColor = textColor;
}

// The character set of the record decides which default it replaces and makes that one current.
// The other script's font keeps its face but takes over colour, effects and size, so that a switch
// of script changes only the face.
void CFontPanel::StoreFont(const CLxFontInfo& record)
{
    CLxFontInfo* shared = nullptr;
    if (record.GetMultiByteCharsetKind() != 0 && IsDbcsSystem()) {
        multiByteFont = record;
        isSBFont = 0;
        shared = &singleByteFont;
    } else {
        singleByteFont = record;
        isSBFont = 1;
        if (ComplexScripts() && record.IsComplexScriptFont())
            complexFont = record;
        // On a single-byte system this points at the font just stored, so the assignments below
        // write its own values back.
        shared = IsDbcsSystem() ? &multiByteFont : &singleByteFont;
    }
    textColor = record.textColor;
    shared->textColor = record.textColor;
    shared->effect = record.effect;
    shared->underline = record.underline;
    shared->strikeout = record.strikeout;
    shared->SetSize(record.size);
    shared->flags = record.flags;
    BuildFaceVariants(record.FaceName(), variants, DEFAULT_CHARSET);
}

CFontPanel* GetFontPanel()
{
    return CLxPanelList::Instance().Singleton<CFontPanel>();
}
