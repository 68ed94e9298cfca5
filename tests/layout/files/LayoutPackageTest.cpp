/*
 * Exercises saving and loading of label packages, which are zip archives holding label.xml,
 * optional part files and prop.xml. Tests either build a CLayoutPackage, save it and read the
 * archive back, or hand-make an archive and see what Load accepts. CreateDomDocument has to come
 * before Save, Load or CreateElement, since these fail without it. Document properties travel from
 * a CSummaryInfo through CollectProperties into the package's properties array, and back through
 * ApplyProperties. The fixture around the tests also checks that no working folder outlives a
 * test.
 */
#include "layout/TimeZone.h"
#include "common/QStringPrinter.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/SummaryInfo.h"
#include "layout/files/LayoutXml.h"
#include "common/TestStrings.h"
#include "common/WorkingFolders.h"
#include "platform/ArchiveException.h"
#include "platform/LxFileTime.h"
#include "platform/LxZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// This is the URI a loaded root reports even when the file named another host, so tests compare
// against it after Load as well as writing it into hand-made XML.
const QString kMain = QStringLiteral("http://schemas.quenral.com/lumarix/2007/lbx/main");
const QString kText = QStringLiteral("http://schemas.quenral.com/lumarix/2007/lbx/text");
const QString kMeta = QStringLiteral("http://schemas.quenral.com/lumarix/2007/lbx/meta");

// Opening with WriteOnly truncates, so the helper also serves to overwrite a file with shorter
// content. A failed ASSERT returns from this function only; the calling test is marked as failed
// but carries on.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// The marker text keeps a file that cannot be opened apart from one that is empty, so a comparison
// with expected content fails visibly.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes a package from hand-made members: what another program, or an attacker, produces.
void WritePackage(const QString& path, const std::vector<std::pair<QString, QByteArray>>& members)
{
    // Deleted when the function returns, so the archive has to be complete by the time Create
    // returns.
    QTemporaryDir src;
    std::vector<LxZipArchive::Member> list;
    for (const auto& [name, data] : members) {
        // Source files are named 0, 1, 2 and so on, because the list size is read before the push.
        // The member name never becomes a path on disk here, so it may hold anything Create
        // accepts.
        const QString file = src.filePath(QString::number(list.size()));
        WriteFile(file, data);
        list.push_back({name, file});
    }
    ASSERT_TRUE(LxZipArchive::Create(path, list));
}

// The member of a package, extracted on its own.
QByteArray Member(const QString& package, const QString& name)
{
    // Everything is unpacked into a folder that lives only for this call. The bytes are read into
    // the return value before the folder is deleted.
    QTemporaryDir out;
    if (!LxZipArchive::ExtractAll(package, out.path()))
        return "<bad archive>";
    return ReadFile(out.filePath(name));
}

// Takes the whole start tag as root and derives the end tag from it. In "<lx:document xmlns..."
// the first space is at index 12, so mid(1, 11) gives "lx:document". The tag therefore needs a
// space right after the element name.
QByteArray PackageLabelXml(const QString& root, const QString& body = QString())
{
    return (QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>") + root + body +
            QStringLiteral("</") + root.mid(1, root.indexOf(QLatin1Char(' ')) - 1) + QStringLiteral(">")).toUtf8();
}

// Objects local to a test body are destroyed before TearDown runs. A test that never calls
// RemoveTempFolder thus relies on the CLayoutPackage destructor to remove the folder.
class PackageTest : public ::testing::Test {
protected:
    // Folders left over from an earlier run would make the check in TearDown meaningless, so a
    // fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(WorkingFolders().isEmpty()); }
    void TearDown() override { EXPECT_EQ(WorkingFolders(), QStringList()); }
    // Only builds a path inside the test's own folder; nothing is created, which is why it can
    // also name a file that must not exist.
    QString Path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
    // Each test gets a new fixture object and so an empty folder. It is removed with the fixture,
    // after TearDown.
    QTemporaryDir dir;
};

}  // namespace

