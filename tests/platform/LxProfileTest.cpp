/*
 * Checks how LxProfile picks between the user's registry, the machine's registry and an ini file
 * when it reads and writes settings. Tests create a SettingsSandbox first and then set up the one
 * shared LxProfile instance. Machine values and ini text are planted as files, while user values
 * go in through the profile's own write methods. Results are read back through the profile and,
 * where the storage place matters, straight from LxRegistry, LxIniFile or the file's bytes. With a
 * registry key set, writes land under the current user; without one, they go to the ini file.
 */
#include "common/SettingsSandbox.h"
#include "platform/LxIniFile.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

// The first two constants, joined by backslashes after "Software" and followed by the section
// name, give the third, so all three must change together. The backslash in the profile name also
// splits the ini path into a folder and a file name.
const QString kCompany = QStringLiteral("Quenral Industries, Ltd.");
const QString kProfile = QStringLiteral("Lumarix Address Book\\1.2");
const QString kSettingsKey = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2\\Settings");

// Sets both names on every call, because the instance is shared and a test can't count on what
// another left in it. Call it once the sandbox exists, since the ini path is expected inside the
// sandbox's user folder.
LxProfile& AppProfile()
{
    LxProfile& p = LxProfile::Instance();
    p.SetRegistryKey(kCompany);
    p.SetProfileName(kProfile);
    return p;
}

}  // namespace

TEST(LxProfile, ReadsFallBackFromUserToMachineToIniFile)
{
    SettingsSandbox box;
    LxProfile& profile = AppProfile();
    EXPECT_EQ(profile.IniFilePath(), box.UserFolder() + QStringLiteral("/Lumarix Address Book/1.2.ini"));

    // Each name says which sources hold it.
    ASSERT_TRUE(SettingsSandbox::Put(box.MachineFile(0),
                                     "[" + kSettingsKey.toUtf8() + "]\n"
                                     "\"UMI\"=\"machine\"\n\"MI\"=\"machine\"\n\"M\"=\"machine\"\n"
                                     "\"NUMI\"=dword:00000002\n\"NMI\"=dword:00000002\n"
                                     "\"BMI\"=hex:02\n"));
    ASSERT_TRUE(SettingsSandbox::Put(profile.IniFilePath(),
                                     "[Settings]\nUMI=ini\nMI=ini\nI=ini\nNUMI=3\nNMI=3\nNI=3\nBMI=03\nBI=0304\n"));
    // A name held by several sources has a different value in each, so the answer shows which one
    // was used: for NUMI, 1 is the user's, 2 the machine's and 3 the ini file's.
    ASSERT_TRUE(profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("UMI"), QStringLiteral("user")));
    ASSERT_TRUE(profile.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("NUMI"), 1));

    // Lower case on purpose: section and entry names must match without regard to case in all
    // three sources.
    const QString s = QStringLiteral("settings");
    EXPECT_EQ(profile.GetProfileString(s, QStringLiteral("umi")), QStringLiteral("user"));
    EXPECT_EQ(profile.GetProfileString(s, QStringLiteral("mi")), QStringLiteral("machine"));
    EXPECT_EQ(profile.GetProfileString(s, QStringLiteral("m")), QStringLiteral("machine"));
    EXPECT_EQ(profile.GetProfileString(s, QStringLiteral("i")), QStringLiteral("ini"));
    EXPECT_EQ(profile.GetProfileString(s, QStringLiteral("none"), QStringLiteral("default")), QStringLiteral("default"));
    EXPECT_EQ(profile.GetProfileInt(s, QStringLiteral("NUMI"), 9), 1);
    EXPECT_EQ(profile.GetProfileInt(s, QStringLiteral("NMI"), 9), 2);
    EXPECT_EQ(profile.GetProfileInt(s, QStringLiteral("NI"), 9), 3);
    EXPECT_EQ(profile.GetProfileInt(s, QStringLiteral("none"), 9), 9);
    EXPECT_EQ(profile.GetProfileBinary(s, QStringLiteral("BMI")), QByteArray("\x02"));
    // The ini file holds binary data as pairs of hex digits, so the text 0304 becomes the two
    // bytes 03 and 04.
    EXPECT_EQ(profile.GetProfileBinary(s, QStringLiteral("BI")), QByteArray("\x03\x04"));
    EXPECT_FALSE(profile.GetProfileBinary(s, QStringLiteral("none")));

    // Writes go to the user's registry only.
    EXPECT_EQ(LxRegistry::Instance().ReadDword(HKEY_CURRENT_USER, kSettingsKey, QStringLiteral("NUMI")), 1u);
    // The ini file still has its planted 3, although 1 was written through the profile under the
    // same name.
    EXPECT_EQ(LxIniFile::GetPrivateProfileInt(s, QStringLiteral("NUMI"), 0, profile.IniFilePath()), 3);
}

