/*
 * Checks LxRegistry, a tree of keys and typed values kept in text files, one for the user root and
 * one for the machine root. Many tests write through the shared instance and then read through a
 * second registry over the same files, or after ResetInstance, so that what they see has passed
 * through the file. Others first put a file on disk with SettingsSandbox to try damaged, unchanged
 * or unwritable storage. The shared instance is fetched anew after each ResetInstance.
 */
#include "common/SettingsSandbox.h"
#include "platform/LxRegistry.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

const QString kKey = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2\\Settings");

// Takes int so that values such as 0xFF can stand in a braced list, where a signed char would make
// them a narrowing error; the cast then keeps the low byte.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

}  // namespace

TEST(LxRegistry, EveryValueRoundTripsByteForByteThroughTheFile)
{
    SettingsSandbox box;
    struct Case {
        QString name;
        DWORD type;
        QByteArray data;
    };
    // Each string strains some part of the text format: a trailing backslash, quotes, line breaks,
    // text that looks like a header or an escape, control characters. The last holds unpaired
    // surrogates, which have no valid UTF-8 form, so writing them as plain text would lose them.
    const QString strings[] = {
        QString(QLatin1String("")),
        QStringLiteral("C:\\dir\\file.lbx\\"),
        QStringLiteral("255,128,0"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("\"quoted\" and 'single'"),
        QStringLiteral("line1\nline2\r\nline3\r"),
        QStringLiteral("tab\there; semicolon # hash = equals"),
        QStringLiteral("[not a header]"),
        QStringLiteral("\\u0041 is not an escape here, \\n neither"),
        QStringLiteral("Caf\u00E9 \u65E5\u672C \U0001F600"),
        QString(QChar(0x01)) + QChar(0x7F) + QChar(0x1F),
        QString(QChar(0xD800)) + QStringLiteral("lone surrogates") + QChar(0xDC00),
    };
    std::vector<Case> cases;
    int i = 0;
    // Names follow the array order, String0 upwards; the checks on String1, String3 and String5
    // below depend on that order.
    for (const QString& s : strings)
        cases.push_back({QStringLiteral("String%1").arg(i++), REG_SZ, LxRegistry::StringData(s)});
    cases.push_back({QString(), REG_SZ, LxRegistry::StringData(QStringLiteral("the unnamed value"))});
    cases.push_back({QStringLiteral("name \"with\" \\ odd = chars\n"), REG_SZ, LxRegistry::StringData(QStringLiteral("x"))});
    cases.push_back({QStringLiteral("Zero"), REG_DWORD, Bytes({0, 0, 0, 0})});
    cases.push_back({QStringLiteral("Max"), REG_DWORD, Bytes({0xFF, 0xFF, 0xFF, 0xFF})});
    // The bytes are little-endian: 1A 04 04 00 is 0x0004041A, which ReadDword and the file text
    // below must both show.
    cases.push_back({QStringLiteral("Order"), REG_DWORD, Bytes({0x1A, 0x04, 0x04, 0x00})});
    cases.push_back({QStringLiteral("Blob"), REG_BINARY, Bytes({0, 1, 0, 0xFF, '\n', '"', '\\', ',', 0})});
    cases.push_back({QStringLiteral("EmptyBlob"), REG_BINARY, QByteArray()});
    cases.push_back({QStringLiteral("Expand"), REG_EXPAND_SZ, LxRegistry::StringData(QStringLiteral("%HOME%\\x"))});
    // Two UTF-16 strings, a and b, each with its own zero, then one more zero to close the list.
    cases.push_back({QStringLiteral("Multi"), REG_MULTI_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})});
    // String bytes the quoted form cannot carry: no terminator, an odd size, an inner zero.
    cases.push_back({QStringLiteral("NoTerminator"), REG_SZ, Bytes({'a', 0, 'b', 0})});
    cases.push_back({QStringLiteral("OddSize"), REG_SZ, Bytes({'a', 0, 0})});
    cases.push_back({QStringLiteral("InnerZero"), REG_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0})});
    // Two bytes are too few for a DWORD. They are still kept as given, and ReadDword below refuses
    // them.
    cases.push_back({QStringLiteral("ShortDword"), REG_DWORD, Bytes({1, 2})});
    // The type number has to survive even when it is no standard REG_ constant.
    cases.push_back({QStringLiteral("Odd type"), 0x1234, Bytes({9})});

    LxRegistry& reg = LxRegistry::Instance();
    for (const Case& c : cases)
        ASSERT_TRUE(reg.SetValue(HKEY_CURRENT_USER, kKey, c.name, c.type, c.data)) << qPrintable(c.name);

    // A second registry over the same files sees what the first wrote, without a flush.
    LxRegistry fresh(box.UserFile(), {box.MachineFile(0)});
    for (const Case& c : cases) {
        const auto v = fresh.QueryValue(HKEY_CURRENT_USER, kKey, c.name);
        ASSERT_TRUE(v) << qPrintable(c.name);
        EXPECT_EQ(v->type, c.type) << qPrintable(c.name);
        EXPECT_EQ(v->data, c.data) << qPrintable(c.name);
    }
    EXPECT_EQ(fresh.ReadString(HKEY_CURRENT_USER, kKey, QStringLiteral("String3")), strings[3]);
    EXPECT_EQ(fresh.ReadDword(HKEY_CURRENT_USER, kKey, QStringLiteral("Order")), 0x4041Au);
    EXPECT_FALSE(fresh.ReadDword(HKEY_CURRENT_USER, kKey, QStringLiteral("ShortDword")));
    EXPECT_FALSE(fresh.ReadString(HKEY_CURRENT_USER, kKey, QStringLiteral("Blob")));
    // ReadString stops at the first zero character, while QueryValue above returned all eight
    // bytes.
    EXPECT_EQ(fresh.ReadString(HKEY_CURRENT_USER, kKey, QStringLiteral("InnerZero")), QStringLiteral("a"));

    // Plain values stay readable text in the file.
    const QString text = QString::fromUtf8(SettingsSandbox::Get(box.UserFile()));
    EXPECT_TRUE(text.contains(QLatin1Char('[') + kKey + QLatin1String("]\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\n\"String1\"=\"C:\\\\dir\\\\file.lbx\\\\\"\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n\"String5\"=\"line1\\nline2\\r\\nline3\\r\"\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n\"Order\"=dword:0004041a\n")));
    // Newline, quote, backslash and comma appear as 0a, 22, 5c and 2c, so raw bytes cannot break
    // the line structure.
    EXPECT_TRUE(text.contains(QStringLiteral("\n\"Blob\"=hex:00,01,00,ff,0a,22,5c,2c,00\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n@=\"the unnamed value\"\n")));
}

