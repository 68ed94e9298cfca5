/*
 * Checks what a user profile takes from the settings file, which defaults and limits it applies,
 * and what it writes back. A test puts text into a sandboxed file, loads a fresh profile from it
 * and compares members, or saves a profile and searches the resulting text. The measure unit,
 * default locale, system colours and resource source are shared by the whole process. The fixture
 * puts the first two back and clears colour overrides, while the test that changes the resource
 * source restores it itself. A last test, outside the fixture, checks the program's legal notice.
 */
#include "common/SettingsSandbox.h"
#include "layout/ProcessValues.h"
#include "layout/UserProfile.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/LxResources.h"
#include "platform/LxSysColor.h"
#include "platform/LxVersionInfo.h"

#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <string>

namespace {

// The three headers must agree with the registry key and profile name given in SetUp, or the
// profile would not find the values. Each ends in a newline, so value lines can be appended
// directly.
const QByteArray kLayoutKey = "[Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2\\Layout Settings]\n";
const QByteArray kSettingsKey = "[Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2\\Settings]\n";
const QByteArray kColorKey = "[Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2\\Settings\\Color]\n";

// A resource library that has nothing but a version block in one language.
class LanguageSource : public LxResourceSource {
public:
    explicit LanguageSource(WORD language) { m_info.language = language; m_info.codePage = 1200; }
    bool String(UINT, QString*) const override { return false; }
    LxVersionInfo VersionInfo() const override { return m_info; }

private:
    LxVersionInfo m_info;
};

class UserProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both names have to be set before a profile is loaded or saved, as they make up the path
        // of its sections.
        LxProfile::Instance().SetRegistryKey(QStringLiteral("Quenral Industries, Ltd."));
        LxProfile::Instance().SetProfileName(QStringLiteral("Lumarix Address Book\\1.2"));
        m_unit = GetMeasureUnitFlag();
        // Copied into a string because the text behind ICU's pointer belongs to ICU, and a test
        // may change the default.
        m_locale = uloc_getDefault();
    }
    void TearDown() override
    {
        LxSysColor::ClearOverrides();
        SetMeasureUnitFlag(m_unit);
        // ICU functions do nothing when handed a status that already holds an error, so it starts
        // from U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(m_locale.c_str(), &status);
    }

    // The user's settings file holds exactly this text.
    void PutUser(const QByteArray& text)
    {
        ASSERT_TRUE(SettingsSandbox::Put(box.UserFile(), "; Cardeno settings\n" + text));
        // The registry is one shared instance. Without the reset a second PutUser in the same test
        // could be answered from the earlier text.
        LxRegistry::ResetInstance();
    }
    // What Save left in the user's settings file.
    QByteArray Saved(const CUserProfile& profile)
    {
        // The file is read straight after Save, so Save has to bring the values to disk without a
        // further call.
        profile.Save();
        return SettingsSandbox::Get(box.UserFile());
    }
    // Starts from a new object each time, so no value can be left over from an earlier load.
    static CUserProfile Loaded()
    {
        CUserProfile profile;
        profile.Load();
        return profile;
    }

    SettingsSandbox box;
    int m_unit = 0;
    std::string m_locale;
};

TEST_F(UserProfileTest, LoadedValuesAreClampedAndUnparsableOnesGiveTheDefault)
{
    struct Case {
        QByteArray lines;
        int gridWidth;
        int undoMax;
    };
    // The grid width is held to 5 to 360: 0x3e8 is 1000 and gives 360, while 0xffffffff counts as
    // -1 and gives 5. In the same way 0xfffffff6 is -10 and raises UndoMax to 1. Values of the
    // wrong type in the last row give the defaults 20 and 10, not the lower limits.
    const Case cases[] = {
        {"\"GridWidth\"=dword:00000000\n\"UndoMax\"=dword:00000000\n", 5, 1},
        {"\"GridWidth\"=dword:000003e8\n\"UndoMax\"=dword:00000007\n", 360, 7},
        {"\"GridWidth\"=dword:ffffffff\n\"UndoMax\"=dword:fffffff6\n", 5, 1},
        {"\"GridWidth\"=\"abc\"\n\"UndoMax\"=hex:01,02\n", 20, 10},
    };
    for (const Case& c : cases) {
        PutUser(kLayoutKey + c.lines);
        const CUserProfile profile = Loaded();
        EXPECT_EQ(profile.GridWidth, c.gridWidth) << c.lines.constData();
        EXPECT_EQ(profile.UndoMax, c.undoMax) << c.lines.constData();
    }
}

TEST_F(UserProfileTest, UndoMaxIsNeverWritten)
{
    PutUser(QByteArray());
    CUserProfile profile = Loaded();
    profile.UndoMax = 50;
    const QByteArray text = Saved(profile);
    // 0x14 is the default width 20. Finding it shows that Save did write the section, so the
    // missing UndoMax is no accident of an empty file.
    EXPECT_TRUE(text.contains("\"GridWidth\"=dword:00000014"));
    EXPECT_FALSE(text.contains("UndoMax"));
}