// Covers the full circle: one package object writes, a second one with no shared memory reads, so
// whatever matches at the end must have come through the file.
TEST_F(PackageTest, RoundTripKeepsBodyPartFilesAndProperties)
{
    const QString path = Path("layout.lbx");
    {
        CLayoutPackage pkg(nullptr);
        ASSERT_TRUE(pkg.CreateDomDocument(TRUE));
        EXPECT_TRUE(pkg.GetTempFolder().startsWith(QDir::tempPath() + QStringLiteral("/LE")));
        ASSERT_FALSE(pkg.CreateDocumentRoot(QStringLiteral("document")).IsNull());
        LxXmlElement body = pkg.CreateBodyElement();
        ASSERT_FALSE(body.IsNull());
        LxXmlElement text = pkg.CreateElement(QStringLiteral("text:text"), body);
        ASSERT_FALSE(text.IsNull());
        SetStringAttribute(QStringLiteral("x"), FormatLength(100), text);
        // XML parsers turn a literal CR LF into LF, so this value returns unchanged only if the
        // carriage return is written in some other form. The final TRUE is matched by the TRUE
        // given to GetChildText below.
        pkg.AddTextElement(QStringLiteral("text:data"), QStringLiteral("line 1\r\nline 2\t\\"), text, QString(), TRUE);
        // Text made of spaces alone is easily lost as ignorable white space, so it gets its own
        // element. Here the flag is FALSE on both the writing and the reading side.
        pkg.AddTextElement(QStringLiteral("text:blank"), QStringLiteral("   "), text, QString(), FALSE);

        // Two part files: one registered by full path, one by bare name.
        const QString part0 = pkg.NextPartName();
        const QString part1 = pkg.NextPartName();
        EXPECT_EQ(part0, u"Object0");
        EXPECT_EQ(part1, u"Object1");
        // The length is explicit because the data begins with a zero byte, at which a plain C
        // string would end and leave the array empty.
        WriteFile(pkg.GetTempFolder() + QLatin1Char('/') + part0, QByteArray("\x00\x01\x02", 3));
        WriteFile(pkg.GetTempFolder() + QLatin1Char('/') + part1, "second");
        EXPECT_TRUE(pkg.AddPartFile(pkg.GetTempFolder() + QLatin1Char('/') + part0));
        EXPECT_TRUE(pkg.AddPartFile(part1));

        for (int i = 0; i < CLayoutPackage::propCount; ++i)
            pkg.properties[size_t(i)] = QStringLiteral("value %1 <&>").arg(i);
        // One property is left empty among filled ones, to show that it comes back empty and does
        // not shift its neighbours.
        pkg.properties[CLayoutPackage::propTitle] = QString();
        ASSERT_TRUE(pkg.Save(path));
        pkg.RemoveTempFolder();
    }
    // The order is part of the expectation: label.xml first, then parts as they were registered,
    // then prop.xml. An unreadable archive turns into an empty list and fails the comparison.
    EXPECT_EQ(LxZipArchive::MemberNames(path).value_or(QStringList()),
              (QStringList{"label.xml", "Object0", "Object1", "prop.xml"}));

    CLayoutPackage pkg(nullptr);
    ASSERT_TRUE(pkg.CreateDomDocument(FALSE));
    ASSERT_TRUE(pkg.Load(path));
    // The reading side was never given a version; it matches the version attribute that saving
    // puts on the root element.
    EXPECT_EQ(pkg.formatVersion, u"1.4");
    const LxXmlElement body = pkg.GetBodyElement();
    ASSERT_FALSE(body.IsNull());
    const LxXmlElement text = GetChildElement(QStringLiteral("text:text"), body, 0);
    EXPECT_EQ(ParseLength(GetStringAttribute(QStringLiteral("x"), text, QString())), 100);
    QString data;
    EXPECT_TRUE(GetChildText(QStringLiteral("text:data"), data, text, 0, TRUE));
    EXPECT_EQ(data, u"line 1\r\nline 2\t\\");
    EXPECT_TRUE(GetChildText(QStringLiteral("text:blank"), data, text, 0, FALSE));
    EXPECT_EQ(data, u"   ");
    // Part files wait in the archive until an object asks for them.
    EXPECT_FALSE(QFileInfo::exists(pkg.GetTempFolder() + QStringLiteral("/Object0")));
    EXPECT_EQ(ReadFile(pkg.ExtractPartFile(QStringLiteral("Object0"))), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(ReadFile(pkg.ExtractPartFile(QStringLiteral("Object1"))), "second");
    // A name that is not in the package gives an empty path rather than an error.
    EXPECT_EQ(pkg.ExtractPartFile(QStringLiteral("Object2")), QString());
    for (int i = 0; i < CLayoutPackage::propCount; ++i)
        EXPECT_EQ(pkg.properties[size_t(i)], i == CLayoutPackage::propTitle ? QString() : QStringLiteral("value %1 <&>").arg(i));
    pkg.RemoveTempFolder();
}

// Pins down the exact text of label.xml and the element order of prop.xml, so a changed prefix,
// attribute or order shows up here even if this program could still read the result.
TEST_F(PackageTest, LabelXmlFrameAndPropXmlElementsAreWrittenInOrder)
{
    const QString path = Path("frame.lbx");
    {
        CLayoutPackage pkg(nullptr);
        ASSERT_TRUE(pkg.CreateDomDocument(TRUE));
        pkg.CreateDocumentRoot(QStringLiteral("document"));
        pkg.CreateBodyElement();
        ASSERT_TRUE(pkg.Save(path));
    }
    EXPECT_EQ(LxZipArchive::MemberNames(path).value_or(QStringList()), (QStringList{"label.xml", "prop.xml"}));

    const QString base = QStringLiteral("http://schemas.quenral.com/lumarix/2007/lbx/");
    QString expected = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lx:document xmlns:lx=\"%1main\"").arg(base);
    for (const char* p : {"style", "text", "draw", "image", "barcode", "database", "table", "cable"})
        expected += QStringLiteral(" xmlns:%1=\"%2%1\"").arg(QString::fromLatin1(p), base);
    expected += QStringLiteral(" version=\"1.4\" generator=\"Lumarix Address Book 1.2.001 Windows\"><lx:body/></lx:document>\n");
    EXPECT_EQ(QString::fromUtf8(Member(path, QStringLiteral("label.xml"))), expected);

    const QString prop = QString::fromUtf8(Member(path, QStringLiteral("prop.xml")));
    EXPECT_TRUE(prop.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta:properties xmlns:meta=\"%1meta\""
                                               " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">")
                                    .arg(base)))
        << prop.toStdString();
    QStringList names;
    // Matches start tags and empty elements only. "<dc:title/>" yields dc:title, while
    // "</dc:title>" and "<?xml" fail because a letter must follow the bracket.
    const QRegularExpression element(QStringLiteral("<([a-z]+:[A-Za-z]+)[ />]"));
    for (auto it = element.globalMatch(prop); it.hasNext();)
        names << it.next().captured(1);
    // The test sets no property, yet each one has its element here: an empty property is written
    // as an element and not left out.
    EXPECT_EQ(names, (QStringList{"meta:properties", "meta:appName", "dc:title", "dc:subject", "dc:creator", "meta:keyword",
                                  "dc:description", "meta:template", "dcterms:created", "dcterms:modified", "meta:lastPrinted",
                                  "meta:modifiedBy", "meta:revision", "meta:editTime", "meta:numPages", "meta:numWords",
                                  "meta:numChars", "meta:security"}));
}

