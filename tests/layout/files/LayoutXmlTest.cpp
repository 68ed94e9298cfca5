/*
 * Checks how layout values are turned into XML text and back, and how child elements are looked
 * up. The attribute tests get a new root element each time and work from both ends: a typed setter
 * writes and the raw text is compared, or a raw text is planted and a typed getter reads it. A
 * setter and getter that shared a mistake would still pass a plain round trip, so the raw text is
 * checked as well. Locale and time zone changes are held by local objects.
 */
#include "layout/TimeZone.h"
#include "common/QStringPrinter.h"
#include "layout/files/LayoutXml.h"
#include "platform/LxXmlDocument.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

// The markup in the XmlSelection test spells out both URIs again, so a change here has to be
// repeated there.
const QString kXmlMain = QStringLiteral("http://schemas.quenral.com/lumarix/2007/lbx/main");
const QString kXmlText = QStringLiteral("http://schemas.quenral.com/lumarix/2007/lbx/text");

// A document with one root element to hang attributes on.
class XmlFixture : public ::testing::Test {
protected:
    void SetUp() override { root = doc.CreateRoot(u"lx:document", kXmlMain); }
    // Sets a raw attribute text, bypassing the typed writers.
    void Raw(const char* name, const QString& value) { ASSERT_TRUE(root.SetAttribute(QString::fromLatin1(name), value)); }
    // The marker keeps a missing attribute apart from one that is present but empty.
    QString Text(const char* name) { return root.Attribute(QString::fromLatin1(name)).value_or(QStringLiteral("<absent>")); }

    LxXmlDocument doc;
    LxXmlElement root;
};

// Both the Qt default locale and the C library's locale use a decimal comma while it lives.
class GermanLocale {
public:
    // QLocale() yields the current default, so it has to be saved before setDefault replaces it.
    GermanLocale()
        : m_qt(QLocale())
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Runs on the early return of a skipped test too, so later tests in the process do not inherit
    // the decimal comma.
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(m_qt);
    }
    bool ok = false;

private:
    QLocale m_qt;
};

}  // namespace

// A name without a number takes the value of the name before it plus one. In A,B=5,C,D=10,E this
// makes C 5 + 1 = 6 and E 10 + 1 = 11. Writer and reader each get the list as an argument, so both
// need the same one.
TEST_F(XmlFixture, EnumerationsCountUpFromZeroOrFromTheLastGivenValue)
{
    const QString list = QStringLiteral("A,B=5,C,D=10,E");
    struct Case { const char* name; int value; };
    const Case cases[] = {{"A", 0}, {"B", 5}, {"C", 6}, {"D", 10}, {"E", 11}};
    for (const Case& c : cases) {
        EXPECT_TRUE(SetEnumAttribute(QStringLiteral("e"), c.value, root, list));
        EXPECT_EQ(Text("e"), QString::fromLatin1(c.name));
        EXPECT_EQ(GetEnumAttribute(QStringLiteral("e"), root, list, -1), c.value) << c.name;
    }

    // Names in the list are trimmed; the attribute text is not.
    EXPECT_TRUE(SetEnumAttribute(QStringLiteral("k"), 2, root, QStringLiteral(" NONE , TEXT , IMAGE ")));
    EXPECT_EQ(Text("k"), u"IMAGE");
    Raw("k", QStringLiteral("TEXT"));
    EXPECT_EQ(GetEnumAttribute(QStringLiteral("k"), root, QStringLiteral("NONE, TEXT ,IMAGE"), 9), 1);
    Raw("k", QStringLiteral(" TEXT"));
    EXPECT_EQ(GetEnumAttribute(QStringLiteral("k"), root, QStringLiteral("NONE,TEXT,IMAGE"), 9), 9);
    Raw("k", QStringLiteral("text"));
    EXPECT_EQ(GetEnumAttribute(QStringLiteral("k"), root, QStringLiteral("NONE,TEXT,IMAGE"), 9), 9);

    // A value without a name writes nothing, so that a reader gets its default.
    EXPECT_FALSE(SetEnumAttribute(QStringLiteral("n"), 7, root, QStringLiteral("NONE,TEXT,IMAGE")));
    EXPECT_EQ(Text("n"), u"<absent>");
    EXPECT_EQ(GetEnumAttribute(QStringLiteral("n"), root, QStringLiteral("NONE,TEXT,IMAGE"), 4), 4);

    // Repeated values: the first name of a value is written, every name reads.
    const QString repeated = QStringLiteral("0.8pt=2,1.2pt,X=2,1.6pt");
    // The list gives 0.8pt 2, 1.2pt 3, X 2 and 1.6pt 3, because counting goes on from the explicit
    // X=2.
    EXPECT_TRUE(SetEnumAttribute(QStringLiteral("r"), 2, root, repeated));
    EXPECT_EQ(Text("r"), u"0.8pt");
    Raw("r", QStringLiteral("X"));
    EXPECT_EQ(GetEnumAttribute(QStringLiteral("r"), root, repeated, -1), 2);
    Raw("r", QStringLiteral("1.6pt"));
    EXPECT_EQ(GetEnumAttribute(QStringLiteral("r"), root, repeated, -1), 3);
}