TEST_F(UserProfileTest, CompatibilityPresetYieldsToExplicitValues)
{
    PutUser(kSettingsKey + "\"CompatibleV3\"=\"1\"\n");
    CUserProfile preset = Loaded();
    EXPECT_EQ(preset.StartAction, 1);
    EXPECT_EQ(preset.GridWidth, 5);
    EXPECT_EQ(preset.ImageSize, 1);
    // One sum covers five members that the preset sets to zero, so a failure does not tell which
    // of them differs.
    EXPECT_EQ(preset.EditText0 + preset.EditText1 + preset.AutoResize + preset.AlignMode + preset.Grid, 0);
    EXPECT_EQ(preset.NewSize, 2) << "not part of the preset";

    // Both stored values differ from the preset's: 0x28 gives 40 instead of 5, and Grid is 1
    // instead of 0. StartAction is not stored and still comes from the preset.
    PutUser(kSettingsKey + "\"CompatibleV3\"=\"1\"\n" + kLayoutKey + "\"GridWidth\"=dword:00000028\n\"Grid\"=dword:00000001\n");
    const CUserProfile mixed = Loaded();
    EXPECT_EQ(mixed.GridWidth, 40);
    EXPECT_EQ(mixed.Grid, 1);
    EXPECT_EQ(mixed.StartAction, 1);

    // An empty string is no preset.
    PutUser(kSettingsKey + "\"CompatibleV3\"=\"\"\n");
    EXPECT_EQ(Loaded().GridWidth, 20);
}

TEST_F(UserProfileTest, BackgroundColourDefaultsToTheWorkspaceColour)
{
    PutUser(QByteArray());
    EXPECT_EQ(COLORREF(Loaded().BkgrColor), 0xABABABu) << "the fixed classic workspace colour";
    // The file is not rewritten between these loads, so the default is worked out anew each time.
    // The grey 0x808080 comes back lighter, while 0x123456 below is taken unchanged.
    LxSysColor::SetOverride(COLOR_APPWORKSPACE, 0x808080);
    EXPECT_EQ(COLORREF(Loaded().BkgrColor), 0x999999u);
    LxSysColor::SetOverride(COLOR_APPWORKSPACE, 0x123456);
    EXPECT_EQ(COLORREF(Loaded().BkgrColor), 0x123456u);

    // The override from above is still in force, so this also shows that a stored colour goes
    // before the workspace colour. The text lists red, green and blue in decimal.
    PutUser(kSettingsKey + "\"BkgrColor\"=\"10,20,30\"\n");
    CUserProfile stored = Loaded();
    EXPECT_EQ(COLORREF(stored.BkgrColor), RGB(10, 20, 30));
    stored.BkgrColor = int32_t(RGB(1, 2, 3));
    EXPECT_TRUE(Saved(stored).contains("\"BkgrColor\"=\"1,2,3\""));
}

TEST_F(UserProfileTest, EditTextHoldsTwoBits)
{
    struct Case {
        const char* stored;
        int bit0, bit1;
    };
    // The first bit goes to EditText0 and the second to EditText1. In the last case 7 has a third
    // bit, which is ignored.
    const Case cases[] = {{"00000000", 0, 0}, {"00000001", 1, 0}, {"00000002", 0, 1}, {"00000007", 1, 1}};
    for (const Case& c : cases) {
        PutUser(kLayoutKey + "\"EditText\"=dword:" + c.stored + "\n");
        const CUserProfile profile = Loaded();
        EXPECT_EQ(profile.EditText0, c.bit0) << c.stored;
        EXPECT_EQ(profile.EditText1, c.bit1) << c.stored;
    }
    // The file still holds 7 from the last case, so the 2 found below can only come from this
    // Save: 0 for the first bit plus 2 for the second.
    CUserProfile profile;
    profile.EditText0 = 0;
    profile.EditText1 = 5;  // any non-zero value is the set bit
    EXPECT_TRUE(Saved(profile).contains("\"EditText\"=dword:00000002"));
}

TEST_F(UserProfileTest, ContentLanguageFollowsTheResourceLibraryAndTheCountry)
{
    struct Case {
        WORD language;
        const char* locale;
        int expected;
    };
    // The country matters only for some languages: 1036 becomes 3084 for Canada but stays for
    // France, and 1034 becomes 21514 for both the United States and Mexico.
    const Case cases[] = {
        {1036, "fr_CA", 3084},
        {1036, "fr_FR", 1036},
        {1034, "es_US", 21514},
        {1034, "es_MX", 21514},
        {1034, "es_ES", 1034},
        {1033, "en_US", 1033},
    };
    PutUser(QByteArray());
    for (const Case& c : cases) {
        LanguageSource source(c.language);
        const LxResourceSource* previous = LxResources::SetSource(&source);
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(c.locale, &status);
        EXPECT_EQ(Loaded().OnlineContentLanguage, c.expected) << c.locale;
        // The source is a local of this round, so it must be taken out before it is destroyed. The
        // check above is an EXPECT, which lets this line run after a failure too.
        LxResources::SetSource(previous);
    }
    // A stored language stays.
    PutUser(kLayoutKey + "\"OnlineContentLanguage\"=dword:00000409\n");
    // The library's 1036 differs from the stored 0x409, which is 1033, so the result shows which
    // of the two was used.
    LanguageSource french(1036);
    const LxResourceSource* previous = LxResources::SetSource(&french);
    EXPECT_EQ(Loaded().OnlineContentLanguage, 0x409);
    LxResources::SetSource(previous);
}

