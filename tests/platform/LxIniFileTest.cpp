/*
 * Exercises LxIniFile against real files: reading strings, integers, key lists and whole sections,
 * then writing, deleting and replacing them. Each test puts exact bytes on disk with
 * SettingsSandbox::Put, calls the static LxIniFile functions with a path, and checks either the
 * returned value or the bytes that SettingsSandbox::Get reads back. Byte comparison matters
 * because the writes must also preserve comments, line ends, encoding and the order of lines.
 * Within a test the steps build on one file, so a later expectation depends on the earlier writes.
 */
#include "common/SettingsSandbox.h"
#include "platform/LxCodePage.h"
#include "platform/LxIniFile.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// GoogleTest builds a new fixture for each test, so each gets its own temporary directory, removed
// with the fixture; tests can reuse file names without seeing each other's files.
class LxIniFileTest : public ::testing::Test {
protected:
    // Only composes a path and creates nothing, which the checks on absent files depend on.
    QString File(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir m_dir;
};

// Encodes text as a UTF-16 file: the byte order mark FF FE, then each code unit low byte first.
// For example U+65E5 becomes E5 65.
QByteArray Utf16Le(const QString& text)
{
    QByteArray b("\xFF\xFE", 2);
    for (QChar c : text) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// Each line stands for one parsing rule, and the lines end in LF alone. The section General
// appears twice, the second time as "[ general ]", so that merging, case and padding inside the
// brackets are tested together.
const char kSample[] =
    "; written by hand\n"
    "Orphan=before any section\n"
    "[General]\n"
    "  Name =  \"  quoted value  \"  \n"
    "Single='x'\n"
    "Mismatch=\"abc'\n"
    "Plain =  spaced out  \n"
    "Empty=\n"
    "No equals sign here\n"
    ";Commented=1\n"
    "Dup=first\n"
    "Number=42\n"
    "Negative=-7\n"
    "Trailing=12abc\n"
    "Word=abc\n"
    "Huge=99999999999\n"
    "Path=C:\\dir\\file.lbx\n"
    "[ general ]\n"
    "Dup=second\n"
    "Extra=1\n"
    "[Other Section] trailing text\n"
    "key=v=w\n";

}  // namespace

TEST_F(LxIniFileTest, ReadsWithPrivateProfileSemantics)
{
    const QString f = File(QStringLiteral("sample.ini"));
    ASSERT_TRUE(SettingsSandbox::Put(f, kSample));
    // The names and values are plain ASCII, so QLatin1String converts them exactly.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Spaces around a value are trimmed first, then one matching pair of quotes is removed: Name
    // keeps the two spaces inside its quotes, while Mismatch keeps both marks because they differ.
    // The first Dup wins over the one in the later section. "<default>" marks a key that must not
    // be found, which sets it apart from Empty, found with an empty value.
    const Case cases[] = {
        {"GENERAL", "name", "  quoted value  "},
        {"general", "Single", "x"},
        {"General", "Mismatch", "\"abc'"},
        {"General", "Plain", "spaced out"},
        {"General", "Empty", ""},
        {"General", "Dup", "first"},
        {"General", "Extra", "1"},  // from the second section of the same name
        {"General", "Path", "C:\\dir\\file.lbx"},
        {"other section", "KEY", "v=w"},
        {"General", ";Commented", "<default>"},
        {"General", "Commented", "<default>"},
        {"General", "No equals sign here", "<default>"},
        {"General", "Orphan", "<default>"},
        {"Missing", "Name", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LxIniFile::GetPrivateProfileString(QLatin1String(c.section), QLatin1String(c.key),
                                                     QStringLiteral("<default>"), f),
                  QLatin1String(c.expected))
            << c.section << "/" << c.key;
    // A null default comes back as an empty string that is not null. QString equality treats null
    // and empty alike, so the isNull check below is needed to tell them apart.
    EXPECT_EQ(LxIniFile::GetPrivateProfileString(QStringLiteral("X"), QStringLiteral("Y"), QString(), f), QString(""));
    EXPECT_FALSE(LxIniFile::GetPrivateProfileString(QStringLiteral("X"), QStringLiteral("Y"), QString(), f).isNull());

    // A null section name asks for the section names. The repeated section is listed once, in its
    // first spelling.
    EXPECT_EQ(LxIniFile::GetPrivateProfileStringList(QString(), f),
              (QStringList{QStringLiteral("General"), QStringLiteral("Other Section")}));
    // Keys of both General sections come in file order, with Dup listed once at its first place.
    // The comment line and the line without an equals sign yield no key.
    EXPECT_EQ(LxIniFile::GetPrivateProfileStringList(QStringLiteral("general"), f),
              (QStringList{QStringLiteral("Name"), QStringLiteral("Single"), QStringLiteral("Mismatch"),
                           QStringLiteral("Plain"), QStringLiteral("Empty"), QStringLiteral("Dup"),
                           QStringLiteral("Number"), QStringLiteral("Negative"), QStringLiteral("Trailing"),
                           QStringLiteral("Word"), QStringLiteral("Huge"), QStringLiteral("Path"),
                           QStringLiteral("Extra")}));
    // Text after the closing bracket is not part of the section name, and the line is split at its
    // first equals sign only, so the value is "v=w".
    EXPECT_EQ(LxIniFile::GetPrivateProfileSection(QStringLiteral("OTHER SECTION"), f), QStringList{QStringLiteral("key=v=w")});

    // Leading digits count, so "12abc" gives 12. A value with no digits gives 0 rather than the
    // default, a number too large stops at INT_MAX, and an empty value or missing key gives the
    // default 99.
    const std::pair<const char*, int> ints[] = {{"Number", 42}, {"Negative", -7}, {"Trailing", 12}, {"Word", 0},
                                                {"Huge", INT_MAX}, {"Empty", 99}, {"Missing", 99}};
    for (const auto& [key, expected] : ints)
        EXPECT_EQ(LxIniFile::GetPrivateProfileInt(QStringLiteral("General"), QLatin1String(key), 99, f), expected) << key;

    EXPECT_EQ(LxIniFile::GetPrivateProfileString(QStringLiteral("General"), QStringLiteral("Name"), QStringLiteral("d"),
                                                 File(QStringLiteral("absent.ini"))),
              QStringLiteral("d"));
}

TEST_F(LxIniFileTest, ReadsUtf16Utf8AndTheAnsiCodePage)
{
    // Both accented letters exist in code page 1252 as single bytes, E9 and FC, so all three files
    // can hold the same value.
    const QString value = QStringLiteral("Caf\u00E9 \u00FC");
    const QString text = QStringLiteral("[S]\r\nK=") + value + QStringLiteral("\r\n");
    const QString utf16 = File(QStringLiteral("utf16.ini"));
    const QString utf8 = File(QStringLiteral("utf8.ini"));
    const QString ansi = File(QStringLiteral("ansi.ini"));
    ASSERT_TRUE(SettingsSandbox::Put(utf16, Utf16Le(text + QStringLiteral("J=\u65E5\u672C\r\n"))));
    ASSERT_TRUE(SettingsSandbox::Put(utf8, text.toUtf8()));
    // These bytes are not valid UTF-8, since E9 would need two continuation bytes and a space
    // follows it, so the file can only be read through the ANSI code page.
    ASSERT_TRUE(SettingsSandbox::Put(ansi, "[S]\r\nK=Caf\xE9 \xFC\r\n"));
    // The ANSI bytes above mean the expected letters only under a code page such as 1252, so the
    // test stops here under another one.
    ASSERT_EQ(LxCodePage::Ansi(), 1252);
    for (const QString& f : {utf16, utf8, ansi})
        EXPECT_EQ(LxIniFile::GetPrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QString(), f), value)
            << qPrintable(f);
    EXPECT_EQ(LxIniFile::GetPrivateProfileString(QStringLiteral("S"), QStringLiteral("J"), QString(), utf16),
              QStringLiteral("\u65E5\u672C"));

    // Writes keep each file's encoding; an ANSI file that cannot hold the text becomes UTF-8.
    ASSERT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("\u00E9"), utf16));
    EXPECT_EQ(SettingsSandbox::Get(utf16),
              Utf16Le(text + QStringLiteral("J=\u65E5\u672C\r\nNew=\u00E9\r\n")));
    ASSERT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("\u00E9"), ansi));
    EXPECT_EQ(SettingsSandbox::Get(ansi), QByteArray("[S]\r\nK=Caf\xE9 \xFC\r\nNew=\xE9\r\n"));
    // Code page 1252 has no U+65E5, so the whole file is converted, not just the new line: the E9
    // already in K becomes C3 A9. No byte order mark is added.
    ASSERT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("\u65E5"), ansi));
    EXPECT_EQ(SettingsSandbox::Get(ansi), (QStringLiteral("[S]\r\nK=") + value + QStringLiteral("\r\nNew=\u65E5\r\n")).toUtf8());
    EXPECT_EQ(LxIniFile::GetPrivateProfileString(QStringLiteral("S"), QStringLiteral("K"), QString(), ansi), value);
}