TEST_F(XmlFixture, ColoursAreHashRedGreenBlueWithRedFromTheLowByte)
{
    struct Write { COLORREF colour; const char* text; };
    const Write writes[] = {{255, "#FF0000"}, {RGB(0x12, 0x34, 0x56), "#123456"}, {0, "#000000"},
                            {0xFFFFFF, "#FFFFFF"}, {0xAB0A0B0C, "#0C0B0A"}};
    for (const Write& w : writes) {
        EXPECT_TRUE(SetColorAttribute(QStringLiteral("c"), w.colour, root));
        EXPECT_EQ(Text("c"), QString::fromLatin1(w.text));
        // The top byte is no part of the colour: 0xAB0A0B0C is written from its bytes 0C, 0B and
        // 0A and reads back as 0x0A0B0C, hence the mask.
        EXPECT_EQ(GetColorAttribute(QStringLiteral("c"), root, 1), w.colour & 0xFFFFFF);
    }
    struct Read { const char* text; COLORREF colour; };
    // The first character is passed over even when it is not #, then each pair of digits is read
    // by itself up to the first character that is no hex digit. So #12345 gives 12, 34 and 5, or
    // 0x053412, #F-0000 gives red 0F, and #FF leaves green and blue at 0.
    const Read reads[] = {{"#ff0000", 255}, {"#FF", 255}, {"#123456", 0x563412}, {"#12345", 0x053412},
                          {"#", 0}, {"", 0}, {"#GG0000", 0}, {"#F-0000", 15}, {"x0000FF", 0xFF0000}};
    for (const Read& r : reads) {
        Raw("c", QString::fromLatin1(r.text));
        // No expected colour is 1, so a fallback to the default would show: malformed text yields
        // what could be read.
        EXPECT_EQ(GetColorAttribute(QStringLiteral("c"), root, 1), r.colour) << r.text;
    }
    EXPECT_EQ(GetColorAttribute(QStringLiteral("missing"), root, 0x123), 0x123u);
}