TEST_F(PackageTest, PropXmlIsReadByNameWhateverItsOrderAndExtras)
{
    const QString path = Path("props.lbx");
    // Packs several deviations into one file: foreign prefixes and host, an unknown element,
    // revision ahead of title, a repeated title and a subject nested one level too deep. The first
    // title wins, and only direct children of the root count, so the nested subject is ignored.
    const QByteArray prop =
        "<?xml version='1.0'?><m:properties xmlns:m='http://elsewhere.example/lumarix/2007/lbx/meta'"
        " xmlns:d='http://purl.org/dc/elements/1.1/' xmlns:t='http://purl.org/dc/terms/'>"
        "<m:unknown>ignored</m:unknown><m:revision>12</m:revision><d:title>Title</d:title><d:title>second</d:title>"
        "<t:created>2007-05-01T02:30:00+09:00</t:created><m:future><d:subject>nested</d:subject></m:future>"
        "</m:properties>";
    WritePackage(
        path, {{QStringLiteral("label.xml"), PackageLabelXml(QStringLiteral("<lx:document xmlns:lx='%1'>").arg(kMain))},
               {QStringLiteral("prop.xml"), prop}});
    CLayoutPackage pkg(nullptr);
    ASSERT_TRUE(pkg.CreateDomDocument(FALSE));
    // Load has to reset properties that the file does not mention; otherwise a value from before
    // would survive into the new document.
    pkg.properties[CLayoutPackage::propSubject] = QStringLiteral("stale");
    ASSERT_TRUE(pkg.Load(path));
    EXPECT_EQ(pkg.properties[CLayoutPackage::propRevision], u"12");
    EXPECT_EQ(pkg.properties[CLayoutPackage::propTitle], u"Title");
    EXPECT_EQ(pkg.properties[CLayoutPackage::propCreated], u"2007-05-01T02:30:00+09:00");
    EXPECT_EQ(pkg.properties[CLayoutPackage::propSubject], u"");  // absent elements read as empty
    EXPECT_EQ(pkg.properties[CLayoutPackage::propPages], u"");
}