TEST_F(LxIniFileTest, WritesChangeOnlyTheLinesConcerned)
{
    const QString f = File(QStringLiteral("edit.ini"));
    ASSERT_TRUE(SettingsSandbox::Put(f,
                                     "; header comment\r\n"
                                     "\r\n"
                                     "[Colors]\r\n"
                                     "  Red = 255,0,0\r\n"
                                     "; keep me\r\n"
                                     "Blue=0,0,255\r\n"
                                     "\r\n"
                                     "; about Sizes\r\n"
                                     "[Sizes]\r\n"
                                     "Small=1\r\n"
                                     "Large=3\r\n"
                                     "\r\n"
                                     "[Gone]\r\n"
                                     "X=1\r\n"));
    // Lower case on purpose: the writes must find "[Colors]" and leave its spelling alone.
    const QString colors = QStringLiteral("colors");
    // The line is rewritten as "Red=254,0,0": the key keeps the file's spelling, but the indent
    // and the spaces around the equals sign go.
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(colors, QStringLiteral("RED"), QStringLiteral("254,0,0"), f));
    // A new key goes right after the section's last key, before the blank line and the comment
    // that introduces the next section.
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(colors, QStringLiteral("Green"), QStringLiteral("0,255,0"), f));
    // A null value deletes the key, and a null key in the next call deletes the whole section.
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("Sizes"), QStringLiteral("small"), QString(), f));
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("gone"), QString(), QString(), f));
    // An empty value that is not null is stored as "Key="; a null one here would mean deletion.
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("New"), QStringLiteral("Key"), QString(""), f));
    // Deleting what is not there succeeds and changes nothing.
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("Sizes"), QStringLiteral("Medium"), QString(), f));
    EXPECT_EQ(SettingsSandbox::Get(f),
              QByteArray("; header comment\r\n"
                         "\r\n"
                         "[Colors]\r\n"
                         "Red=254,0,0\r\n"
                         "; keep me\r\n"
                         "Blue=0,0,255\r\n"
                         "Green=0,255,0\r\n"
                         "\r\n"
                         "; about Sizes\r\n"
                         "[Sizes]\r\n"
                         "Large=3\r\n"
                         "\r\n"
                         "[New]\r\n"
                         "Key=\r\n"));

    // What cannot be one INI line is refused and leaves the file alone.
    const QByteArray before = SettingsSandbox::Get(f);
    // Written as is, this value would add a second line "b=c". The keys below would be split at
    // their own equals sign or read as a section header, and "a]b" would end its header early.
    EXPECT_FALSE(LxIniFile::WritePrivateProfileString(colors, QStringLiteral("K"), QStringLiteral("a\nb=c"), f));
    EXPECT_FALSE(LxIniFile::WritePrivateProfileString(colors, QStringLiteral("a=b"), QStringLiteral("1"), f));
    EXPECT_FALSE(LxIniFile::WritePrivateProfileString(colors, QStringLiteral("[x]"), QStringLiteral("1"), f));
    EXPECT_FALSE(LxIniFile::WritePrivateProfileString(QStringLiteral("a]b"), QStringLiteral("K"), QStringLiteral("1"), f));
    EXPECT_FALSE(LxIniFile::WritePrivateProfileString(QString(), QStringLiteral("K"), QStringLiteral("1"), f));
    EXPECT_EQ(SettingsSandbox::Get(f), before);

    // Deleting from a file that is not there creates nothing; writing creates it (LF ends).
    const QString fresh = File(QStringLiteral("sub/fresh.ini"));
    // The directory "sub" does not exist yet either; the first real write below has to create it
    // along with the file.
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("B"), QString(), fresh));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("Text1"), QStringLiteral("Rect"), QStringLiteral("0,0,10,10"), fresh));
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("Text2"), QStringLiteral("Rect"), QStringLiteral("1,1,2,2"), fresh));
    EXPECT_EQ(SettingsSandbox::Get(fresh), QByteArray("[Text1]\nRect=0,0,10,10\n\n[Text2]\nRect=1,1,2,2\n"));

    // Writing the value a key holds leaves the file untouched; another value is saved.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-2);
    // Sets the file's modification time to the old date. setFileTime needs an open file, which the
    // QFile destructor closes on return.
    const auto age = [&fresh, &old] {
        QFile file(fresh);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime);
    };
    ASSERT_TRUE(age());
    // Section and key differ in case from the file, yet the value is the same, so nothing may be
    // saved.
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("text2"), QStringLiteral("RECT"),
                                                     QStringLiteral("1,1,2,2"), fresh));
    EXPECT_EQ(QFileInfo(fresh).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_TRUE(LxIniFile::WritePrivateProfileString(QStringLiteral("Text2"), QStringLiteral("Rect"),
                                                     QStringLiteral("1,1,2,3"), fresh));
    EXPECT_GT(QFileInfo(fresh).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_EQ(SettingsSandbox::Get(fresh), QByteArray("[Text1]\nRect=0,0,10,10\n\n[Text2]\nRect=1,1,2,3\n"));
}

TEST_F(LxIniFileTest, SectionReadAndReplace)
{
    const QString f = File(QStringLiteral("section.ini"));
    // Sections A and a count as one, with B between them.
    ASSERT_TRUE(SettingsSandbox::Put(f, "[A]\nx=1\n; note\ny = 2\n\n[B]\nz=3\n[a]\nw=4\n"));
    // Entries of both parts are joined in file order, the comment is left out, and "y = 2" is
    // returned as "y=2".
    EXPECT_EQ(LxIniFile::GetPrivateProfileSection(QStringLiteral("a"), f),
              (QStringList{QStringLiteral("x=1"), QStringLiteral("y=2"), QStringLiteral("w=4")}));
    // The new lines take the place of the first section's content, including its comment, and the
    // second part is removed. Otherwise w=4 would still be read as part of the section.
    ASSERT_TRUE(LxIniFile::WritePrivateProfileSection(QStringLiteral("a"), {QStringLiteral("p=9"), QStringLiteral("q=8")}, f));
    EXPECT_EQ(SettingsSandbox::Get(f), QByteArray("[A]\np=9\nq=8\n\n[B]\nz=3\n"));
    ASSERT_TRUE(LxIniFile::WritePrivateProfileSection(QStringLiteral("C"), {QStringLiteral("r=7")}, f));
    EXPECT_EQ(LxIniFile::GetPrivateProfileStringList(QString(), f),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Each line given must be a key and value pair; one without an equals sign makes the call
    // fail.
    EXPECT_FALSE(LxIniFile::WritePrivateProfileSection(QStringLiteral("D"), {QStringLiteral("no equals")}, f));
}