TEST(LxRegistry, NamesMatchWithoutCaseAndKeepTheCaseTheyWereCreatedWith)
{
    SettingsSandbox box;
    LxRegistry& reg = LxRegistry::Instance();
    // Fixes the spelling of these three names; Table gets its own from the write that follows.
    // Later calls in another case find the same keys instead of adding new ones.
    ASSERT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Quenral\\Objects")));
    ASSERT_TRUE(reg.WriteString(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\quenral\\OBJECTS\\Table"),
                                QStringLiteral("PenColor"), QStringLiteral("1")));
    // The same key and value name apart from case: the data becomes 2 and the name stays PenColor.
    ASSERT_TRUE(reg.WriteString(HKEY_CURRENT_USER, QStringLiteral("software\\QUENRAL\\objects\\TABLE"),
                                QStringLiteral("PENCOLOR"), QStringLiteral("2")));
    // Empty path elements are ignored.
    ASSERT_TRUE(reg.WriteDword(HKEY_CURRENT_USER, QStringLiteral("\\Software\\\\Quenral\\Objects\\table\\"),
                               QStringLiteral("penwidth"), 5));

    // Makes the registry load from its file again, so the spellings checked below were stored
    // there and not just held in memory. From here on again replaces reg, which refers to the
    // earlier instance.
    LxRegistry::ResetInstance();
    LxRegistry& again = LxRegistry::Instance();
    EXPECT_EQ(again.SubKeyNames(HKEY_CURRENT_USER, QString()), QStringList{QStringLiteral("Software")});
    EXPECT_EQ(again.SubKeyNames(HKEY_CURRENT_USER, QStringLiteral("software\\quenral\\objects")),
              QStringList{QStringLiteral("Table")});
    const QString table = QStringLiteral("Software\\Quenral\\Objects\\Table");
    EXPECT_EQ(again.ValueNames(HKEY_CURRENT_USER, table),
              (QStringList{QStringLiteral("PenColor"), QStringLiteral("penwidth")}));
    EXPECT_EQ(again.ReadString(HKEY_CURRENT_USER, table, QStringLiteral("pencolor")), QStringLiteral("2"));
    EXPECT_EQ(again.ReadDword(HKEY_CURRENT_USER, table, QStringLiteral("PENWIDTH")), 5u);
    // The two roots are separate.
    EXPECT_FALSE(again.KeyExists(HKEY_LOCAL_MACHINE, table));
}