TEST_F(PackageTest, ReadersCheckTheRootAndAcceptOtherSchemaHosts)
{
    // The body field tells whether GetBodyElement should find something, and version is the
    // expected formatVersion, which is 1.4 for a root without that attribute.
    struct Case { const char* what; QString root; bool body; const char* version; };
    const Case cases[] = {
        {"our host", QStringLiteral("<lx:document xmlns:lx='%1' version='1.3'>").arg(kMain), true, "1.3"},
        {"other host, other prefix", QStringLiteral("<q:document xmlns:q='https://other.example/x/lumarix/2007/lbx/main'>"), true, "1.4"},
        {"lx bound elsewhere", QStringLiteral("<lx:document xmlns:lx='http://schemas.quenral.com/lumarix/2007/lbx/text'>"), false, "1.4"},
        {"other path", QStringLiteral("<lx:document xmlns:lx='http://schemas.quenral.com/lumarix/2008/lbx/main'>"), false, "1.4"},
        {"other root name", QStringLiteral("<lx:layout xmlns:lx='%1'>").arg(kMain), false, "1.4"},
    };
    for (const Case& c : cases) {
        const QString path = Path("root.lbx");
        // Takes the text between the bracket and the colon: for "<q:document" the colon is at
        // index 2, so mid(1, 1) gives "q". The body element then shares the prefix of its root.
        const QString prefix = c.root.mid(1, c.root.indexOf(QLatin1Char(':')) - 1);
        WritePackage(
            path, {{QStringLiteral("label.xml"), PackageLabelXml(c.root, QStringLiteral("<%1:body/>").arg(prefix))}});
        CLayoutPackage pkg(nullptr);
        ASSERT_TRUE(pkg.CreateDomDocument(FALSE));
        ASSERT_TRUE(pkg.Load(path)) << c.what;  // no prop.xml: still loads
        // A root with the wrong name or namespace does not make Load fail; it shows as a null
        // body, so callers must check for that separately.
        EXPECT_EQ(pkg.GetBodyElement().IsNull(), !c.body) << c.what;
        EXPECT_EQ(pkg.formatVersion, QString::fromLatin1(c.version)) << c.what;
        if (c.body) {
            // The accepted host is replaced by our own on reading, so later lookups can compare
            // against one fixed URI.
            EXPECT_EQ(pkg.GetRootElement().NamespaceURI(), kMain) << c.what;
        }
        for (const QString& p : pkg.properties)
            EXPECT_EQ(p, QString()) << c.what;
    }
}

TEST_F(PackageTest, BrokenPackagesFailToLoadAndLeaveNothingBehind)
{
    QByteArray big(3000, 'x');
    const QByteArray label =
        PackageLabelXml(QStringLiteral("<lx:document xmlns:lx='%1'>").arg(kMain), QString::fromLatin1(big));
    // When hostile is set, it is the member name to patch into a finished archive and members
    // stays empty; when it is null, members is the content.
    struct Case { const char* what; std::vector<std::pair<QString, QByteArray>> members; const char* hostile; };
    const Case cases[] = {
        {"no label.xml", {{QStringLiteral("prop.xml"), "<a/>"}}, nullptr},
        {"label.xml not well-formed", {{QStringLiteral("label.xml"), "<lx:document"}}, nullptr},
        {"parent path", {}, "../escape"},
        {"absolute path", {}, "/tmp/escp"},
    };
    for (const Case& c : cases) {
        const QString path = Path("bad.lbx");
        if (c.hostile) {
            // LxZipArchive::Create refuses such names, so the name is patched into a package
            // afterwards; it has the same length, so every offset stays right.
            QTemporaryDir src;
            WriteFile(src.filePath(QStringLiteral("l")), label);
            ASSERT_TRUE(LxZipArchive::Create(path, {{QStringLiteral("label.xml"), src.filePath(QStringLiteral("l"))},
                                                    {QStringLiteral("innocent0"), src.filePath(QStringLiteral("l"))}}));
            QByteArray bytes = ReadFile(path);
            // Both replacement names are nine characters long, like innocent0. A different length
            // would move all the data behind the name and break the archive for an unrelated
            // reason.
            ASSERT_EQ(qstrlen(c.hostile), 9u);
            // A zip archive stores each name twice, in the local header and in the central
            // directory. This replace changes every occurrence, so the two stay in agreement.
            bytes.replace("innocent0", c.hostile);
            WriteFile(path, bytes);
            // Confirms that the patch took effect and the archive is still listable, so that the
            // refusal below is due to the name and not to a damaged file.
            ASSERT_EQ(LxZipArchive::MemberNames(path).value_or(QStringList()).value(1), QString::fromLatin1(c.hostile));
        } else {
            WritePackage(path, c.members);
        }
        {
            CLayoutPackage pkg(nullptr);
            ASSERT_TRUE(pkg.CreateDomDocument(FALSE));
            EXPECT_FALSE(pkg.Load(path)) << c.what;
            EXPECT_TRUE(pkg.GetBodyElement().IsNull()) << c.what;
        }
        // Working folders sit directly in the temporary folder, so "../escape" unpacked from one
        // of them would land exactly here.
        EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/escape"))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escp"))) << c.what;
        EXPECT_EQ(WorkingFolders(), QStringList()) << c.what;
    }

    // A truncated archive.
    const QString path = Path("cut.lbx");
    WritePackage(path, {{QStringLiteral("label.xml"), label}, {QStringLiteral("Object0"), big}});
    const QByteArray whole = ReadFile(path);
    // The end record of a zip archive takes 22 bytes when it has no comment, so cutting 30 removes
    // it and also the tail of the central directory.
    WriteFile(path, whole.left(whole.size() - 30));
    CLayoutPackage pkg(nullptr);
    ASSERT_TRUE(pkg.CreateDomDocument(FALSE));
    EXPECT_FALSE(pkg.Load(path));
    // The same object is used again after a failed Load, now with a path where no file exists.
    EXPECT_FALSE(pkg.Load(Path("does-not-exist.lbx")));
}