TEST_F(XmlFixture, LengthsArePointsInTheCConventionsWhateverTheLocale)
{
    GermanLocale german;
    if (!german.ok)
        GTEST_SKIP() << "de_DE locale not installed";

    struct Format { int value; const char* text; };
    // Lengths are tenths of a point, written with six significant digits. 1234567 is 123456.7
    // points and is rounded to 123457pt, while -999999 fits and keeps its tenth.
    const Format formats[] = {{100, "10pt"}, {5, "0.5pt"}, {0, "0pt"}, {-15, "-1.5pt"}, {7200, "720pt"},
                              {1234567, "123457pt"}, {1, "0.1pt"}, {-999999, "-99999.9pt"}};
    for (const Format& f : formats)
        EXPECT_EQ(FormatLength(f.value), QString::fromLatin1(f.text)) << f.value;

    struct Parse { const char* text; int value; };
    // A number without a known unit counts as tenths of a point, so 100 stays 100, and 10PT, with
    // its unit in the wrong case, gives 10. 7 mm is 19.84 points and gives 198. Text that is no
    // finite number gives 0, as does a decimal comma after 0, and results beyond int are clamped.
    const Parse parses[] = {
        {"10pt", 100},  {"0.5pt", 5},      {"10.5pt", 105},   {"-1.5pt", -15}, {"1in", 720},   {"1cm", 283},
        {"10mm", 283},  {"25.4mm", 720},   {"100", 100},      {"10PT", 10},    {"123457pt", 1234570},
        {"", 0},        {"pt", 0},         {"0,5pt", 0},      {"nanpt", 0},    {"infpt", 0},   {"1e300pt", INT_MAX},
        {"-1e300mm", INT_MIN},             {" 7 mm", 198},
    };
    for (const Parse& p : parses)
        EXPECT_EQ(ParseLength(QString::fromLatin1(p.text)), p.value) << p.text;

    // Every length a layout can hold reads back as it was written.
    int mismatches = 0;
    // The range ends where six digits do: 999999 is 99999.9pt, but 1234567 would read back as
    // 1234570. Stopping after five mismatches keeps a broken conversion from printing up to two
    // million failures.
    for (int v = -999999; v <= 999999 && mismatches < 5; ++v) {
        if (ParseLength(FormatLength(v)) != v) {
            ++mismatches;
            ADD_FAILURE() << v << " -> " << FormatLength(v).toStdString();
        }
    }

    // Integers written by the attribute helpers stay plain too.
    const int values[] = {1234567, -5};
    // German grouping would give 1.234.567, which the integer reader would cut short at the first
    // full stop.
    EXPECT_TRUE(SetIntArrayAttribute(QStringLiteral("l"), values, 2, root));
    EXPECT_EQ(Text("l"), u"1234567 -5");
    EXPECT_TRUE(SetIntAttribute(QStringLiteral("i"), 1234567, root));
    EXPECT_EQ(Text("i"), u"1234567");
}

// Two blanks in a row enclose an empty item, which reads as 0 and takes a slot; collapsing them
// would shift the items that follow.
TEST_F(XmlFixture, IntegerListsAreSplitAtEverySingleBlank)
{
    const int values[] = {0, 720, 1440};
    EXPECT_TRUE(SetIntArrayAttribute(QStringLiteral("l"), values, 3, root));
    EXPECT_EQ(Text("l"), u"0 720 1440");
    EXPECT_TRUE(SetIntArrayAttribute(QStringLiteral("l"), values, 0, root));
    EXPECT_EQ(Text("l"), u"");

    struct Case { const char* text; int count; std::vector<int> stored; int taken; };
    // The result counts items taken from the text, not slots filled: 5 read into three slots
    // returns 1 and the other two get the default 9. An empty text is one empty item, so it stores
    // 0 and returns 1. Items past the given count are ignored.
    const Case cases[] = {
        {"1  2", 3, {1, 0, 2}, 3},
        {"5", 3, {5, 9, 9}, 1},
        {"", 2, {0, 9}, 1},
        {"1 2 3 4", 2, {1, 2}, 2},
        {"-5 x7 8abc", 3, {-5, 0, 8}, 3},
        {"99999999999 -99999999999", 2, {INT_MAX, INT_MIN}, 2},
    };
    for (const Case& c : cases) {
        Raw("l", QString::fromLatin1(c.text));
        std::vector<int> out(size_t(c.count), -1);
        EXPECT_EQ(GetIntArrayAttribute(QStringLiteral("l"), root, out.data(), c.count, 9), c.taken) << c.text;
        EXPECT_EQ(out, c.stored) << c.text;
    }
    std::vector<int> out(3, -1);
    // A missing attribute also puts 0 in the first slot, like an empty text; the return value, 0
    // instead of 1, tells them apart.
    EXPECT_EQ(GetIntArrayAttribute(QStringLiteral("absent"), root, out.data(), 3, 9), 0);
    EXPECT_EQ(out, (std::vector<int>{0, 9, 9}));
}

