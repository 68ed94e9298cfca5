/*
 * Checks the helpers that keep profile settings as text: number lists, colours, strings with
 * defaults and raw registry strings. With a registry key set, values live under one base key in a
 * user and a machine root; with just a profile name set, they come from an INI file. LxProfile and
 * LxRegistry are shared singletons, so each test that touches them creates a SettingsSandbox first
 * and then sets up the profile.
 */
#include "common/SettingsSandbox.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

const QString kRegistryKey = QStringLiteral("Quenral Industries, Ltd.");
const QString kProfileName = QStringLiteral("Lumarix Address Book\\1.2");
const QString kBase = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2");

// Puts the shared profile into registry mode. The key and the name set here join under Software to
// form kBase, so the three constants must change together.
void UseRegistry()
{
    LxProfile::Instance().SetRegistryKey(kRegistryKey);
    LxProfile::Instance().SetProfileName(kProfileName);
}

}  // namespace

TEST(ParseIntList, SkipsConvertsAndZeroFills)
{
    struct Case {
        const char* text;
        int skip;
        std::vector<int> expected;
        // Index in text where parsing stops: just past the comma after the last field read, or the
        // text length once the text runs out.
        int end;
    };
    // Missing, empty and non-numeric fields give 0, blanks and signs are accepted, and values
    // beyond int are clamped. The second case wants two numbers, so the scan takes 1 and 2 and
    // ends at 4, where the 3 starts.
    const Case cases[] = {
        {"1,2,3", 1, {2, 3, 0, 0}, 5},
        {"1,2,3", 0, {1, 2}, 4},
        {"1,2,3", 5, {0, 0}, 5},
        {"", 0, {0, 0, 0}, 0},
        {"10, -20 ,x5,+7", 0, {10, -20, 0, 7}, 14},
        {"1,,3", 0, {1, 0, 3}, 4},
        {"1,2,", 0, {1, 2, 0, 0}, 4},
        {"99999999999,-99999999999", 0, {INT_MAX, INT_MIN}, 24},
        {"255,128", 0, {255, 128, 0}, 7},
    };
    for (const Case& c : cases) {
        // The -1 filling shows that each slot gets written, including those past the end of the
        // text.
        std::vector<int> out(c.expected.size(), -1);
        EXPECT_EQ(ParseIntList(QLatin1String(c.text), out.data(), c.skip, int(out.size())), c.end) << c.text;
        EXPECT_EQ(out, c.expected) << c.text << " skip " << c.skip;
    }
    // With no output buffer just the skipping counts: passing two fields of 1,2,3 lands at index
    // 4, although four numbers are asked for.
    EXPECT_EQ(ParseIntList(QStringLiteral("1,2,3"), nullptr, 2, 4), 4);
}

TEST(ProfileColor, ReadsLowBytesAndFallsBackToTheDefault)
{
    SettingsSandbox box;
    UseRegistry();
    const QString section = QStringLiteral("Layout Settings");
    // Each number keeps its low byte: 256 becomes 0, -1 becomes 255 and 300 becomes 300 - 256 =
    // 44. A text without numbers, such as red, still counts as a value and gives black; an empty
    // one gives the default.
    const std::pair<const char*, COLORREF> cases[] = {
        {"255,128", RGB(255, 128, 0)},
        {"1,2,3", RGB(1, 2, 3)},
        {"256,-1,300", RGB(0, 255, 44)},
        {" 7 , 8 , 9 ,10", RGB(7, 8, 9)},
        {"red", RGB(0, 0, 0)},
        {"", 0x123456},
    };
    for (const auto& [text, expected] : cases) {
        ASSERT_TRUE(LxProfile::Instance().WriteProfileString(section, QStringLiteral("MonoInkColor"), QLatin1String(text)));
        EXPECT_EQ(ReadProfileColor(section, QStringLiteral("MonoInkColor"), 0x123456), expected) << text;
    }
    EXPECT_EQ(ReadProfileColor(section, QStringLiteral("Missing"), 0xFFFFFF), 0xFFFFFFu);

    ASSERT_TRUE(WriteProfileColor(section, QStringLiteral("MonoPaperColor"), RGB(10, 0, 255)));
    // Read past the profile helpers to pin the stored form: red, green and blue as decimal text.
    EXPECT_EQ(LxRegistry::Instance().ReadString(HKEY_CURRENT_USER, kBase + QStringLiteral("\\Layout Settings"),
                                                QStringLiteral("MonoPaperColor")),
              QStringLiteral("10,0,255"));
    EXPECT_EQ(ReadProfileColor(section, QStringLiteral("monopapercolor"), 0), RGB(10, 0, 255));
    // No section means "Settings", for reading and writing alike.
    ASSERT_TRUE(WriteProfileColor(QString(), QStringLiteral("BkgrColor"), RGB(0x99, 0x99, 0x99)));
    EXPECT_EQ(ReadProfileColor(QStringLiteral("Settings"), QStringLiteral("BkgrColor"), 0), RGB(0x99, 0x99, 0x99));
}