TEST_F(UserProfileTest, CustomColoursAreSavedCompactedWithoutStaleEntries)
{
    // Three stored entries against two colours saved later: the third must disappear from the file
    // instead of lingering.
    PutUser(kColorKey + "\"Color0\"=\"9,9,9\"\n\"Color1\"=\"8,8,8\"\n\"Color2\"=\"7,7,7\"\n");
    CUserProfile profile = Loaded();
    EXPECT_EQ(profile.CustomColors[2], RGB(7, 7, 7));
    EXPECT_EQ(profile.CustomColors[3], 0xFFFFFFu) << "missing entries are white";

    // White marks an empty slot. With slots 0 and 2 filled, the blue from slot 2 moves up and is
    // saved as Color1.
    std::fill(std::begin(profile.CustomColors), std::end(profile.CustomColors), COLORREF(0xFFFFFF));
    profile.CustomColors[0] = RGB(255, 0, 0);
    profile.CustomColors[2] = RGB(0, 0, 255);
    profile.CustomColors[3] = 0;  // black is an empty slot as well
    const QByteArray text = Saved(profile);
    EXPECT_TRUE(text.contains(kColorKey + "\"Color0\"=\"255,0,0\"\n\"Color1\"=\"0,0,255\"\n")) << text.constData();
    EXPECT_FALSE(text.contains("Color2"));

    const CUserProfile reloaded = Loaded();
    EXPECT_EQ(reloaded.CustomColors[0], RGB(255, 0, 0));
    EXPECT_EQ(reloaded.CustomColors[1], RGB(0, 0, 255));
    EXPECT_EQ(reloaded.CustomColors[2], 0xFFFFFFu);
}

TEST_F(UserProfileTest, SavedRecordLoadsBackEqual)
{
    PutUser(QByteArray());
    CUserProfile saved = Loaded();
    int32_t* members = &saved.StartAction;
    const int count = int(&saved.UseDatabase - &saved.StartAction) + 1;
    // Guards the walk over the members as one array of int32_t. A member added between StartAction
    // and UseDatabase changes the count and stops the test here.
    ASSERT_EQ(count, 38);
    // Gives 100 to 137, all different, so two members saved under each other's names would show
    // up. The grid width also stays within its limit of 360.
    for (int i = 0; i < count; ++i)
        members[i] = 100 + i;
    // These are stored as single bits, so the numbers from the loop would come back as 0 or 1. The
    // colour likewise gets a value that fits its three-part text.
    saved.EditText0 = 1;
    saved.EditText1 = 0;
    saved.BkgrColor = int32_t(RGB(4, 5, 6));
    // Red is at least 1 and blue is 3, so no entry is black or white. An empty slot would be
    // dropped and shift the later ones.
    for (int i = 0; i < 16; ++i)
        saved.CustomColors[i] = RGB(i + 1, 2 * i, 3);
    SetMeasureUnitFlag(2);
    saved.Save();

    // Changed after the save, so the 2 expected below has to come from the load.
    SetMeasureUnitFlag(0);
    const CUserProfile loaded = Loaded();
    EXPECT_EQ(GetMeasureUnitFlag(), 2) << "points";
    const int32_t* got = &loaded.StartAction;
    for (int i = 0; i < count; ++i) {
        // Comparing addresses finds UndoMax without fixing its index. It held a number from the
        // loop but must return as the default 10.
        if (&members[i] == &saved.UndoMax)
            EXPECT_EQ(got[i], 10) << "UndoMax is not saved";
        else
            EXPECT_EQ(got[i], members[i]) << "member " << i;
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(loaded.CustomColors[i], saved.CustomColors[i]) << i;
    EXPECT_EQ(loaded.OSVersion.dwPlatformId, 2u);
    EXPECT_EQ(loaded.OSVersion.dwMajorVersion, 6u);
    EXPECT_EQ(loaded.OSVersion.dwMinorVersion, 1u);
    EXPECT_EQ(loaded.OSVersion.dwOSVersionInfoSize, 276u);
    // The saved profile was loaded from a file without values, so its version data did not come
    // from stored settings.
    EXPECT_EQ(saved.OSVersion.dwPlatformId, 2u);
}

}  // namespace

// The notice is a build definition with spaces and parentheses; a quoting slip in the build
// leaves it empty without any compile error.
TEST(ProgramVersionTest, LegalNoticeIsTheProgramsOwn)
{
    EXPECT_EQ(GetProgramLegalNotice(), QStringLiteral("Copyright (C) Quenral Industries, Ltd."));
}
