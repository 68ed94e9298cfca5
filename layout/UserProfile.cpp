/*
 * Holds the settings in one record and moves it between memory and the settings profile. The
 * constructor fills the integer members from a table, Load replaces them with stored values, and
 * Save writes values back under the same sections and keys, so a key's name or section has to
 * change in both. The measuring unit and the layout sheet's settings lie outside the record but
 * are loaded and saved along with it. GetUserProfile hands out the registered record, or a
 * fallback that starts with the constructor's defaults and is not loaded here.
 */
#include "layout/UserProfile.h"

#include "layout/LayoutSheet.h"
#include "layout/ProcessValues.h"
#include "platform/LxCodePage.h"
#include "platform/LxProfile.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxRegistry.h"
#include "platform/LxResources.h"
#include "platform/LxSysColor.h"
#include "platform/LxVersionInfo.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cstring>

namespace {

// Load and Save share these section names; renaming one would leave the values already stored
// under the old name unread.
const QString kProfileLayoutSettings = QStringLiteral("Layout Settings");
const QString kProfileSettings = QStringLiteral("Settings");
const QString kProfileSettingsPrint = QStringLiteral("Settings\\Print");
const QString kProfileSettingsColor = QStringLiteral("Settings\\Color");

constexpr COLORREF kGreyWorkspace = 0x808080;
constexpr COLORREF kLighterWorkspace = 0x999999;
// White marks an unused custom colour: Load fills missing slots with it and Save skips it.
constexpr COLORREF kNoColour = 0xFFFFFF;

// Windows language identifiers in decimal, compared as whole values, so a language that is already
// regional is not matched as plain French or Spanish.
constexpr int kFrench = 1036;
constexpr int kFrenchCanadian = 3084;
constexpr int kSpanish = 1034;
constexpr int kSpanishUnitedStates = 21514;

// The defaults of the integer members in member order, StartAction to UseDatabase.
constexpr int32_t kDefaults[] = {
    0, 2, 6, 3, 1, 1, 1, 1, 1, 1, 1, 20, 10, 0, 0, 1000, 1, 1, 0x4041A, int32_t(kGreyWorkspace),
    0, 1, 1, 0, 0, 0, 0, 4, 1, 0, 0, 1, 0, 0, 5, 1, 1, 0,
};

// The current value doubles as the fallback for a missing key, so whatever a member holds before
// the read acts as its default.
int ReadInt(const QString& section, const char* key, int current)
{
    return LxProfile::Instance().GetProfileInt(section, QString::fromLatin1(key), current);
}

void WriteInt(const QString& section, const char* key, int value)
{
    LxProfile::Instance().WriteProfileInt(section, QString::fromLatin1(key), value);
}

// The three-letter country of the user's locale; empty when ICU does not know it.
QString LocaleCountry()
{
    return QString::fromLatin1(uloc_getISO3Country(uloc_getDefault()));
}

// What the settings record would hold for the content language: the resource library's
// language, made regional for French and Spanish users in North America.
int DefaultContentLanguage()
{
    // Without valid version information the answer is 0, which leaves the language undecided.
    const LxVersionInfo info = LxResources::VersionInfo();
    int language = info.IsValid() ? info.language : 0;
    if (language != kFrench && language != kSpanish)
        return language;
    // The country matters only for the two plain languages. French (1036) becomes 3084 for a user
    // in CAN, MEX or USA, and Spanish (1034) becomes 21514; French with country FRA stays 1036.
    const QString country = LocaleCountry();
    if (country == u"CAN" || country == u"MEX" || country == u"USA")
        language = language == kFrench ? kFrenchCanadian : kSpanishUnitedStates;
    return language;
}

// Not owned: the registering code keeps the record alive until it registers another one or null.
CUserProfile* g_registered = nullptr;

}  // namespace