TEST(ReadProfileString, EmptyUserValueFallsBackToTheMachineValue)
{
    SettingsSandbox box;
    UseRegistry();
    ASSERT_TRUE(SettingsSandbox::Put(box.MachineFile(0), "[" + kBase.toUtf8() + "\\Settings]\n"
                                                         "\"CompatibleV3\"=\"1\"\n\"DefPrn\"=\"Machine printer\"\n"));
    ASSERT_TRUE(LxProfile::Instance().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("CompatibleV3"), QString("")));
    ASSERT_TRUE(LxProfile::Instance().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"), QStringLiteral("Mine")));

    EXPECT_EQ(ReadProfileString(QString(), QStringLiteral("CompatibleV3")), QStringLiteral("1"));
    EXPECT_EQ(ReadProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn")), QStringLiteral("Mine"));
    EXPECT_EQ(ReadProfileString(QString(), QStringLiteral("Nothing")), QString(""));
    EXPECT_EQ(ReadMachineProfileString(QString(), QStringLiteral("DefPrn"), QString()), QStringLiteral("Machine printer"));
    EXPECT_EQ(ReadMachineProfileString(QStringLiteral("Settings"), QStringLiteral("Nothing"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    // QString compares null and empty as equal, so isNull is needed to show that a null default
    // comes back as a non-null empty string.
    EXPECT_FALSE(ReadMachineProfileString(QStringLiteral("Settings"), QStringLiteral("Nothing"), QString()).isNull());
}

TEST(ReadProfileString, WithoutRegistryKeyReadsTheApplicationsIniFile)
{
    SettingsSandbox box;
    // No registry key is set here, and none may remain from an earlier test, because its absence
    // selects the INI file.
    LxProfile::Instance().SetProfileName(kProfileName);
    ASSERT_TRUE(SettingsSandbox::Put(LxProfile::Instance().IniFilePath(),
                                     "[Settings]\nCompatibleV3=\nDefPrn=Ini printer\n[Objects\\Montage]\nFace=1,2,3,4,5\n"));
    EXPECT_EQ(BuildProfileKeyPath(QString(), QStringLiteral("Settings")), QString());

    EXPECT_EQ(ReadProfileString(QString(), QStringLiteral("DefPrn")), QStringLiteral("Ini printer"));
    EXPECT_EQ(ReadProfileString(QString(), QStringLiteral("CompatibleV3")), QString(""));
    // An entry that is present but empty wins over the default, which serves for absent entries.
    EXPECT_EQ(ReadMachineProfileString(QString(), QStringLiteral("CompatibleV3"), QStringLiteral("d")), QString(""));
    EXPECT_EQ(ReadMachineProfileString(QString(), QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));

    int numbers[4] = {-1, -1, -1, -1};
    // Looks in the section Objects\Montage, ignoring case, and stops after the four numbers the
    // array holds, so the 5 is dropped.
    EXPECT_TRUE(ReadMontageProfileInts(QStringLiteral("face"), numbers));
    EXPECT_EQ(std::vector<int>(numbers, numbers + 4), (std::vector<int>{1, 2, 3, 4}));
    int untouched[4] = {-1, -1, -1, -1};
    // A missing entry returns false and leaves the array as it was, with no zero filling.
    EXPECT_FALSE(ReadMontageProfileInts(QStringLiteral("Missing"), untouched));
    EXPECT_EQ(std::vector<int>(untouched, untouched + 4), (std::vector<int>{-1, -1, -1, -1}));
}

TEST(RegistryStrings, KeyPathsReadsWritesAndDeletes)
{
    SettingsSandbox box;
    UseRegistry();
    EXPECT_EQ(BuildProfileKeyPath(QString(), QStringLiteral("Settings")), kBase + QStringLiteral("\\Settings"));
    // A named application takes the place of the whole profile name, version included.
    EXPECT_EQ(BuildProfileKeyPath(QStringLiteral("Lumarix Editor Template"), QStringLiteral("Path")),
              QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Editor Template\\Path"));
    EXPECT_EQ(BuildProfileKeyPath(QString(), QString()), kBase);

    const QString key = BuildProfileKeyPath(QString(), QStringLiteral("Path\\LayoutStyle"));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("0064"), QString()), QString(""));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("0064"), QStringLiteral("d")), QStringLiteral("d"));
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, key, QStringLiteral("0064"), QStringLiteral("/home/u/Styles")));
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Empty"), QString("")));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("0064"), QStringLiteral("d")), QStringLiteral("/home/u/Styles"));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("Empty"), QStringLiteral("d")), QString(""));
    // An empty string is stored as its UTF-16 terminator, two zero bytes, which keeps it distinct
    // from a missing value.
    EXPECT_EQ(LxRegistry::Instance().QueryValue(HKEY_CURRENT_USER, key, QStringLiteral("Empty"))->data, QByteArray(2, '\0'));

    // Values that hold no string read as the default.
    ASSERT_TRUE(LxRegistry::Instance().WriteDword(HKEY_CURRENT_USER, key, QStringLiteral("Number"), 0x41));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("Number"), QStringLiteral("d")), QStringLiteral("d"));

    // Writing a null string deletes the value, whereas the empty QString above stores one. The
    // second call returns false since nothing is left to delete.
    EXPECT_TRUE(RegWriteString(HKEY_CURRENT_USER, key, QStringLiteral("0064"), QString()));
    EXPECT_FALSE(RegWriteString(HKEY_CURRENT_USER, key, QStringLiteral("0064"), QString()));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("0064"), QStringLiteral("d")), QStringLiteral("d"));
}