TEST(LxProfile, SectionsWithBackslashesAreSubKeys)
{
    SettingsSandbox box;
    LxProfile& profile = AppProfile();
    ASSERT_TRUE(profile.WriteProfileInt(QStringLiteral("Objects"), QStringLiteral("PenStyle"), 6));
    ASSERT_TRUE(profile.WriteProfileInt(QStringLiteral("Objects\\Table"), QStringLiteral("PenStyle"), -1));
    // The explicit length is needed because the leading zero byte would otherwise end the literal
    // and leave an empty array.
    ASSERT_TRUE(profile.WriteProfileBinary(QStringLiteral("Objects\\Table"), QStringLiteral("Blob"), QByteArray("\0\1", 2)));

    const QString objects = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2\\Objects");
    LxRegistry& reg = LxRegistry::Instance();
    EXPECT_EQ(reg.SubKeyNames(HKEY_CURRENT_USER, objects), QStringList{QStringLiteral("Table")});
    EXPECT_EQ(reg.QueryValue(HKEY_CURRENT_USER, objects + QStringLiteral("\\Table"), QStringLiteral("PenStyle"))->type,
              REG_DWORD);
    // A REG_DWORD is unsigned, so -1 is held as 0xFFFFFFFF and has to come back as a signed
    // number.
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("objects\\table"), QStringLiteral("penstyle"), 0), -1);
    EXPECT_EQ(profile.GetProfileBinary(QStringLiteral("Objects\\Table"), QStringLiteral("Blob")), QByteArray("\0\1", 2));

    // A null value deletes the entry; a null entry deletes a section without sub-keys only.
    EXPECT_TRUE(profile.WriteProfileString(QStringLiteral("Objects\\Table"), QStringLiteral("Blob"), QString()));
    EXPECT_FALSE(profile.GetProfileBinary(QStringLiteral("Objects\\Table"), QStringLiteral("Blob")));
    // Refused while the Table sub-key exists, and nothing is lost: the last check of this test
    // still finds PenStyle as 6.
    EXPECT_FALSE(profile.WriteProfileString(QStringLiteral("Objects"), QString(), QString()));
    EXPECT_TRUE(reg.KeyExists(HKEY_CURRENT_USER, objects));
    EXPECT_TRUE(profile.WriteProfileString(QStringLiteral("Objects\\Table"), QString(), QString()));
    EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, objects + QStringLiteral("\\Table")));
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("Objects"), QStringLiteral("PenStyle"), 0), 6);
}