TEST_F(PackageTest, AWorkingFolderIsNamedApartFromOtherProgramsAndOnlyItsOwnIsDeleted)
{
    // Programs started together share the temporary folder: the second must not be given the
    // name the first had, and the first must not delete a folder of its old name that the
    // second made after the first had removed its own.
    std::srand(1);
    // Held by pointer so that its destructor can be run at a chosen moment, while the second
    // package is still alive.
    auto first = std::make_unique<CLayoutPackage>(nullptr);
    ASSERT_TRUE(first->CreateDomDocument(FALSE));
    const QString firstName = first->GetTempFolder();
    // With the folder gone, the name is free on disk again. The second package therefore has to
    // differ by more than a check for existing folders.
    first->RemoveTempFolder();
    std::srand(1);
    CLayoutPackage second(nullptr);
    ASSERT_TRUE(second.CreateDomDocument(FALSE));
    EXPECT_NE(second.GetTempFolder(), firstName);

    // Plays the part of the other program's folder. No package owns it, so the test deletes it
    // itself at the end.
    ASSERT_TRUE(QDir().mkdir(firstName));
    // The destructor must remember that its folder was already removed, and not delete by name a
    // second time.
    first.reset();
    EXPECT_TRUE(QFileInfo(firstName).isDir());
    EXPECT_TRUE(RemoveFolderTree(firstName));
    second.RemoveTempFolder();
}

TEST_F(PackageTest, SavingReplacesTheOldPackageOnlyWhenTheNewOneIsComplete)
{
    const QString path = Path("over.lbx");
    // The content need not be a valid document, since the old package is only compared byte for
    // byte and never loaded.
    WritePackage(path, {{QStringLiteral("label.xml"), "old"}, {QStringLiteral("Object7"), "old part"}});
    const QByteArray old = ReadFile(path);

    // A part file that was registered but never written makes the save fail.
    {
        CLayoutPackage pkg(nullptr);
        ASSERT_TRUE(pkg.CreateDomDocument(TRUE));
        pkg.CreateDocumentRoot(QStringLiteral("document"));
        pkg.AddPartFile(pkg.NextPartName());
        EXPECT_FALSE(pkg.Save(path));
    }
    EXPECT_EQ(ReadFile(path), old);
    // Hidden files are listed too, so that a half-written temporary file next to the target would
    // be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"over.lbx"});

    {
        CLayoutPackage pkg(nullptr);
        ASSERT_TRUE(pkg.CreateDomDocument(TRUE));
        pkg.CreateDocumentRoot(QStringLiteral("document"));
        ASSERT_TRUE(pkg.Save(path));
    }
    // Object7 from the old archive is gone: saving replaces the package as a whole and does not
    // merge members into it.
    EXPECT_EQ(LxZipArchive::MemberNames(path).value_or(QStringList()), (QStringList{"label.xml", "prop.xml"}));

    // No working folder, no save.
    CLayoutPackage pkg(nullptr);
    EXPECT_FALSE(pkg.Save(path));
    EXPECT_FALSE(pkg.Load(path));
}

