#include "layout/UserProfile.h"

#include "layout/LayoutSheet.h"
#include "layout/ProcessValues.h"
#include "platform/LxCodePage.h"
#include "platform/LxProfile.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxRegistry.h"
#include "platform/LxResources.h"
#include "platform/LxSysColor.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cstring>

namespace {

const QString kLayoutSettings = QStringLiteral("Layout Settings");
const QString kSettings = QStringLiteral("Settings");
const QString kSettingsPrint = QStringLiteral("Settings\\Print");
const QString kSettingsColor = QStringLiteral("Settings\\Color");

constexpr COLORREF kGreyWorkspace = 0x808080;
constexpr COLORREF kLighterWorkspace = 0x999999;
constexpr COLORREF kNoColour = 0xFFFFFF;

constexpr int kFrench = 1036;
constexpr int kFrenchCanadian = 3084;
constexpr int kSpanish = 1034;
constexpr int kSpanishUnitedStates = 21514;

// The defaults of the integer members in member order, StartAction to UseDatabase.
constexpr int32_t kDefaults[] = {
    0, 2, 6, 3, 1, 1, 1, 1, 1, 1, 1, 20, 10, 0, 0, 1000, 1, 1, 0x4041A, int32_t(kGreyWorkspace),
    0, 1, 1, 0, 0, 0, 0, 4, 1, 0, 0, 1, 0, 0, 5, 1, 1, 0,
};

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
    const LxVersionInfo info = LxResources::VersionInfo();
    int language = info.IsValid() ? info.language : 0;
    if (language != kFrench && language != kSpanish)
        return language;
    const QString country = LocaleCountry();
    if (country == u"CAN" || country == u"MEX" || country == u"USA")
        language = language == kFrench ? kFrenchCanadian : kSpanishUnitedStates;
    return language;
}

CUserProfile* g_registered = nullptr;

}  // namespace

CUserProfile::CUserProfile()
{
    int32_t* members[] = {
        &StartAction, &NewSize, &MaxMRU, &RegCntmgr, &ExtraProperty, &CheckLatestFile,
        &EditText0, &EditText1, &AutoResize, &AlignMode, &Grid, &GridWidth, &UndoMax, &CodePage,
        &RTLMode, &ViewZoom, &ViewZoomTiny, &ShowRuler, &DrawObject, &BkgrColor, &ImageSize,
        &UnsupportedImage, &InsertPos, &DBFormat, &DBReadOnly, &PrintSettings, &DocType,
        &LabelListHeight, &LabelListAutoWidth, &KeepLblTypeOnChgLay, &ImpImgFromCamera,
        &UseOnlineContent, &OnlineContentLanguage, &UseOldContent, &LaunchFileView,
        &LaunchPreview, &UseCableWizard, &UseDatabase,
    };
    static_assert(std::size(members) == std::size(kDefaults));
    for (size_t i = 0; i < std::size(members); ++i)
        *members[i] = kDefaults[i];
    std::fill(std::begin(CustomColors), std::end(CustomColors), COLORREF(0));
    OSVersion = OSVERSIONINFOW();
    // A Japanese list needs a taller row for its characters.
    if (LxCodePage::Ansi() == 932)
        LabelListHeight = 5;
}