TEST(LxProfile, WithoutRegistryKeyEverythingGoesToTheIniFile)
{
    SettingsSandbox box;
    LxProfile& profile = LxProfile::Instance();
    // Sets the profile name only. Going through AppProfile would set a registry key and send the
    // writes below to the registry.
    profile.SetProfileName(kProfile);
    // A machine value under the would-be path is not consulted without a registry key.
    ASSERT_TRUE(SettingsSandbox::Put(box.MachineFile(0), "[" + kSettingsKey.toUtf8() + "]\n\"Name\"=\"machine\"\n"));

    ASSERT_TRUE(profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Name"), QStringLiteral(" padded ")));
    ASSERT_TRUE(profile.WriteProfileInt(QStringLiteral("Objects\\Table"), QStringLiteral("PenWidth"), -12));
    ASSERT_TRUE(profile.WriteProfileBinary(QStringLiteral("Settings"), QStringLiteral("Blob"), QByteArray("\x00\xAB", 2)));
    // Compares the whole file byte for byte. Blob joins the existing Settings section although
    // another section was started before it, bytes appear as upper-case hex, and the backslash
    // stays part of a single section name.
    EXPECT_EQ(SettingsSandbox::Get(box.UserFolder() + QStringLiteral("/Lumarix Address Book/1.2.ini")),
              QByteArray("[Settings]\nName= padded \nBlob=00AB\n\n[Objects\\Table]\nPenWidth=-12\n"));
    // An empty key path lists the top of the user's registry, so this proves that none of the
    // writes created a key there.
    EXPECT_TRUE(LxRegistry::Instance().SubKeyNames(HKEY_CURRENT_USER, QString()).isEmpty());

    // The spaces are kept in the file but trimmed on reading, so " padded " comes back as
    // "padded".
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("settings"), QStringLiteral("name")), QStringLiteral("padded"));
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("OBJECTS\\TABLE"), QStringLiteral("PenWidth"), 0), -12);
    EXPECT_EQ(profile.GetProfileBinary(QStringLiteral("Settings"), QStringLiteral("Blob")), QByteArray("\x00\xAB", 2));
    EXPECT_TRUE(profile.WriteProfileString(QStringLiteral("Settings"), QString(), QString()));
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("Name"), QStringLiteral("gone")),
              QStringLiteral("gone"));

    // An explicit path takes the place of the one derived from the profile name.
    profile.SetIniFilePath(box.Root() + QStringLiteral("/own.ini"));
    ASSERT_TRUE(profile.WriteProfileInt(QStringLiteral("S"), QStringLiteral("K"), 5));
    EXPECT_EQ(LxIniFile::GetPrivateProfileInt(QStringLiteral("S"), QStringLiteral("K"), 0, box.Root() + QStringLiteral("/own.ini")), 5);
}

TEST(LxProfile, ReadsTheIniFileAgainOnceItChanges)
{
    SettingsSandbox box;
    LxProfile& profile = LxProfile::Instance();
    profile.SetIniFilePath(box.Root() + QStringLiteral("/changing.ini"));
    const QString path = profile.IniFilePath();
    const QString s = QStringLiteral("Layout Settings"), k = QStringLiteral("RTLMode");
    // Each step rewrites the file in place (same size where it can) or removes it, then reads.
    const struct {
        // The first four texts have equal length, so file size alone can't reveal a change from 1
        // to 2. The repeated 2 covers a rewrite that changes nothing, and the removal must give
        // the default 9, not the 3 read before.
        const char* contents;  // nullptr: the file removed
        int expected;
    } steps[] = {
        {"[Layout Settings]\nRTLMode=1\n", 1},
        {"[Layout Settings]\nRTLMode=2\n", 2},
        {"[Layout Settings]\nRTLMode=2\n", 2},
        {"[Layout Settings]\nRTLMode=3\n", 3},
        {nullptr, 9},
        {"[Layout Settings]\nRTLMode=4\n", 4},
    };
    for (const auto& step : steps) {
        if (step.contents)
            ASSERT_TRUE(SettingsSandbox::Put(path, step.contents));
        else
            ASSERT_TRUE(QFile::remove(path));
        EXPECT_EQ(profile.GetProfileInt(s, k, 9), step.expected) << (step.contents ? step.contents : "removed");
        // Nothing touches the file between the two reads, so a remembered answer must equal the
        // fresh one.
        EXPECT_EQ(profile.GetProfileInt(s, k, 9), step.expected) << "asked again";
    }
}