TEST_F(PackageTest, ElementsAreCreatedInTheirPrefixesNamespace)
{
    CLayoutPackage pkg(nullptr);
    EXPECT_TRUE(pkg.CreateElement(QStringLiteral("x"), LxXmlElement()).IsNull());  // no document yet
    ASSERT_TRUE(pkg.CreateDomDocument(FALSE));
    const LxXmlElement root = pkg.CreateDocumentRoot(QStringLiteral("document"));

    // An empty uri lets the prefix decide the namespace. A null nsUri means that the uri passed in
    // is expected back as it was.
    struct Case { const char* name; const char* uri; const char* prefix; const char* nsUri; };
    const Case cases[] = {
        {"group", "", "lx", "main"},
        {":group", "", "lx", "main"},
        {"text:text", "", "text", "text"},
        {"meta:x", "", "meta", "meta"},
        {"any:x", "urn:given", "any", nullptr},
    };
    // No prefix and an empty one, as in ":group", both become lx. The prefix "any" is accepted
    // only because a URI comes with it; "unknown:x" below has none and is refused.
    for (const Case& c : cases) {
        const LxXmlElement e = pkg.CreateElement(QString::fromLatin1(c.name), root, QString::fromLatin1(c.uri));
        ASSERT_FALSE(e.IsNull()) << c.name;
        EXPECT_EQ(e.Prefix(), QString::fromLatin1(c.prefix)) << c.name;
        EXPECT_EQ(e.NamespaceURI(), c.nsUri ? CLayoutPackage::NamespaceURI(QString::fromLatin1(c.nsUri)) : QStringLiteral("urn:given"))
            << c.name;
        EXPECT_EQ(e.ParentElement(), root);
    }
    // In turn: a prefix without a known namespace, an empty local name, a second colon and a
    // space. Each gives a null element, not an exception.
    for (const char* bad : {"unknown:x", "text:", "text:a:b", "has space"})
        EXPECT_TRUE(pkg.CreateElement(QString::fromLatin1(bad), root).IsNull()) << bad;
    EXPECT_TRUE(pkg.CreateElement(QStringLiteral("group"), root, kText).IsNull());  // unprefixed in another namespace
    // A null parent is refused even though the document now exists; the root has to come from
    // CreateDocumentRoot.
    EXPECT_TRUE(pkg.CreateElement(QStringLiteral("group"), LxXmlElement()).IsNull());

    const QString text = QStringLiteral("x");
    // A null text pointer means that the value is not set, so no element is made; the count of
    // zero below confirms it.
    EXPECT_TRUE(pkg.AddTextElementIfSet(QStringLiteral("none"), nullptr, root, QString(), FALSE).IsNull());
    const LxXmlElement set = pkg.AddTextElementIfSet(QStringLiteral("set"), &text, root, QString(), FALSE);
    QString read;
    EXPECT_TRUE(GetElementText(read, set, FALSE));
    EXPECT_EQ(read, u"x");
    EXPECT_EQ(GetChildCount(QStringLiteral("none"), root), 0);
    // The two are "group" and ":group" from the table. The refused attempts must not have left an
    // element behind.
    EXPECT_EQ(GetChildCount(QStringLiteral("group"), root), 2);
}

namespace {

// Reads the date and time in the current local zone, so call it while the wanted TimeZone object
// is in force. A time that cannot be converted becomes 0, the value that stands for no time.
uint64_t LocalFileTime(QDate date, QTime time)
{
    return LxFileTime::FromDateTime(QDateTime(date, time, Qt::LocalTime)).value_or(0);
}

}  // namespace