void CUserProfile::Load()
{
    OSVersion = OSVERSIONINFOW();
    OSVersion.dwOSVersionInfoSize = 276;
    OSVersion.dwMajorVersion = 6;
    OSVersion.dwMinorVersion = 1;
    OSVersion.dwBuildNumber = 7601;
    OSVersion.dwPlatformId = VER_PLATFORM_WIN32_NT;

    if (!ReadProfileString(kSettings, QStringLiteral("CompatibleV3")).isEmpty()) {
        StartAction = 1;
        EditText0 = EditText1 = AutoResize = AlignMode = Grid = 0;
        GridWidth = 5;
        ImageSize = 1;
    }

    StartAction = ReadInt(kLayoutSettings, "StartAction", StartAction);
    NewSize = ReadInt(kLayoutSettings, "NewSize", NewSize);
    MaxMRU = ReadInt(kSettings, "MaxMRU", MaxMRU);
    SetMeasureUnitFlag(ReadInt(kLayoutSettings, "Unit", GetMeasureUnitFlag()));
    RegCntmgr = ReadInt(kSettings, "RegCntmgr", RegCntmgr);
    ExtraProperty = ReadInt(kLayoutSettings, "ExtraProperty", ExtraProperty);
    CheckLatestFile = ReadInt(kLayoutSettings, "CheckLatestFile", CheckLatestFile);
    const int editText = ReadInt(kLayoutSettings, "EditText", (EditText1 ? 2 : 0) | (EditText0 ? 1 : 0));
    EditText0 = editText & 1;
    EditText1 = (editText >> 1) & 1;
    AutoResize = ReadInt(kLayoutSettings, "AutoResize", AutoResize);
    AlignMode = ReadInt(kLayoutSettings, "AlignMode", AlignMode);
    Grid = ReadInt(kLayoutSettings, "Grid", Grid);
    GridWidth = std::clamp(ReadInt(kLayoutSettings, "GridWidth", GridWidth), 5, 360);
    UndoMax = std::max(ReadInt(kLayoutSettings, "UndoMax", UndoMax), 1);
    CodePage = ReadInt(kLayoutSettings, "CodePage", CodePage);
    RTLMode = ReadInt(kLayoutSettings, "RTLMode", RTLMode);
    ViewZoom = ReadInt(kLayoutSettings, "ViewZoom", ViewZoom);
    ViewZoomTiny = ReadInt(kLayoutSettings, "ViewZoomTiny", ViewZoomTiny);
    ShowRuler = ReadInt(kLayoutSettings, "ShowRuler", ShowRuler);
    DrawObject = ReadInt(kLayoutSettings, "DrawObject", DrawObject);

    COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
    if (workspace == kGreyWorkspace)
        workspace = kLighterWorkspace;
    BkgrColor = int32_t(ReadProfileColor(kSettings, QStringLiteral("BkgrColor"), workspace));

    ImageSize = ReadInt(kLayoutSettings, "ImageSize", ImageSize);
    UnsupportedImage = ReadInt(kLayoutSettings, "UnsupportedImage", UnsupportedImage);
    InsertPos = ReadInt(kLayoutSettings, "InsertPos", InsertPos);
    DBFormat = ReadInt(kLayoutSettings, "DBFormat", DBFormat);
    DBReadOnly = ReadInt(kLayoutSettings, "DBReadOnly", DBReadOnly);
    LabelListHeight = ReadInt(kLayoutSettings, "LabelListHeight", LabelListHeight);
    LabelListAutoWidth = ReadInt(kLayoutSettings, "LabelListAutoWidth", LabelListAutoWidth);
    KeepLblTypeOnChgLay = ReadInt(kLayoutSettings, "KeepLblTypeOnChgLay", KeepLblTypeOnChgLay);
    ImpImgFromCamera = ReadInt(kLayoutSettings, "ImpImgFromCamera", ImpImgFromCamera);
    PrintSettings = ReadInt(kSettingsPrint, "PrintSettings", PrintSettings);
    DocType = ReadInt(kSettingsPrint, "DocType", DocType);

    CLayoutSheet::LoadLayoutSettings();

    for (int i = 0; i < 16; ++i)
        CustomColors[i] = ReadProfileColor(kSettingsColor, QStringLiteral("Color%1").arg(i), kNoColour);

    UseOnlineContent = ReadInt(kLayoutSettings, "UseOnlineContent", UseOnlineContent);
    OnlineContentLanguage = ReadInt(kLayoutSettings, "OnlineContentLanguage", OnlineContentLanguage);
    UseOldContent = ReadInt(kLayoutSettings, "UseOldContent", UseOldContent);
    if (OnlineContentLanguage == 0)
        OnlineContentLanguage = DefaultContentLanguage();

    LaunchPreview = ReadInt(kLayoutSettings, "LaunchPreview", LaunchPreview);
    LaunchFileView = ReadInt(kLayoutSettings, "LaunchFileView", LaunchFileView);
    UseCableWizard = ReadInt(kLayoutSettings, "UseCableWizard", UseCableWizard);
    UseDatabase = ReadInt(kLayoutSettings, "UseDatabase", UseDatabase);
}