TEST_F(XmlFixture, BooleansAndIntegers)
{
    EXPECT_TRUE(SetBoolAttribute(QStringLiteral("b"), 2, root));
    EXPECT_EQ(Text("b"), u"true");
    EXPECT_TRUE(SetBoolAttribute(QStringLiteral("b"), FALSE, root));
    EXPECT_EQ(Text("b"), u"false");

    struct Bool { const char* text; BOOL value; };
    // Of these texts just the exact lower-case true reads as TRUE. The default below is TRUE, so
    // each FALSE comes from the text and not from a fallback.
    for (const Bool& c : {Bool{"true", TRUE}, Bool{"True", FALSE}, Bool{"1", FALSE}, Bool{"", FALSE}, Bool{"false", FALSE}}) {
        Raw("b", QString::fromLatin1(c.text));
        EXPECT_EQ(GetBoolAttribute(QStringLiteral("b"), root, TRUE), c.value) << c.text;
    }

    struct Int { const char* text; int value; };
    // Reading stops at the first character that does not belong to the number. Text without digits
    // gives 0, not the default 77, and values outside int are clamped.
    for (const Int& c : {Int{"42", 42}, Int{" 42abc", 42}, Int{"-7", -7}, Int{"+3", 3}, Int{"", 0}, Int{"abc", 0},
                         Int{"99999999999", INT_MAX}, Int{"-99999999999", INT_MIN}}) {
        Raw("i", QString::fromLatin1(c.text));
        EXPECT_EQ(GetIntAttribute(QStringLiteral("i"), root, 77), c.value) << c.text;
    }

    EXPECT_TRUE(SetVariantAttribute(QStringLiteral("v"), QVariant(QStringLiteral("0 360 720")), root));
    EXPECT_EQ(Text("v"), u"0 360 720");
    EXPECT_TRUE(SetVariantAttribute(QStringLiteral("v"), QVariant(-12), root));
    EXPECT_EQ(Text("v"), u"-12");
}

TEST_F(XmlFixture, MissingAttributesAndNullElementsGiveTheCallersDefault)
{
    const LxXmlElement none;
    const QString list = QStringLiteral("A,B,C");
    for (const LxXmlElement& e : {none, root}) {
        EXPECT_EQ(GetStringAttribute(QStringLiteral("x"), e, QStringLiteral("def")), u"def");
        EXPECT_EQ(GetIntAttribute(QStringLiteral("x"), e, -3), -3);
        EXPECT_EQ(GetEnumAttribute(QStringLiteral("x"), e, list, 2), 2);
        // The default comes back as given: 5 is not turned into TRUE.
        EXPECT_EQ(GetBoolAttribute(QStringLiteral("x"), e, 5), 5);
        EXPECT_EQ(GetColorAttribute(QStringLiteral("x"), e, 0x123456), 0x123456u);
    }
    // An attribute that is present but empty is a value, not a missing attribute.
    Raw("empty", QString());
    EXPECT_EQ(GetStringAttribute(QStringLiteral("empty"), root, QStringLiteral("def")), u"");

    EXPECT_FALSE(SetStringAttribute(QStringLiteral("x"), QStringLiteral("v"), none));
    EXPECT_FALSE(SetIntAttribute(QStringLiteral("x"), 1, none));
    EXPECT_FALSE(SetBoolAttribute(QStringLiteral("x"), TRUE, none));
    EXPECT_FALSE(SetColorAttribute(QStringLiteral("x"), 1, none));
    EXPECT_FALSE(SetEnumAttribute(QStringLiteral("x"), 1, none, list));
    const int v = 1;
    EXPECT_FALSE(SetIntArrayAttribute(QStringLiteral("x"), &v, 1, none));
    EXPECT_FALSE(SetVariantAttribute(QStringLiteral("x"), QVariant(1), none));
    // A name that XML cannot carry is refused, not written.
    EXPECT_FALSE(SetStringAttribute(QStringLiteral("bad name"), QStringLiteral("v"), root));
}