TEST_F(PackageTest, SummaryTimesTravelAsTrueUtcInEveryZone)
{
    struct Case { const char* zone; QDate date; const char* utc; };
    // Each case saves at 15:00 local time. Tokyo is 9 hours ahead of UTC, giving 06:00; Berlin is
    // 2 ahead in July and 1 in December, giving 13:00 and 14:00; Sydney is 11 ahead in January,
    // giving 04:00.
    const Case cases[] = {
        {"Asia/Tokyo", QDate(2007, 5, 1), "2007-05-01T06:00:00Z"},
        {"Europe/Berlin", QDate(2007, 7, 1), "2007-07-01T13:00:00Z"},  // summer time
        {"Europe/Berlin", QDate(2007, 12, 1), "2007-12-01T14:00:00Z"},
        {"Australia/Sydney", QDate(2008, 1, 10), "2008-01-10T04:00:00Z"},  // southern summer
    };
    for (const Case& c : cases) {
        // Has to be set up before the first LocalFileTime call and stay alive until the times are
        // read back, as both directions depend on the local zone.
        TimeZone tz(c.zone);
        CSummaryInfo info;
        info.SetLastSaved(LocalFileTime(c.date, QTime(15, 0)));
        info.SetCreated(LocalFileTime(c.date, QTime(9, 30, 15)));
        CLayoutPackage out(nullptr);
        out.CollectProperties(info);
        EXPECT_EQ(out.properties[CLayoutPackage::propModified], QString::fromLatin1(c.utc)) << c.zone;
        EXPECT_EQ(out.properties[CLayoutPackage::propLastPrinted], u"") << c.zone;

        CSummaryInfo back;
        const uint64_t printed = LocalFileTime(QDate(2001, 2, 3), QTime(4, 5, 6));
        back.SetLastPrinted(printed);
        CLayoutPackage in(nullptr);
        // The properties are handed over directly, without a file, so this test covers only the
        // conversion between times and text.
        in.properties = out.properties;
        in.ApplyProperties(back);
        QDateTime shown;
        ASSERT_TRUE(back.GetLastSaved(shown)) << c.zone;
        EXPECT_EQ(shown.date(), c.date) << c.zone;
        EXPECT_EQ(shown.time(), QTime(15, 0)) << c.zone;
        ASSERT_TRUE(back.GetCreated(shown));
        EXPECT_EQ(shown.time(), QTime(9, 30, 15)) << c.zone;
        EXPECT_EQ(back.GetLastPrintedTime(), printed) << c.zone;  // an empty text leaves the time alone
    }

    // Written elsewhere with an offset: 02:30 at +09:00 is 17:30 UTC the day before.
    TimeZone tz("UTC");
    CSummaryInfo info;
    CLayoutPackage pkg(nullptr);
    pkg.properties[CLayoutPackage::propCreated] = QStringLiteral("2007-05-01T02:30:00+09:00");
    // A negative offset is added to reach UTC: 02:30 plus 3:30 is 06:00 on the same day.
    pkg.properties[CLayoutPackage::propModified] = QStringLiteral("2007-05-01T02:30:00-03:30");
    // Text that is not a date is skipped without an error, so the time of this new summary remains
    // 0.
    pkg.properties[CLayoutPackage::propLastPrinted] = QStringLiteral("Invalid DateTime");
    pkg.ApplyProperties(info);
    EXPECT_EQ(LxFileTime::ToDateTime(info.GetCreatedTime()), QDateTime(QDate(2007, 4, 30), QTime(17, 30), QTimeZone::utc()));
    EXPECT_EQ(LxFileTime::ToDateTime(info.GetLastSavedTime()), QDateTime(QDate(2007, 5, 1), QTime(6, 0), QTimeZone::utc()));
    EXPECT_EQ(info.GetLastPrintedTime(), 0u);
}