void CUserProfile::Save() const
{
    // Write failures are ignored: the settings file is rewritten once, at the scope's end.
    LxRegistry::UpdateScope batch(LxRegistry::Instance());

    WriteInt(kLayoutSettings, "StartAction", StartAction);
    WriteInt(kLayoutSettings, "NewSize", NewSize);
    WriteInt(kSettings, "MaxMRU", MaxMRU);
    WriteInt(kLayoutSettings, "Unit", GetMeasureUnitFlag());
    WriteInt(kSettings, "RegCntmgr", RegCntmgr);
    WriteInt(kLayoutSettings, "ExtraProperty", ExtraProperty);
    WriteInt(kLayoutSettings, "CheckLatestFile", CheckLatestFile);
    WriteInt(kLayoutSettings, "EditText", (EditText1 ? 2 : 0) + (EditText0 ? 1 : 0));
    WriteInt(kLayoutSettings, "AutoResize", AutoResize);
    WriteInt(kLayoutSettings, "AlignMode", AlignMode);
    WriteInt(kLayoutSettings, "Grid", Grid);
    WriteInt(kLayoutSettings, "GridWidth", GridWidth);
    WriteInt(kLayoutSettings, "CodePage", CodePage);
    WriteInt(kLayoutSettings, "RTLMode", RTLMode);
    WriteInt(kLayoutSettings, "ViewZoom", ViewZoom);
    WriteInt(kLayoutSettings, "ViewZoomTiny", ViewZoomTiny);
    WriteInt(kLayoutSettings, "ShowRuler", ShowRuler);
    WriteInt(kLayoutSettings, "DrawObject", DrawObject);
    WriteProfileColor(kSettings, QStringLiteral("BkgrColor"), COLORREF(BkgrColor));
    WriteInt(kLayoutSettings, "ImageSize", ImageSize);
    WriteInt(kLayoutSettings, "UnsupportedImage", UnsupportedImage);
    WriteInt(kLayoutSettings, "InsertPos", InsertPos);
    WriteInt(kLayoutSettings, "DBFormat", DBFormat);
    WriteInt(kLayoutSettings, "DBReadOnly", DBReadOnly);
    WriteInt(kSettingsPrint, "PrintSettings", PrintSettings);
    WriteInt(kSettingsPrint, "DocType", DocType);
    WriteInt(kLayoutSettings, "LabelListHeight", LabelListHeight);
    WriteInt(kLayoutSettings, "LabelListAutoWidth", LabelListAutoWidth);
    WriteInt(kLayoutSettings, "KeepLblTypeOnChgLay", KeepLblTypeOnChgLay);
    WriteInt(kLayoutSettings, "ImpImgFromCamera", ImpImgFromCamera);

    CLayoutSheet::SaveLayoutSettings();

    // Compacted: white and black are the empty slots of the colour dialog.
    int written = 0;
    for (COLORREF colour : CustomColors) {
        if (colour == 0 || colour == kNoColour)
            continue;
        WriteProfileColor(kSettingsColor, QStringLiteral("Color%1").arg(written), colour);
        ++written;
    }
    // Entries past the last one written are colours the user removed; left behind they would
    // come back at the next start.
    for (int i = written; i < 16; ++i)
        LxProfile::Instance().WriteProfileString(kSettingsColor, QStringLiteral("Color%1").arg(i), QString());

    WriteInt(kLayoutSettings, "UseOnlineContent", UseOnlineContent);
    WriteInt(kLayoutSettings, "OnlineContentLanguage", OnlineContentLanguage);
    WriteInt(kLayoutSettings, "UseOldContent", UseOldContent);
    WriteInt(kLayoutSettings, "LaunchPreview", LaunchPreview);
    WriteInt(kLayoutSettings, "LaunchFileView", LaunchFileView);
    WriteInt(kLayoutSettings, "UseCableWizard", UseCableWizard);
    WriteInt(kLayoutSettings, "UseDatabase", UseDatabase);
}

void CUserProfile::CopySettingsFrom(const CUserProfile& other)
{
    const OSVERSIONINFOW os = OSVersion;
    *this = other;
    OSVersion = os;
}

CUserProfile& GetUserProfile()
{
    static CUserProfile defaults;
    return g_registered ? *g_registered : defaults;
}

void SetUserProfile(CUserProfile* profile)
{
    g_registered = profile;
}

DWORD GetDllVersion(void*)
{
    return 0;
}

QString GetProgramLegalNotice()
{
    return QStringLiteral(CARDENO_LEGAL_NOTICE);
}