// One letter follows the backslash, counting 0 to 9 and then A to V, so 10 is A, 13 is D and 31 is
// V. A plain backslash is doubled, or it would be taken for the start of an escape.
TEST(EscapeText, ControlCharactersUseThe32LetterAlphabetBothWays)
{
    QString controls;
    for (char16_t c = 0; c < 32; ++c)
        controls.append(QChar(c));
    const QString escaped = QStringLiteral("\\0\\1\\2\\3\\4\\5\\6\\7\\8\\9\\A\\B\\C\\D\\E\\F\\G\\H\\I\\J\\K\\L\\M\\N\\O\\P\\Q\\R\\S\\T\\U\\V");
    EXPECT_EQ(EscapeText(controls), escaped);
    EXPECT_EQ(UnescapeText(escaped), controls);

    struct Case { QString plain; QString escaped; };
    // An escape is two characters long, so in \9b the b is ordinary text. DEL (0x7F) is not below
    // 32 and stays as it is.
    const Case cases[] = {
        {QStringLiteral("a\tb\\c"), QStringLiteral("a\\9b\\\\c")},
        {QStringLiteral("line\r\nnext"), QStringLiteral("line\\D\\Anext")},
        {QStringLiteral("\u00e9\u65e5 \x7f"), QStringLiteral("\u00e9\u65e5 \x7f")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeText(c.plain), c.escaped);
        EXPECT_EQ(UnescapeText(c.escaped), c.plain);
    }

    struct Odd { const char* in; QString out; };
    const Odd odd[] = {
        {"ab\\", QStringLiteral("ab\\")},  // a lone trailing backslash survives
        {"x\\ay", QStringLiteral("xy")},   // lower case is not in the alphabet: both dropped
        {"x\\Wy", QStringLiteral("xy")},
        {"\\\\A", QStringLiteral("\\A")},
    };
    for (const Odd& o : odd)
        EXPECT_EQ(UnescapeText(QString::fromLatin1(o.in)), o.out) << o.in;
}

// Lookup goes by the namespace URI behind a prefix: the document binds the text namespace to t,
// the queries call it text, and they still match.
TEST(XmlSelection, ChildrenAreFoundByNamespaceAndLocalNameInDocumentOrder)
{
    LxXmlDocument doc;
    ASSERT_TRUE(doc.LoadData(
        "<?xml version='1.0'?>"
        "<a:document xmlns:a='http://schemas.quenral.com/lumarix/2007/lbx/main'"
        " xmlns:t='http://schemas.quenral.com/lumarix/2007/lbx/text' xmlns:o='urn:other'>"
        "<a:body/><t:text n='1'/><o:text n='x'/><!-- c --><t:text n='2'/>"
        "<e1><!--note-->after</e1><e2><child/>tail</e2><e3>  </e3><e4/>"
        "</a:document>"));
    doc.SetSelectionNamespaces({{QStringLiteral("lx"), kXmlMain}, {QStringLiteral("text"), kXmlText}});
    const LxXmlElement root = doc.Root();

    EXPECT_EQ(GetChildElement(QStringLiteral("body"), root, 0).LocalName(), u"body");
    EXPECT_EQ(GetChildCount(QStringLiteral("body"), root), 1);
    EXPECT_EQ(GetChildCount(QStringLiteral("text:text"), root), 2);
    EXPECT_EQ(GetStringAttribute(QStringLiteral("n"), GetChildElement(QStringLiteral("text:text"), root, 1), QString()), u"2");
    // An index out of range or an unknown prefix gives a null element, so a caller can loop until
    // IsNull.
    EXPECT_TRUE(GetChildElement(QStringLiteral("text:text"), root, 2).IsNull());
    EXPECT_TRUE(GetChildElement(QStringLiteral("text:text"), root, -1).IsNull());
    EXPECT_TRUE(GetChildElement(QStringLiteral("nope:text"), root, 0).IsNull());
    EXPECT_EQ(GetChildCount(QStringLiteral("nope:text"), root), 0);
    EXPECT_EQ(GetChildCount(QStringLiteral("text"), LxXmlElement()), 0);

    const LxXmlElement first = GetChildElement(QStringLiteral("text:text"), root, 0);
    EXPECT_EQ(GetStringAttribute(QStringLiteral("n"), GetNextSiblingElement(first), QString()), u"x");
    EXPECT_EQ(GetParentElement(first), root);
    // The next of the same name and namespace, past other names, namespaces and comments.
    EXPECT_EQ(GetStringAttribute(QStringLiteral("n"), first.NextOfSameName(), QString()), u"2");
    EXPECT_TRUE(first.NextOfSameName().NextOfSameName().IsNull());
    EXPECT_TRUE(root.Child(QString(), u"e1", 0).NextOfSameName().IsNull());
    EXPECT_TRUE(LxXmlElement().NextOfSameName().IsNull());
    EXPECT_TRUE(GetParentElement(root).IsNull());

    // Element text is the first child's value only.
    QString text = QStringLiteral("unchanged");
    // The first child of e1 is a comment, so its value is the text and the word after is not
    // reached. In e2 the first child is an element, which has no value of its own, so the result
    // is empty although tail follows.
    const LxXmlElement e1 = root.Child(QString(), u"e1", 0);
    EXPECT_TRUE(GetElementText(text, e1, FALSE));
    EXPECT_EQ(text, u"note");
    EXPECT_TRUE(GetElementTextBstr(root.Child(QString(), u"e2", 0), text, FALSE));
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(GetElementText(text, root.Child(QString(), u"e3", 0), FALSE));
    EXPECT_EQ(text, u"  ");
    text = QStringLiteral("x");
    EXPECT_TRUE(GetElementText(text, root.Child(QString(), u"e4", 0), FALSE));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(GetElementText(text, LxXmlElement(), FALSE));

    // The two child-text readers differ in what a missing child does to the out string.
    text = QStringLiteral("kept");
    EXPECT_FALSE(GetChildText(QStringLiteral("text:missing"), text, root, 0, FALSE));
    EXPECT_EQ(text, u"kept");
    EXPECT_FALSE(GetChildTextBstr(QStringLiteral("text:missing"), root, text, 0, FALSE));
    EXPECT_EQ(text, u"");
}