TEST_F(PackageTest, SummaryValuesRoundTripThroughAPackage)
{
    const QString path = Path("summary.lbx");
    {
        CSummaryInfo info(QStringLiteral("Author"));
        info.SetAppName(QStringLiteral("Cardeno"));
        info.SetTitle(QStringLiteral("Title \u00e9"));
        info.SetSubject(QStringLiteral("Subject"));
        info.SetKeywords(QStringLiteral("k1 k2"));
        info.SetComments(QStringLiteral("line\nnext"));
        info.SetTemplate(QStringLiteral("Template"));
        info.SetLastAuthor(QStringLiteral("Last"));
        info.SetRevision(QStringLiteral("12"));
        info.SetOpenTime(LxFileTime::Now());
        // Editing time is stored in whole minutes. The 5 extra ticks are dropped, the property
        // reads 90, and loading gives 90 times 600,000,000 ticks, which is the 54,000,000,000
        // expected below.
        info.SetEditTime(90 * LxFileTime::TicksPerMinute + 5);
        info.SetPageCount(3);
        info.SetWordCount(40);
        info.SetCharCount(500);
        info.SetSecurity(2);

        CLayoutPackage pkg(nullptr);
        ASSERT_TRUE(pkg.CreateDomDocument(TRUE));
        pkg.CreateDocumentRoot(QStringLiteral("document"));
        pkg.CreateBodyElement();
        pkg.CollectProperties(info);
        EXPECT_EQ(pkg.properties[CLayoutPackage::propEditTime], u"90");
        EXPECT_EQ(pkg.properties[CLayoutPackage::propCreated], u"");
        ASSERT_TRUE(pkg.Save(path));
    }
    CLayoutPackage pkg(nullptr);
    ASSERT_TRUE(pkg.CreateDomDocument(FALSE));
    ASSERT_TRUE(pkg.Load(path));
    // Starts with a different author to show that applying the properties overwrites what the
    // constructor set.
    CSummaryInfo info(QStringLiteral("Someone else"));
    pkg.ApplyProperties(info);
    EXPECT_EQ(info.GetAppName(), u"Cardeno");
    EXPECT_EQ(info.GetTitle(), u"Title \u00e9");
    EXPECT_EQ(info.GetSubject(), u"Subject");
    EXPECT_EQ(info.GetAuthor(), u"Author");
    EXPECT_EQ(info.GetKeywords(), u"k1 k2");
    EXPECT_EQ(info.GetComments(), u"line\nnext");
    EXPECT_EQ(info.GetTemplate(), u"Template");
    EXPECT_EQ(info.GetLastAuthor(), u"Last");
    EXPECT_EQ(info.GetRevision(), u"12");
    EXPECT_EQ(info.GetEditTime(), 54000000000u);
    EXPECT_EQ(info.GetPageCount(), u"3");
    EXPECT_EQ(info.GetWordCount(), u"40");
    EXPECT_EQ(info.GetCharCount(), u"500");
    EXPECT_EQ(info.GetSecurity(), u"2");

    // Without prop.xml the summary gets empty texts and zero values; its times stay.
    const QString bare = Path("bare.lbx");
    WritePackage(bare, {{QStringLiteral("label.xml"),
                         PackageLabelXml(QStringLiteral("<lx:document xmlns:lx='%1'>").arg(kMain))}});
    CLayoutPackage other(nullptr);
    ASSERT_TRUE(other.CreateDomDocument(FALSE));
    ASSERT_TRUE(other.Load(bare));
    // Gives the summary a known creation time first; the check for a nonzero value below then
    // shows that a missing property did not clear it.
    info.SetCreated(LocalFileTime(QDate(2020, 1, 1), QTime(0, 0)));
    other.ApplyProperties(info);
    EXPECT_EQ(info.GetTitle(), u"");
    // An empty revision reads back as "0", unlike the empty title, because it is treated as a
    // number.
    EXPECT_EQ(info.GetRevision(), u"0");
    EXPECT_EQ(info.GetEditTime(), 0u);
    EXPECT_EQ(info.GetPageCount(), u"0");
    EXPECT_NE(info.GetCreatedTime(), 0u);

    // Numbers that are not numbers apply as 0; a negative editing time does not wrap.
    other.properties[CLayoutPackage::propEditTime] = QStringLiteral("-5");
    other.properties[CLayoutPackage::propPages] = QStringLiteral("many");
    other.ApplyProperties(info);
    EXPECT_EQ(info.GetEditTime(), 0u);
    EXPECT_EQ(info.GetPageCount(), u"0");
}

TEST_F(PackageTest, PartFilesAreWrittenUnderTheNextNameOrFailTheSave)
{
    CLayoutPackage pkg(nullptr);
    ASSERT_TRUE(pkg.CreateDomDocument(FALSE));
    const QString folder = pkg.GetTempFolder() + QLatin1Char('/');
    // The number advances with each part whatever the extension, so Object0.png is followed by
    // Object1 and not by a second Object0.
    EXPECT_EQ(pkg.WritePartFile(QByteArray("\x89PNG", 4), QStringLiteral("png")), u"Object0.png");
    EXPECT_EQ(pkg.WritePartFile("item"), u"Object1");
    EXPECT_EQ(ReadFile(folder + QStringLiteral("Object0.png")), QByteArray("\x89PNG", 4));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("Object1")), "item");
    // The list holds full paths in the order of writing, although WritePartFile returns the bare
    // name.
    EXPECT_EQ(pkg.partFiles, (QStringList{folder + QStringLiteral("Object0.png"), folder + QStringLiteral("Object1")}));

    // A part that cannot be written (here its name is taken) raises, and is not listed: the
    // document's save reports the failure and keeps the old file.
    WriteFile(folder + QStringLiteral("Object2.jpg"), "someone else's");
    // Caught by hand rather than with EXPECT_THROW, because the cause and the file name carried by
    // the exception are checked as well.
    try {
        pkg.WritePartFile("picture", QStringLiteral("jpg"));
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
        EXPECT_EQ(e.m_strFileName, folder + QStringLiteral("Object2.jpg"));
    }
    EXPECT_EQ(ReadFile(folder + QStringLiteral("Object2.jpg")), "someone else's");
    EXPECT_EQ(pkg.partFiles.size(), 2);
    pkg.RemoveTempFolder();
}
