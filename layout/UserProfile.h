// The application's settings record: loaded from the settings profile at start-up, read by
// every part of the program through the record (not the file) and written back at exit.
// Members carry the names of their keys.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

// The operating-system version record the layout and image code read.
struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char16_t szCSDVersion[128] = {};
};

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

class CUserProfile {
public:
    CUserProfile();
    virtual ~CUserProfile() = default;
    CUserProfile(const CUserProfile&) = default;
    CUserProfile& operator=(const CUserProfile&) = default;

    // Reads every value, each missing one keeping its default.
    void Load();
    // Writes the values back in one go.
    void Save() const;

    // The integer members and the custom colours of `other` (the Options dialog's copy);
    // OSVersion stays.
    void CopySettingsFrom(const CUserProfile& other);

    int32_t StartAction;
    int32_t NewSize;
    int32_t MaxMRU;
    int32_t RegCntmgr;
    int32_t ExtraProperty;
    int32_t CheckLatestFile;
    int32_t EditText0;
    int32_t EditText1;
    int32_t AutoResize;
    int32_t AlignMode;
    int32_t Grid;
    int32_t GridWidth;
    int32_t UndoMax;
    int32_t CodePage;
    int32_t RTLMode;
    int32_t ViewZoom;
    int32_t ViewZoomTiny;
    int32_t ShowRuler;
    int32_t DrawObject;
    int32_t BkgrColor;
    int32_t ImageSize;
    int32_t UnsupportedImage;
    int32_t InsertPos;
    int32_t DBFormat;
    int32_t DBReadOnly;
    int32_t PrintSettings;
    int32_t DocType;
    int32_t LabelListHeight;
    int32_t LabelListAutoWidth;
    int32_t KeepLblTypeOnChgLay;
    int32_t ImpImgFromCamera;
    int32_t UseOnlineContent;
    int32_t OnlineContentLanguage;
    int32_t UseOldContent;
    int32_t LaunchFileView;
    int32_t LaunchPreview;
    int32_t UseCableWizard;
    int32_t UseDatabase;
    COLORREF CustomColors[16];
    OSVERSIONINFOW OSVersion;
};

// The record the program runs with: the one the application object registered, else a
// process-wide record with the defaults (programs and tests without an application object).
CUserProfile& GetUserProfile();
// The application object registers its record at construction and removes it (null) when it
// goes.
void SetUserProfile(CUserProfile* profile);

// (major << 16) | minor of a module's exported version; no module here exports one.
DWORD GetDllVersion(void* module);
// The program's own version strings.
QString GetProgramLegalNotice();