// The offset is subtracted to reach UTC: 02:30 at +09:00 is 17:30 of the day before, and 22:30 at
// -05:00 is 03:30 of the next day.
TEST(XmlDateTime, TextIsUtcAndOffsetsOfBothSignsAreRead)
{
    struct Case { const char* text; const char* utc; };
    // Absent parts take their lowest value, so 2007 is midnight on 1 January. A fraction of a
    // second is cut off, not rounded, and an impossible day or hour is refused, not carried over.
    const Case cases[] = {
        {"2007-05-01T02:30:00+09:00", "2007-04-30T17:30:00Z"},
        {"2007-05-01T02:30:00Z", "2007-05-01T02:30:00Z"},
        {"2007-05-01T22:30:00-05:00", "2007-05-02T03:30:00Z"},
        {"2007-05-01T02:30:00+0530", "2007-04-30T21:00:00Z"},
        {"2007-05-01T02:30:15.75Z", "2007-05-01T02:30:15Z"},
        {"2007-05-01", "2007-05-01T00:00:00Z"},
        {"2007", "2007-01-01T00:00:00Z"},
        {"2007-02-30T00:00:00Z", "Invalid DateTime"},
        {"2007-05-01T25:00:00Z", "Invalid DateTime"},
        {"garbage", "Invalid DateTime"},
        {"", "Invalid DateTime"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatXmlDateTime(ParseXmlDateTime(QString::fromLatin1(c.text))), QString::fromLatin1(c.utc)) << c.text;
    // A null QDateTime gives an empty text, but the failed parses above give Invalid DateTime, so
    // ParseXmlDateTime must not return a plain QDateTime() on failure.
    EXPECT_EQ(FormatXmlDateTime(QDateTime()), u"");
}

TEST(XmlDateTime, LocalTimesAreWrittenAsTrueUtcInEveryZone)
{
    struct Case { const char* zone; QDate date; const char* utc; };
    // Each result is 15:00 less the offset in force on that date: Berlin has +2 in July (13:00)
    // and +1 in January (14:00), and New York has -4 in July (19:00). One fixed offset per zone
    // would fail a Berlin row.
    const Case cases[] = {
        {"Asia/Tokyo", QDate(2007, 5, 1), "2007-05-01T06:00:00Z"},
        {"Europe/Berlin", QDate(2007, 7, 1), "2007-07-01T13:00:00Z"},  // summer time
        {"Europe/Berlin", QDate(2007, 1, 15), "2007-01-15T14:00:00Z"},
        {"Australia/Sydney", QDate(2007, 1, 15), "2007-01-15T04:00:00Z"},  // southern summer
        {"America/New_York", QDate(2007, 7, 1), "2007-07-01T19:00:00Z"},
    };
    for (const Case& c : cases) {
        // Has to exist before the local time is made and until the text is read back, as both
        // conversions depend on the zone.
        TimeZone tz(c.zone);
        const QDateTime local(c.date, QTime(15, 0), Qt::LocalTime);
        const QString text = FormatXmlDateTime(local);
        EXPECT_EQ(text, QString::fromLatin1(c.utc)) << c.zone;
        EXPECT_EQ(ParseXmlDateTime(text).toLocalTime().time(), QTime(15, 0)) << c.zone;
    }
}
