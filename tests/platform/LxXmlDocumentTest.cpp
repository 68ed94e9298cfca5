/*
 * Drives an XML document class through loading, building, querying, saving and limiting. Elements
 * are light handles into a document, and a failed lookup or creation gives a null handle instead
 * of throwing. Loads and saves report success as a bool, with the reason for a failed load kept in
 * the document. Several tests write a document to bytes and load it into a second one, so that
 * writer and reader are checked against each other.
 */
#include "common/QStringPrinter.h"
#include "platform/LxXmlDocument.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kUriA = QStringLiteral("urn:a");
const QString kUriB = QStringLiteral("urn:b");

// Runs `load` with stderr captured and returns what reached the terminal.
template <typename F>
std::string Stderr(F load)
{
    // The capture runs until the matching Get call, so only output produced during the load is
    // returned.
    testing::internal::CaptureStderr();
    load();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(LxXmlDocument, BadInputFailsWithAReasonAndPrintsNothing)
{
    struct Case { const char* name; const char* xml; };
    // The nested entities would expand to just 10 x 10 x 10 = 1000 characters. They fail like the
    // single short entity above them, so it is not the expanded size that decides.
    const Case cases[] = {
        {"not well-formed", "<a><b></a>"},
        {"empty", ""},
        {"no root", "<?xml version='1.0'?>"},
        {"undeclared prefix", "<p:a/>"},
        {"entity declaration", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"},
        {"exponential entities",
         "<!DOCTYPE a [<!ENTITY a0 'xxxxxxxxxx'><!ENTITY a1 '&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;'>"
         "<!ENTITY a2 '&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;'>]><a>&a2;</a>"},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>"},
        {"parameter entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM 'http://127.0.0.1:9/x.dtd'> %p;]><a/>"},
    };
    for (const Case& c : cases) {
        LxXmlDocument doc;
        // Gives the document content before the load, so the null root below shows that a failed
        // load also discards what was there.
        doc.CreateRoot(u"old", QString());
        // Starts true, so the check below fails if LoadData never assigns it.
        bool loaded = true;
        EXPECT_EQ(Stderr([&] { loaded = doc.LoadData(QByteArray(c.xml)); }), "") << c.name;
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_FALSE(doc.ErrorText().isEmpty()) << c.name;
        EXPECT_TRUE(doc.Root().IsNull()) << c.name;  // a failed load leaves the document empty
    }
    // A document type without entity declarations is harmless and nothing is fetched for it.
    LxXmlDocument doc;
    EXPECT_TRUE(doc.LoadData("<!DOCTYPE a SYSTEM 'http://127.0.0.1:9/a.dtd'><a>x</a>")) << doc.ErrorText().toStdString();
}

TEST(LxXmlDocument, WhitespaceOnlyTextAndCharacterReferencesSurviveASaveAndLoad)
{
    LxXmlDocument doc;
    LxXmlElement root = doc.CreateRoot(u"p:root", kUriA);
    // An XML parser turns a literal CR LF into LF, and a tab or line break inside an attribute
    // into a space. These values therefore come back intact only if the writer uses character
    // references where needed.
    const QString texts[] = {QStringLiteral("   "), QStringLiteral(" \n\t "), QStringLiteral("a\r\nb"), QStringLiteral("<&>\"'"),
                             QStringLiteral("\U0001F600\u00e9")};
    for (const QString& t : texts) {
        LxXmlElement e = root.AppendElement(u"p:t", kUriA);
        ASSERT_TRUE(e.AppendText(t));
        ASSERT_TRUE(e.SetAttribute(u"v", t));
    }
    // Every control character travels through text and attributes; lone surrogates, which XML
    // cannot carry and no text means, are dropped so that the file still loads.
    QString controls;
    // XML 1.0 forbids most of these characters even as references, so the round trip relies on the
    // document class encoding them on save and decoding them on load. The loop starts at zero, so
    // an embedded NUL must not cut the string short.
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c) + QStringLiteral("x");
    LxXmlElement ctl = root.AppendElement(u"p:ctl", kUriA);
    ASSERT_TRUE(ctl.AppendText(controls));
    ASSERT_TRUE(ctl.SetAttribute(u"v", controls));
    LxXmlElement bad = root.AppendElement(u"p:bad", kUriA);
    // 0xD800 is half of a surrogate pair and 0xFFFF is a noncharacter. Both vanish on the way out,
    // which leaves "ac" when read back.
    bad.AppendText(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("c") + QChar(0xFFFF));
    LxXmlDocument back;
    ASSERT_TRUE(back.LoadData(doc.ToByteArray())) << back.ErrorText().toStdString();
    const LxXmlElement r = back.Root();
    for (int i = 0; i < int(std::size(texts)); ++i) {
        QString value;
        // The index counts matching children from zero, in document order.
        const LxXmlElement e = r.Child(kUriA, u"t", i);
        ASSERT_TRUE(e.FirstChildValue(value));
        EXPECT_EQ(value, texts[i]) << i;
        EXPECT_EQ(e.Attribute(u"v").value_or(QString()), texts[i]) << i;
    }
    QString value;
    r.Child(kUriA, u"ctl", 0).FirstChildValue(value);
    EXPECT_EQ(value, controls);
    EXPECT_EQ(r.Child(kUriA, u"ctl", 0).Attribute(u"v").value_or(QString()), controls);
    r.Child(kUriA, u"bad", 0).FirstChildValue(value);
    EXPECT_EQ(value, u"ac");
}

TEST(LxXmlDocument, ElementsMatchByNamespaceNotByPrefix)
{
    LxXmlDocument doc;
    // Four children share the local name e: n=1 and n=4 are in urn:a under different prefixes, n=2
    // is in urn:b, and n=3 is in no namespace.
    ASSERT_TRUE(doc.LoadData("<x:r xmlns:x='urn:a' xmlns:y='urn:b'><x:e n='1'/><y:e n='2'/><e n='3'/>"
                             "<z:e xmlns:z='urn:a' n='4'/></x:r>"));
    const LxXmlElement root = doc.Root();
    EXPECT_EQ(root.LocalName(), u"r");
    EXPECT_EQ(root.Prefix(), u"x");
    EXPECT_EQ(root.NamespaceURI(), kUriA);
    EXPECT_EQ(root.CountChildren(kUriA, u"e"), 2);
    // Index 1 is the second match, not the second child: n=2 and n=3 are passed over, which gives
    // n=4.
    EXPECT_EQ(root.Child(kUriA, u"e", 1).Attribute(u"n").value_or(QString()), u"4");
    // An empty URI selects elements without a namespace, here n=3; it does not mean any namespace.
    EXPECT_EQ(root.CountChildren(QString(), u"e"), 1);

    // Qualified names resolve through the selection namespaces first, then the file's own.
    EXPECT_EQ(root.CountChildren(u"y:e"), 1);
    // Until now y meant urn:b, as in the file, and matched n=2. The selection binding overrides
    // that with urn:a, so n=1 and n=4 match. A prefix bound in neither place matches nothing.
    doc.SetSelectionNamespaces({{QStringLiteral("y"), kUriA}});
    EXPECT_EQ(root.CountChildren(u"y:e"), 2);
    EXPECT_EQ(root.CountChildren(u"q:e"), 0);

    // Equivalent URIs folded into one.
    doc.RemapNamespaces([](const QString& uri) { return uri == u"urn:b" ? QStringLiteral("urn:a") : uri; });
    // With urn:b folded into urn:a the matches are n=1, n=2 and n=4. The second is the former y:e,
    // which keeps its prefix although its URI changed. The root handle taken before the remap
    // still works.
    EXPECT_EQ(root.CountChildren(kUriA, u"e"), 3);
    EXPECT_EQ(root.Child(kUriA, u"e", 1).Prefix(), u"y");
}

TEST(LxXmlDocument, CreatedElementsDeclareTheirNamespacesOnlyWhereNeeded)
{
    LxXmlDocument doc;
    LxXmlElement root = doc.CreateRoot(u"a:root", kUriA);
    // Declaring b on the root lets b:one below go without a declaration of its own.
    ASSERT_TRUE(root.DeclareNamespace(u"b", kUriB));
    LxXmlElement e1 = root.AppendElement(u"b:one", kUriB);
    LxXmlElement e2 = e1.AppendElement(u"b:two", QStringLiteral("urn:c"));  // prefix rebound here
    LxXmlElement e3 = root.AppendElement(u"plain", QString());
    ASSERT_FALSE(e1.IsNull());
    ASSERT_FALSE(e2.IsNull());
    ASSERT_FALSE(e3.IsNull());
    // A refused name gives a null handle and adds nothing to the tree, as the exact output below
    // confirms. Covered are an empty local part, a leading digit, a prefix without a URI and a
    // null parent.
    EXPECT_TRUE(root.AppendElement(u"b:", kUriB).IsNull());
    EXPECT_TRUE(root.AppendElement(u"1x", QString()).IsNull());
    EXPECT_TRUE(root.AppendElement(u"p:x", QString()).IsNull());  // a prefix needs a URI
    EXPECT_TRUE(LxXmlElement().AppendElement(u"x", QString()).IsNull());
    // A refused root name also leaves the current root in place, since a:root is still what gets
    // written.
    EXPECT_TRUE(doc.CreateRoot(u"bad name", QString()).IsNull());

    // Only b:two redeclares b, because there the prefix changes from urn:b to urn:c. The plain
    // element needs no xmlns, as no default namespace is in scope.
    EXPECT_EQ(QString::fromUtf8(doc.ToByteArray()),
              u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              u"<a:root xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><b:one><b:two xmlns:b=\"urn:c\"/></b:one><plain/></a:root>\n");
    EXPECT_EQ(e2.NamespaceURI(), u"urn:c");
    EXPECT_EQ(e2.ParentElement(), e1);
    EXPECT_EQ(e1.NextSiblingElement(), e3);
    EXPECT_EQ(root.FirstChildElement(), e1);
}

TEST(LxXmlDocument, HandlesStayUsableAfterTheDocumentIsClearedOrReloaded)
{
    LxXmlDocument doc;
    LxXmlElement old = doc.CreateRoot(u"a:old", kUriA);
    LxXmlElement child = old.AppendElement(u"a:c", kUriA);
    doc.Clear();
    // The document is empty now, but handles taken earlier keep reading the detached tree.
    EXPECT_TRUE(doc.Root().IsNull());
    EXPECT_EQ(child.LocalName(), u"c");
    ASSERT_TRUE(doc.LoadData("<n/>"));
    LxXmlElement replaced = doc.Root();
    // Replaces the loaded root while a handle to it is still held.
    doc.CreateRoot(u"other", QString());
    EXPECT_EQ(replaced.LocalName(), u"n");
    // The cleared tree keeps its parent and child links, not just the names of single elements.
    EXPECT_EQ(old.FirstChildElement(), child);
}

TEST(LxXmlDocument, FilesAreWrittenAndReadBack)
{
    QTemporaryDir dir;
    LxXmlDocument doc;
    doc.CreateRoot(u"a:r", kUriA).SetAttribute(u"k", u"v");
    ASSERT_TRUE(doc.SaveFile(dir.filePath(QStringLiteral("x.xml"))));
    // Saving does not create missing folders.
    EXPECT_FALSE(doc.SaveFile(dir.filePath(QStringLiteral("missing/x.xml"))));

    LxXmlDocument back;
    ASSERT_TRUE(back.LoadFile(dir.filePath(QStringLiteral("x.xml"))));
    EXPECT_EQ(back.Root().Attribute(u"k").value_or(QString()), u"v");
    EXPECT_FALSE(back.LoadFile(dir.filePath(QStringLiteral("nothing.xml"))));
    EXPECT_FALSE(back.ErrorText().isEmpty());
}

TEST(LxXmlDocument, ShapeLimitsCountTagsAndAttributesOutsideCommentsAndQuotes)
{
    // A zero in maxElements or maxAttributesInAll sets no limit, as the cases that load with zero
    // there show. maxAttributes applies to one element, while maxAttributesInAll applies to the
    // sum over the document. In the last two cases the sum is 1 + 2 = 3, which fits, and 1 + 2 + 1
    // = 4, which does not; the e='3' inside the comment is not counted.
    struct Case {
        const char* xml;
        qint64 maxElements;
        int maxAttributes;
        bool loads;
        qint64 maxAttributesInAll = 0;
    } cases[] = {
        {"<r><a/><b/></r>", 3, 0, true},
        {"<r><a/><b/></r>", 2, 0, false},
        {"<?pi <x/>?><r><!-- <a/><a/> --><![CDATA[<a/><a/>]]></r>", 1, 0, true},
        {"<r a='1' b=\"2\"/>", 0, 2, true},
        {"<r a='1' b=\"2\"/>", 0, 1, false},
        {"<r xmlns:p='urn:x' p:a='1'/>", 0, 1, false},  // declarations count
        {"<r a='x=y>z' b=\"=>=\"/>", 0, 2, true},
        {"<r a='1'><b c='=' d='2'/><!-- e='3' --></r>", 0, 2, true, 3},
        {"<r a='1'><b c='=' d='2'/><e f='3'/></r>", 0, 2, false, 3},
    };
    for (const Case& c : cases) {
        LxXmlDocument doc;
        LxXmlDocument::Limits limits;
        limits.maxElements = c.maxElements;
        limits.maxAttributes = c.maxAttributes;
        limits.maxAttributesInAll = c.maxAttributesInAll;
        EXPECT_EQ(doc.LoadData(QByteArray(c.xml), limits), c.loads) << c.xml << ": " << doc.ErrorText().toStdString();
        // Exceeding a limit ends like a parse error, with no partial tree left.
        EXPECT_EQ(doc.Root().IsNull(), !c.loads) << c.xml;
    }
    LxXmlDocument::Limits small;
    // The text below is 9 bytes long, one over this limit, and loads under the default limits.
    small.maxBytes = 8;
    LxXmlDocument doc;
    EXPECT_TRUE(doc.LoadData("<r>xx</r>", LxXmlDocument::Limits()));
    EXPECT_FALSE(doc.LoadData("<r>xx</r>", small));
}