TEST(LxRegistry, DeletesAndEnumerations)
{
    SettingsSandbox box;
    LxRegistry& reg = LxRegistry::Instance();
    // Created out of order and in mixed case, so the sorted list below cannot come from creation
    // order. B2 shares its first letter with b and must outlive the deletion of b.
    for (const char* name : {"b", "A", "c", "B2"})
        ASSERT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys\\") + QLatin1String(name)));
    // Creates deep and er on the way, which gives b sub-keys to lose later.
    ASSERT_TRUE(reg.WriteString(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys\\b\\deep\\er"), QStringLiteral("v"),
                                QStringLiteral("x")));
    for (const char* name : {"Zeta", "alpha", "Mid"})
        ASSERT_TRUE(reg.WriteDword(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys"), QLatin1String(name), 1));

    // Sub-keys in case-insensitive alphabetical order, values in creation order.
    EXPECT_EQ(reg.SubKeyNames(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys")),
              (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("B2"), QStringLiteral("c")}));
    EXPECT_EQ(reg.ValueNames(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys")),
              (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("Mid")}));

    // True means a value was removed: the second try finds nothing, and a missing key gives false
    // as well.
    EXPECT_TRUE(reg.DeleteValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys"), QStringLiteral("ALPHA")));
    EXPECT_FALSE(reg.DeleteValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys"), QStringLiteral("alpha")));
    EXPECT_FALSE(reg.DeleteValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Nothing"), QStringLiteral("x")));
    EXPECT_TRUE(reg.DeleteKey(HKEY_CURRENT_USER, QStringLiteral("software\\keys\\B")));  // with its sub-keys
    EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys\\b")));
    EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, QString()));  // never the root
    // A key name is written inside a one-line header, so a line break in it would split the
    // header.
    EXPECT_FALSE(reg.CreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\bad\nname")));

    LxRegistry::ResetInstance();
    LxRegistry& again = LxRegistry::Instance();
    EXPECT_EQ(again.SubKeyNames(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B2"), QStringLiteral("c")}));
    EXPECT_FALSE(again.KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys\\b\\deep")));
    EXPECT_EQ(again.ValueNames(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys")),
              (QStringList{QStringLiteral("Zeta"), QStringLiteral("Mid")}));
    // Empty keys are kept.
    EXPECT_TRUE(again.KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Keys\\A")));
    EXPECT_TRUE(again.DeleteKey(HKEY_CURRENT_USER, QStringLiteral("Software")));
    EXPECT_TRUE(again.SubKeyNames(HKEY_CURRENT_USER, QString()).isEmpty());
}

TEST(LxRegistry, DamagedFileLoadsWhatIsValidAndIsKeptAsideOnTheNextWrite)
{
    SettingsSandbox box;
    // In order: the comment is passed over, Keep is valid, and the next six lines fail for an
    // unknown escape, a missing closing quote, a one-digit hex byte, a dword of seven digits
    // instead of eight, an unquoted name and invalid UTF-8. Indented is valid despite its blanks.
    // A header without its closing bracket takes its values down with it instead of leaving them
    // to the key before. CRLF line ends are accepted, and the dword cut to four digits is dropped.
    const QByteArray damaged =
        "; Cardeno settings registry\n"
        "[Software\\Good]\n"
        "\"Keep\"=\"yes\"\n"
        "\"BadEscape\"=\"a\\qb\"\n"
        "\"Unclosed\"=\"abc\n"
        "\"OddHex\"=hex:0,12\n"
        "\"ShortDword\"=dword:1234567\n"
        "NoQuotes=\"x\"\n"
        "\"Bad\xff\xfe utf8\"=\"x\"\n"
        "   \"Indented\"=dword:00000007   \n"
        "[Software\\Broken\n"
        "\"Orphan\"=\"must not land in Software\\\\Good\"\n"
        "[Software\\Also\\Good]\r\n"
        "\"Crlf\"=hex(2):41,00,00,00\r\n"
        "\"Cut\"=dword:0000";  // the file ends in the middle of a line
    ASSERT_TRUE(SettingsSandbox::Put(box.UserFile(), damaged));

    LxRegistry& reg = LxRegistry::Instance();
    const QString good = QStringLiteral("Software\\Good");
    EXPECT_EQ(reg.ValueNames(HKEY_CURRENT_USER, good), (QStringList{QStringLiteral("Keep"), QStringLiteral("Indented")}));
    EXPECT_EQ(reg.ReadDword(HKEY_CURRENT_USER, good, QStringLiteral("Indented")), 7u);
    EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Broken")));
    const QString also = QStringLiteral("Software\\Also\\Good");
    EXPECT_EQ(reg.ValueNames(HKEY_CURRENT_USER, also), QStringList{QStringLiteral("Crlf")});
    // The 2 in hex(2) is the type number of REG_EXPAND_SZ.
    EXPECT_EQ(reg.QueryValue(HKEY_CURRENT_USER, also, QStringLiteral("Crlf"))->type, REG_EXPAND_SZ);

    ASSERT_TRUE(reg.WriteString(HKEY_CURRENT_USER, good, QStringLiteral("New"), QStringLiteral("1")));
    // The rewritten file lacks the lines that failed to load, so the original bytes are kept
    // beside it under the .broken suffix.
    EXPECT_EQ(SettingsSandbox::Get(box.UserFile() + QStringLiteral(".broken")), damaged);
    LxRegistry fresh(box.UserFile(), {});
    EXPECT_EQ(fresh.ValueNames(HKEY_CURRENT_USER, good),
              (QStringList{QStringLiteral("Keep"), QStringLiteral("Indented"), QStringLiteral("New")}));

    // Plain garbage loads as an empty registry.
    QByteArray garbage;
    // A fixed formula, so each run gets the same 4096 bytes, with values from 0 to 250. The
    // replacement below then plants an unclosed header at offset 1000.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 251));
    garbage.replace(1000, 3, "\n[\n");
    ASSERT_TRUE(SettingsSandbox::Put(box.MachineFile(0), garbage));
    LxRegistry::ResetInstance();
    EXPECT_TRUE(LxRegistry::Instance().SubKeyNames(HKEY_LOCAL_MACHINE, QString()).isEmpty());
}

TEST(LxRegistry, MachineRootComesFromTheFirstConfigDirHoldingIt)
{
    SettingsSandbox box;
    ASSERT_TRUE(SettingsSandbox::Put(box.MachineFile(1), "[Software\\M]\n\"Where\"=\"second\"\n"));
    // The file in directory 0 does not exist yet, so the one in directory 1 is used.
    EXPECT_EQ(LxRegistry::Instance().ReadString(HKEY_LOCAL_MACHINE, QStringLiteral("software\\m"), QStringLiteral("where")),
              QStringLiteral("second"));
    EXPECT_EQ(LxRegistry::Instance().FilePath(HKEY_LOCAL_MACHINE), box.MachineFile(1));

    ASSERT_TRUE(SettingsSandbox::Put(box.MachineFile(0), "[Software\\M]\n\"Where\"=\"first\"\n"));
    // After the reset both files hold the value, and directory 0 wins.
    LxRegistry::ResetInstance();
    EXPECT_EQ(LxRegistry::Instance().ReadString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\M"), QStringLiteral("Where")),
              QStringLiteral("first"));
    EXPECT_FALSE(LxRegistry::Instance().KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\M")));
}

TEST(LxRegistry, AWriteThatCannotBeStoredFailsAndChangesNothing)
{
    SettingsSandbox box;
    ASSERT_TRUE(SettingsSandbox::Put(box.UserFile(), "[Software\\A]\n\"Old\"=\"1\"\n"));
    LxRegistry& reg = LxRegistry::Instance();
    // This read has to come before the folder is destroyed: it loads the file, and from then on
    // the old value exists in memory alone.
    EXPECT_EQ(reg.ReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("Old")), QStringLiteral("1"));

    // The file's folder turns into a file: nothing can be written any more.
    ASSERT_TRUE(QFile::remove(box.UserFile()));
    // Removing the file is not enough, since the folder would allow a new one; a plain file in the
    // folder's place blocks that.
    ASSERT_TRUE(QDir(box.UserFolder()).removeRecursively());
    ASSERT_TRUE(SettingsSandbox::Put(box.UserFolder(), "not a folder"));

    EXPECT_FALSE(reg.WriteString(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("Old"), QStringLiteral("2")));
    EXPECT_FALSE(reg.WriteString(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("New"), QStringLiteral("2")));
    EXPECT_FALSE(reg.WriteDword(HKEY_CURRENT_USER, QStringLiteral("Software\\B\\C"), QStringLiteral("N"), 1));
    EXPECT_FALSE(reg.DeleteValue(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("Old")));
    EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, QStringLiteral("Software\\A")));

    // A failed change must not stay in memory either: Old keeps 1 after a write of 2 and two
    // deletions were tried, New is not listed, and the key B that the DWORD write needed does not
    // exist.
    EXPECT_EQ(reg.ReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("Old")), QStringLiteral("1"));
    EXPECT_EQ(reg.ValueNames(HKEY_CURRENT_USER, QStringLiteral("Software\\A")), QStringList{QStringLiteral("Old")});
    EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\B")));
}

TEST(LxRegistry, UpdateScopeWritesTheFileOnceAtItsEnd)
{
    SettingsSandbox box;
    LxRegistry& reg = LxRegistry::Instance();
    {
        // Scopes nest. The end of inner writes nothing because outer is still open, as the check
        // for a missing file shows.
        LxRegistry::UpdateScope outer(reg);
        {
            LxRegistry::UpdateScope inner(reg);
            EXPECT_TRUE(reg.WriteDword(HKEY_CURRENT_USER, QStringLiteral("Software\\S"), QStringLiteral("A"), 1));
        }
        EXPECT_TRUE(reg.WriteDword(HKEY_CURRENT_USER, QStringLiteral("Software\\S"), QStringLiteral("B"), 2));
        EXPECT_FALSE(QFileInfo::exists(box.UserFile()));
        // Finish stores the collected changes before the scope closes and reports whether that
        // worked, which a destructor cannot return.
        EXPECT_TRUE(outer.Finish());
        EXPECT_TRUE(QFileInfo::exists(box.UserFile()));
    }
    LxRegistry fresh(box.UserFile(), {});
    EXPECT_EQ(fresh.ReadDword(HKEY_CURRENT_USER, QStringLiteral("Software\\S"), QStringLiteral("B")), 2u);
}

TEST(LxRegistry, AValueWrittenAgainUnchangedLeavesTheFileAlone)
{
    SettingsSandbox box;
    ASSERT_TRUE(SettingsSandbox::Put(box.UserFile(), "[Software\\A]\n\"S\"=\"1\"\n\"N\"=dword:00000002\n"));
    LxRegistry& reg = LxRegistry::Instance();
    // Loads the file into memory, so the later writes are compared with these values and not with
    // the marker.
    ASSERT_EQ(reg.ReadDword(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("N")), 2u);
    // A marker in place of the file shows whether the store was written again.
    ASSERT_TRUE(SettingsSandbox::Put(box.UserFile(), "marker"));

    EXPECT_TRUE(
        reg.WriteString(HKEY_CURRENT_USER, QStringLiteral("software\\a"), QStringLiteral("s"), QStringLiteral("1")));
    EXPECT_TRUE(reg.WriteDword(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("N"), 2));
    EXPECT_EQ(SettingsSandbox::Get(box.UserFile()), QByteArray("marker"));

    // The same bytes under another type are a change.
    EXPECT_TRUE(
        reg.WriteBinary(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("N"), Bytes({2, 0, 0, 0})));
    // The marker is gone and S is back as well, because the whole tree is saved from memory and
    // not just the changed value.
    LxRegistry fresh(box.UserFile(), {});
    EXPECT_EQ(fresh.QueryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("N"))->type,
              REG_BINARY);
    EXPECT_EQ(fresh.ReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), QStringLiteral("S")),
              QStringLiteral("1"));
}

TEST(LxRegistry, AKeyNestedBeyondTheDepthLimitIsSkipped)
{
    SettingsSandbox box;
    // A header nesting keys a hundred thousand deep: loading, writing and freeing such a tree
    // must not run out of stack.
    QByteArray deep = "[Software";
    for (int i = 0; i < 100000; ++i)
        deep += "\\k";
    deep += "]\n\"Value\"=dword:00000001\n[Software\\Good]\n\"Keep\"=dword:00000002\n";
    ASSERT_TRUE(SettingsSandbox::Put(box.UserFile(), deep));

    LxRegistry& reg = LxRegistry::Instance();
    // The header that is too deep is dropped along with its value, and loading goes on with the
    // next one. Software exists because that second header creates it.
    EXPECT_EQ(reg.SubKeyNames(HKEY_CURRENT_USER, QStringLiteral("Software")), QStringList{QStringLiteral("Good")});
    EXPECT_EQ(reg.ReadDword(HKEY_CURRENT_USER, QStringLiteral("Software\\Good"), QStringLiteral("Keep")), 2u);
    ASSERT_TRUE(reg.WriteDword(HKEY_CURRENT_USER, QStringLiteral("Software\\Good"), QStringLiteral("New"), 3));
    // A skipped key counts as damage, so the first write keeps the original aside.
    EXPECT_EQ(SettingsSandbox::Get(box.UserFile() + QStringLiteral(".broken")), deep);

    // Keys made through the interface obey the same limit.
    QString path = QStringLiteral("Software");
    for (int i = 0; i < 600; ++i)
        path += QStringLiteral("\\k");
    // The path has 601 elements, which is past the limit. Nothing of it is left behind: as the
    // last check shows, not even the first k exists.
    EXPECT_FALSE(reg.CreateKey(HKEY_CURRENT_USER, path));
    EXPECT_FALSE(reg.WriteDword(HKEY_CURRENT_USER, path, QStringLiteral("Value"), 1));
    EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\k")));
}