// Gives each integer member a usable value before any profile is read, since the members have no
// initialisers of their own and Load falls back on what they hold.
CUserProfile::CUserProfile()
{
    // The addresses must stand in the same order as the values in kDefaults; GridWidth, for
    // example, is the twelfth entry in both and gets 20.
    int32_t* members[] = {
        &StartAction, &NewSize, &MaxMRU, &RegCntmgr, &ExtraProperty, &CheckLatestFile,
        &EditText0, &EditText1, &AutoResize, &AlignMode, &Grid, &GridWidth, &UndoMax, &CodePage,
        &RTLMode, &ViewZoom, &ViewZoomTiny, &ShowRuler, &DrawObject, &BkgrColor, &ImageSize,
        &UnsupportedImage, &InsertPos, &DBFormat, &DBReadOnly, &PrintSettings, &DocType,
        &LabelListHeight, &LabelListAutoWidth, &KeepLblTypeOnChgLay, &ImpImgFromCamera,
        &UseOnlineContent, &OnlineContentLanguage, &UseOldContent, &LaunchFileView,
        &LaunchPreview, &UseCableWizard, &UseDatabase,
    };
    // This catches a member added to only one of the two lists, but not two entries that have
    // changed places.
    static_assert(std::size(members) == std::size(kDefaults));
    for (size_t i = 0; i < std::size(members); ++i)
        *members[i] = kDefaults[i];
    // Black counts as an empty slot too, so a record that was never loaded saves no custom
    // colours.
    std::fill(std::begin(CustomColors), std::end(CustomColors), COLORREF(0));
    OSVersion = OSVERSIONINFOW();
    // A Japanese list needs a taller row for its characters.
    if (LxCodePage::Ansi() == 932)
        LabelListHeight = 5;
}

// Each read falls back on the member's present value, so a second Load on the same record keeps
// earlier values for missing keys instead of returning to the constructor's defaults.
void CUserProfile::Load()
{
    // The version is a set of fixed values, not a query of the running system. The size 276 is
    // five 4-byte fields plus 128 two-byte characters: 20 + 256.
    OSVersion = OSVERSIONINFOW();
    OSVersion.dwOSVersionInfoSize = 276;
    OSVersion.dwMajorVersion = 6;
    OSVersion.dwMinorVersion = 1;
    OSVersion.dwBuildNumber = 7601;
    OSVersion.dwPlatformId = VER_PLATFORM_WIN32_NT;

    // Any non-empty value switches to this other set of defaults. It has to come before the reads
    // below, so that a setting stored under its own key still wins.
    if (!ReadProfileString(kProfileSettings, QStringLiteral("CompatibleV3")).isEmpty()) {
        StartAction = 1;
        EditText0 = EditText1 = AutoResize = AlignMode = Grid = 0;
        GridWidth = 5;
        ImageSize = 1;
    }

    StartAction = ReadInt(kProfileLayoutSettings, "StartAction", StartAction);
    NewSize = ReadInt(kProfileLayoutSettings, "NewSize", NewSize);
    MaxMRU = ReadInt(kProfileSettings, "MaxMRU", MaxMRU);
    // The unit is not a member of the record; it goes through the global flag, and
    // CopySettingsFrom therefore does not carry it.
    SetMeasureUnitFlag(ReadInt(kProfileLayoutSettings, "Unit", GetMeasureUnitFlag()));
    RegCntmgr = ReadInt(kProfileSettings, "RegCntmgr", RegCntmgr);
    ExtraProperty = ReadInt(kProfileLayoutSettings, "ExtraProperty", ExtraProperty);
    CheckLatestFile = ReadInt(kProfileLayoutSettings, "CheckLatestFile", CheckLatestFile);
    // Two switches share one key: bit 0 is EditText0 and bit 1 is EditText1. A stored 2 gives
    // EditText0 = 0 and EditText1 = 1; higher bits are dropped.
    const int editText = ReadInt(kProfileLayoutSettings, "EditText", (EditText1 ? 2 : 0) | (EditText0 ? 1 : 0));
    EditText0 = editText & 1;
    EditText1 = (editText >> 1) & 1;
    AutoResize = ReadInt(kProfileLayoutSettings, "AutoResize", AutoResize);
    AlignMode = ReadInt(kProfileLayoutSettings, "AlignMode", AlignMode);
    Grid = ReadInt(kProfileLayoutSettings, "Grid", Grid);
    // Stored numbers out of range are pulled in rather than rejected: a grid width of 2 becomes 5
    // and 1000 becomes 360, while an undo limit of 0 becomes 1.
    GridWidth = std::clamp(ReadInt(kProfileLayoutSettings, "GridWidth", GridWidth), 5, 360);
    UndoMax = std::max(ReadInt(kProfileLayoutSettings, "UndoMax", UndoMax), 1);
    CodePage = ReadInt(kProfileLayoutSettings, "CodePage", CodePage);
    RTLMode = ReadInt(kProfileLayoutSettings, "RTLMode", RTLMode);
    ViewZoom = ReadInt(kProfileLayoutSettings, "ViewZoom", ViewZoom);
    ViewZoomTiny = ReadInt(kProfileLayoutSettings, "ViewZoomTiny", ViewZoomTiny);
    ShowRuler = ReadInt(kProfileLayoutSettings, "ShowRuler", ShowRuler);
    DrawObject = ReadInt(kProfileLayoutSettings, "DrawObject", DrawObject);

    // The fallback here is the system's workspace colour, not the member's earlier value as in the
    // other reads. The standard mid grey is swapped for a lighter one; a colour stored by the user
    // is taken as it is.
    COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
    if (workspace == kGreyWorkspace)
        workspace = kLighterWorkspace;
    BkgrColor = int32_t(ReadProfileColor(kProfileSettings, QStringLiteral("BkgrColor"), workspace));

    ImageSize = ReadInt(kProfileLayoutSettings, "ImageSize", ImageSize);
    UnsupportedImage = ReadInt(kProfileLayoutSettings, "UnsupportedImage", UnsupportedImage);
    InsertPos = ReadInt(kProfileLayoutSettings, "InsertPos", InsertPos);
    DBFormat = ReadInt(kProfileLayoutSettings, "DBFormat", DBFormat);
    DBReadOnly = ReadInt(kProfileLayoutSettings, "DBReadOnly", DBReadOnly);
    LabelListHeight = ReadInt(kProfileLayoutSettings, "LabelListHeight", LabelListHeight);
    LabelListAutoWidth = ReadInt(kProfileLayoutSettings, "LabelListAutoWidth", LabelListAutoWidth);
    KeepLblTypeOnChgLay = ReadInt(kProfileLayoutSettings, "KeepLblTypeOnChgLay", KeepLblTypeOnChgLay);
    ImpImgFromCamera = ReadInt(kProfileLayoutSettings, "ImpImgFromCamera", ImpImgFromCamera);
    PrintSettings = ReadInt(kProfileSettingsPrint, "PrintSettings", PrintSettings);
    DocType = ReadInt(kProfileSettingsPrint, "DocType", DocType);

    CLayoutSheet::LoadLayoutSettings();

    for (int i = 0; i < 16; ++i)
        CustomColors[i] = ReadProfileColor(kProfileSettingsColor, QStringLiteral("Color%1").arg(i), kNoColour);

    UseOnlineContent = ReadInt(kProfileLayoutSettings, "UseOnlineContent", UseOnlineContent);
    OnlineContentLanguage = ReadInt(kProfileLayoutSettings, "OnlineContentLanguage", OnlineContentLanguage);
    UseOldContent = ReadInt(kProfileLayoutSettings, "UseOldContent", UseOldContent);
    // Zero means no language has been settled yet. Once one is derived, Save stores it, and later
    // starts read that value instead of following the locale again.
    if (OnlineContentLanguage == 0)
        OnlineContentLanguage = DefaultContentLanguage();

    LaunchPreview = ReadInt(kProfileLayoutSettings, "LaunchPreview", LaunchPreview);
    LaunchFileView = ReadInt(kProfileLayoutSettings, "LaunchFileView", LaunchFileView);
    UseCableWizard = ReadInt(kProfileLayoutSettings, "UseCableWizard", UseCableWizard);
    UseDatabase = ReadInt(kProfileLayoutSettings, "UseDatabase", UseDatabase);
}

// Writes from the members without changing them, apart from the unit, which comes from the global
// flag.
void CUserProfile::Save() const
{
    // Write failures are ignored: the settings file is rewritten once, at the scope's end.
    LxRegistry::UpdateScope batch(LxRegistry::Instance());

    WriteInt(kProfileLayoutSettings, "StartAction", StartAction);
    WriteInt(kProfileLayoutSettings, "NewSize", NewSize);
    WriteInt(kProfileSettings, "MaxMRU", MaxMRU);
    WriteInt(kProfileLayoutSettings, "Unit", GetMeasureUnitFlag());
    WriteInt(kProfileSettings, "RegCntmgr", RegCntmgr);
    WriteInt(kProfileLayoutSettings, "ExtraProperty", ExtraProperty);
    WriteInt(kProfileLayoutSettings, "CheckLatestFile", CheckLatestFile);
    // Packs the two switches the way Load unpacks them: both on give 3, only EditText1 gives 2.
    WriteInt(kProfileLayoutSettings, "EditText", (EditText1 ? 2 : 0) + (EditText0 ? 1 : 0));
    WriteInt(kProfileLayoutSettings, "AutoResize", AutoResize);
    WriteInt(kProfileLayoutSettings, "AlignMode", AlignMode);
    WriteInt(kProfileLayoutSettings, "Grid", Grid);
    WriteInt(kProfileLayoutSettings, "GridWidth", GridWidth);
    WriteInt(kProfileLayoutSettings, "CodePage", CodePage);
    WriteInt(kProfileLayoutSettings, "RTLMode", RTLMode);
    WriteInt(kProfileLayoutSettings, "ViewZoom", ViewZoom);
    WriteInt(kProfileLayoutSettings, "ViewZoomTiny", ViewZoomTiny);
    WriteInt(kProfileLayoutSettings, "ShowRuler", ShowRuler);
    WriteInt(kProfileLayoutSettings, "DrawObject", DrawObject);
    WriteProfileColor(kProfileSettings, QStringLiteral("BkgrColor"), COLORREF(BkgrColor));
    WriteInt(kProfileLayoutSettings, "ImageSize", ImageSize);
    WriteInt(kProfileLayoutSettings, "UnsupportedImage", UnsupportedImage);
    WriteInt(kProfileLayoutSettings, "InsertPos", InsertPos);
    WriteInt(kProfileLayoutSettings, "DBFormat", DBFormat);
    WriteInt(kProfileLayoutSettings, "DBReadOnly", DBReadOnly);
    WriteInt(kProfileSettingsPrint, "PrintSettings", PrintSettings);
    WriteInt(kProfileSettingsPrint, "DocType", DocType);
    WriteInt(kProfileLayoutSettings, "LabelListHeight", LabelListHeight);
    WriteInt(kProfileLayoutSettings, "LabelListAutoWidth", LabelListAutoWidth);
    WriteInt(kProfileLayoutSettings, "KeepLblTypeOnChgLay", KeepLblTypeOnChgLay);
    WriteInt(kProfileLayoutSettings, "ImpImgFromCamera", ImpImgFromCamera);

    CLayoutSheet::SaveLayoutSettings();

    // Compacted: white and black are the empty slots of the colour dialog.
    int written = 0;
    // Used colours move down to close the gaps. With red, white and blue in the first three slots
    // and the rest empty, Color0 gets red, Color1 gets blue, and Color2 to Color15 are written as
    // empty strings, so blue sits one slot lower after the next Load.
    for (COLORREF colour : CustomColors) {
        if (colour == 0 || colour == kNoColour)
            continue;
        WriteProfileColor(kProfileSettingsColor, QStringLiteral("Color%1").arg(written), colour);
        ++written;
    }
    // Entries past the last one written are colours the user removed; left behind they would
    // come back at the next start.
    for (int i = written; i < 16; ++i)
        LxProfile::Instance().WriteProfileString(kProfileSettingsColor, QStringLiteral("Color%1").arg(i), QString());

    WriteInt(kProfileLayoutSettings, "UseOnlineContent", UseOnlineContent);
    WriteInt(kProfileLayoutSettings, "OnlineContentLanguage", OnlineContentLanguage);
    WriteInt(kProfileLayoutSettings, "UseOldContent", UseOldContent);
    WriteInt(kProfileLayoutSettings, "LaunchPreview", LaunchPreview);
    WriteInt(kProfileLayoutSettings, "LaunchFileView", LaunchFileView);
    WriteInt(kProfileLayoutSettings, "UseCableWizard", UseCableWizard);
    WriteInt(kProfileLayoutSettings, "UseDatabase", UseDatabase);
}

// The whole record is assigned and the version put back afterwards, so a newly added member is
// copied without a change here.
void CUserProfile::CopySettingsFrom(const CUserProfile& other)
{
    const OSVERSIONINFOW os = OSVersion;
    *this = other;
    OSVersion = os;
}

CUserProfile& GetUserProfile()
{
    // Built on the first call and kept for the rest of the process. A reference obtained before a
    // record is registered goes on pointing at this fallback, so callers should ask again rather
    // than keep it.
    static CUserProfile defaults;
    return g_registered ? *g_registered : defaults;
}

void SetUserProfile(CUserProfile* profile)
{
    // Only the pointer is stored; the previous record is neither saved nor deleted.
    g_registered = profile;
}

DWORD GetDllVersion(void*)
{
    return 0;
}

QString GetProgramLegalNotice()
{
    // The macro has to expand to a plain string literal, because QStringLiteral builds the string
    // at compile time.
    return QStringLiteral(CARDENO_LEGAL_NOTICE);
}
