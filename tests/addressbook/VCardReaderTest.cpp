// The vCard reader: what each version's cards give in the 52 contact properties, and how it
// refuses files it cannot read.
#include "addressbook/ContactValueTable.h"
#include "addressbook/VCardReader.h"
#include "platform/LxCodePage.h"
#include "platform/LxWorkProbe.h"

#include "common/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace {

using VCardResult = CVCardReader::Result;

// The set properties of each contact read, as "number=value".
std::vector<std::map<int, QString>> ReadCards(const QByteArray& bytes, VCardResult expected = VCardResult::Ok)
{
    CContactValueTable table;
    CVCardReader reader;
    EXPECT_EQ(reader.Read(bytes, table), expected);
    std::vector<std::map<int, QString>> cards;
    for (size_t r = 0; r < table.Count(); ++r) {
        std::map<int, QString> card;
        // Empty properties are left out of the map, so comparing a whole card with an expected map
        // also asserts that every property the map does not list is empty.
        for (int p = 0; p < CContactValueTable::kProperties; ++p) {
            if (!table.Value(r, p).isEmpty())
                card[p] = table.Value(r, p);
        }
        cards.push_back(card);
    }
    return cards;
}

QByteArray Fixture(const char* name)
{
    // The folder macro has to expand to a string literal, because it is joined to "/vcard/" before
    // the QString is made. A file that cannot be opened is recorded as a failure here and then
    // reads as empty, so the caller's comparison fails as well instead of stopping the run.
    QFile f(QStringLiteral(CARDENO_TEST_DATA "/vcard/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// A card's names, and each address given as its whole property and its parts.
std::map<int, QString> Person(const QString& full, const QString& first, const QString& last,
                              const std::vector<std::pair<int, QStringList>>& addresses = {})
{
    // The three names are entered even when they are empty, while ReadCards never yields an empty
    // entry. Callers therefore pass text for all three and write the map out by hand where a card
    // lacks one.
    std::map<int, QString> card = {{1, full}, {2, first}, {5, last}};
    for (const auto& [whole, parts] : addresses) {
        // The parts fill the properties straight after the whole address: with whole 13 and five
        // parts, 13 gets the lines joined by CR LF and 14 to 18 get street, city, region, postal
        // code and country. An empty part would leave an entry that no read card can match, so the
        // parts given here are all filled.
        card[whole] = parts.join(QStringLiteral("\r\n"));
        for (int i = 0; i < parts.size(); ++i)
            card[whole + 1 + i] = parts[i];
    }
    return card;
}

}  // namespace

// Files as real programs write them: an ADR without a TYPE is a work address in 2.1 and 3.0
// (and without VERSION) unless the card types one WORK, and stays the other address; UTF-16
// without a byte order mark; blank lines before a folded part, which a quoted-printable or
// base64 value does not look past.
TEST(VCardReaderTest, FixturesOfRealFilesGiveTheirContacts)
{
    const QStringList main = {"123 Main St", "Springfield", "IL", "62701", "USA"};
    const QStringList oak = {"9 Oak St", "Springfield", "IL", "62702", "USA"};
    // Builds the same person with the same address under each of the given whole-address numbers,
    // so jane({13, 35}) expects 13 to 18 and 35 to 40 and nothing in 27 to 32. It holds main by
    // reference and must not outlive it.
    const auto jane = [&main](std::vector<int> wholes) {
        std::vector<std::pair<int, QStringList>> addresses;
        for (int whole : wholes)
            addresses.emplace_back(whole, main);
        return Person("Jane Roe", "Jane", "Roe", addresses);
    };
    std::map<int, QString> zoe =
        Person(QStringLiteral("Zo\u00eb M\u00fcller"), QStringLiteral("Zo\u00eb"), QStringLiteral("M\u00fcller"));
    zoe[47] = "+49 170 555";
    const std::map<int, QString> ahmet =
        Person(QStringLiteral("Ahmet \u0130nce"), QStringLiteral("Ahmet"), QStringLiteral("\u0130nce"));
    std::vector<std::map<int, QString>> japanese;
    // Only the first row names its array type; the list takes its element type from that row and
    // the braces of the others follow it. Each row holds last name, first name, then the readings
    // in the same order.
    for (const auto& [last, first, lastReading, firstReading] :
         {std::array<const char16_t*, 4>{u"\u5c71\u7530", u"\u592a\u90ce", u"\u30e4\u30de\u30c0",
                                         u"\u30bf\u30ed\u30a6"},
          {u"\u9234\u6728", u"\u4e00\u90ce", u"\u30b9\u30ba\u30ad", u"\u30a4\u30c1\u30ed\u30a6"},
          {u"\u4f50\u85e4", u"\u82b1\u5b50", u"\u30b5\u30c8\u30a6", u"\u30cf\u30ca\u30b3"},
          {u"\u9ad8\u6a4b", u"\u5065\u4e00", u"\u30bf\u30ab\u30cf\u30b7", u"\u30b1\u30f3\u30a4\u30c1"}}) {
        // The full name is expected with the last name first and an ideographic space, U+3000,
        // between the two. The readings go to their own properties, 3 for the first name and 6 for
        // the last.
        std::map<int, QString> card = Person(QString::fromUtf16(last) + QChar(0x3000) + QString::fromUtf16(first),
                                             QString::fromUtf16(first), QString::fromUtf16(last));
        card[3] = QString::fromUtf16(firstReading);
        card[6] = QString::fromUtf16(lastReading);
        japanese.push_back(card);
    }
    std::map<int, QString> folded = Person("Jane Roe", "Jane", "Roe");
    folded[8] = "Head of Research";
    folded[43] = "jane@example.org";
    std::map<int, QString> qp = Person("Jane Roe", "Jane", "Roe");
    qp[47] = "555-0101";
    // There is no property 1 here: names that come from their components alone are not expected to
    // be put together into a full name.
    const std::map<int, QString> base64 = {{2, "Jane"}, {5, "Roe"}, {47, "555-0101"}};

    // The numbers given to jane tell the versions apart: an untyped address fills 27 in 2.1, in
    // 3.0 and without a version, but not in 4.0. In the 3.0 file Ed Poe has oak in 27, so his
    // untyped address stays out of the business properties, and Ann Lee has no 27 at all. The
    // order of the cards counts, since whole vectors are compared.
    const struct {
        const char* fixture;
        std::vector<std::map<int, QString>> cards;
    } cases[] = {
        // Mailing, business and other address.
        {"adr-untyped-21.vcf", {jane({13, 27, 35})}},
        {"adr-untyped-noversion.vcf", {jane({13, 27, 35})}},
        {"adr-untyped-30.vcf",
         {jane({13, 27, 35}), Person("Ed Poe", "Ed", "Poe", {{13, main}, {27, oak}, {35, main}}),
          Person("Ann Lee", "Ann", "Lee", {{13, main}, {35, main}})}},
        {"adr-untyped-40.vcf", {jane({13, 35})}},
        {"names-utf16be.vcf", {zoe, ahmet}},
        {"names-utf16le.vcf", {zoe, ahmet}},
        {"names-japanese-utf16be.vcf", japanese},
        {"blank-before-fold.vcf", {folded}},
        {"blank-before-qp.vcf", {qp}},
        {"blank-before-base64.vcf", {base64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        EXPECT_EQ(ReadCards(Fixture(c.fixture)), c.cards);
    }
}

// A line with text looks past the blank lines after it for a folded part once: the blank
// lines after are not looked at again from each of them.
TEST(VCardReaderTest, BlankLinesAreLookedAtOnce)
{
    constexpr int kBlank = 2000;
    // The text stops without a line end, so the first of the 2000 line ends added next closes the
    // FN line. That run has 1999 blank lines, the two after it 2000 each.
    QByteArray file = "BEGIN:VCARD\r\nFN:Jane";
    // The folded part starts with two spaces. Unfolding takes one away and the other stays as the
    // space in "Jane Roe"; with a single space the name would read "JaneRoe".
    for (const QByteArray& next : {QByteArray("  Roe"), QByteArray("TITLE:Boss"), QByteArray("END:VCARD")}) {
        for (int i = 0; i < kBlank; ++i)
            file += "\r\n";
        file += next + "\r\n";
    }
    CContactValueTable table;
    CVCardReader reader;
    // The counter is found by its name and not through the reader, so it is cleared right before
    // the call to count this one read only.
    LxWorkProbe::Find("CVCardReader.BlankLinesLookedAt").Reset();
    ASSERT_EQ(reader.Read(file, table), VCardResult::Ok);
    ASSERT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Value(0, 1), "Jane Roe");
    EXPECT_EQ(table.Value(0, 8), "Boss");
    // Twice: the pass that tells the file's encoding, and the reading.
    EXPECT_LE(LxWorkProbe::Read("CVCardReader.BlankLinesLookedAt"), 2 * 3 * kBlank);
}

// The same name arrives in two encodings and has to come out equal. In N, =C3=BC is two UTF-8
// bytes for one letter; in FN, =FC is that letter as a single ISO-8859-1 byte. The "=" that ends
// the FN line is a soft break, so "M=FC" and "ller" join with nothing between them. The charset
// can therefore only be applied after the quoted-printable bytes are decoded.
TEST(VCardReaderTest, Version21QuotedPrintableInItsCharset)
{
    // UTF-8 and ISO-8859-1 values, a soft line break, a bare TYPE list and a PREF address.
    const QByteArray file =
        "BEGIN:VCARD\r\n"
        "VERSION:2.1\r\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg;;Dr.;\r\n"
        "FN;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:J=F6rg M=FC=\r\n"
        "ller\r\n"
        "TEL;HOME;VOICE:+49 30 1234\r\n"
        "TEL;WORK;FAX:+49 30 9999\r\n"
        "TEL;CELL:+49 170 555\r\n"
        "ADR;HOME:;;Hauptstr. 1;Berlin;;10115;Germany\r\n"
        "ADR;WORK;PREF:;;Am Markt 2;Hamburg;HH;20095;Germany\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:line one=0D=0Aline two\r\n"
        "END:VCARD\r\n";
    const auto cards = ReadCards(file);
    ASSERT_EQ(cards.size(), 1u);
    // The WORK address appears twice, as the business address from 27 and, because of its PREF, as
    // the mailing address from 13, although the HOME one comes first in the file. The HOME address
    // has no region, so 22 is missing and the joined text in 19 has no blank line in its place.
    // The NOTE has no entry, as no property takes it.
    const std::map<int, QString> expected = {{0, "Dr."},
                                             {1, QStringLiteral("Jörg Müller")},
                                             {2, QStringLiteral("Jörg")},
                                             {5, QStringLiteral("Müller")},
                                             // Mailing address: the PREF one, whole from its parts.
                                             {13, "Am Markt 2\r\nHamburg\r\nHH\r\n20095\r\nGermany"},
                                             {14, "Am Markt 2"},
                                             {15, "Hamburg"},
                                             {16, "HH"},
                                             {17, "20095"},
                                             {18, "Germany"},
                                             {19, "Hauptstr. 1\r\nBerlin\r\n10115\r\nGermany"},
                                             {20, "Hauptstr. 1"},
                                             {21, "Berlin"},
                                             {23, "10115"},
                                             {24, "Germany"},
                                             {25, "+49 30 1234"},
                                             {27, "Am Markt 2\r\nHamburg\r\nHH\r\n20095\r\nGermany"},
                                             {28, "Am Markt 2"},
                                             {29, "Hamburg"},
                                             {30, "HH"},
                                             {31, "20095"},
                                             {32, "Germany"},
                                             {34, "+49 30 9999"},
                                             {47, "+49 170 555"}};
    EXPECT_EQ(cards[0], expected);
}

TEST(VCardReaderTest, Version30FoldedWithEscapesAndTypeLists)
{
    // The escapes are seen before the value is split. "Acme\, Inc." keeps its comma, and
    // "Research\; Development" stays one component because its semicolon does not separate. The
    // third ORG component, "Lab 3", is expected nowhere. The PHOTO is there to show that a folded
    // value nobody imports does not disturb the cards.
    const QByteArray file =
        "BEGIN:VCARD\n"
        "VERSION:3.0\n"
        "N:O'Brien;Robert;James,Paul;;Jr.\n"
        "FN:Robert O'Brien\n"
        "ORG:Acme\\, Inc.;Research\\; Development;Lab 3\n"
        "TITLE:Head of\n"
        "  Research\n"
        "item1.EMAIL;TYPE=INTERNET:bob@home.example\n"
        "EMAIL;TYPE=INTERNET,pref:bob@acme.example\n"
        "EMAIL:third@example.org\n"
        "EMAIL:fourth@example.org\n"
        "TEL;TYPE=work,voice:555-0100\n"
        "TEL;TYPE=HOME,FAX:555-0101\n"
        "TEL:555-0102\n"
        "TEL;TYPE=FAX:555-0103\n"
        "URL:http://acme.example/bob\n"
        "ADR;TYPE=dom,postal:;;12 Side St\\nUnit 4;Leeds;;LS1;UK\n"
        "LABEL;TYPE=dom,postal:12 Side St\\nUnit 4\\nLeeds LS1\n"
        "X-PHONETIC-FIRST-NAME:Robaato\n"
        "X-PHONETIC-LAST-NAME:Oburaien\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\n"
        " AAAQABAAD\n"
        "END:VCARD\n";
    const auto cards = ReadCards(file);
    // This has to stop the test when the count is wrong, because cards[0] below would otherwise
    // index an empty vector.
    ASSERT_EQ(cards.size(), 1u);
    // The address has a TYPE, but neither HOME nor WORK, so unlike an address with no TYPE at all
    // it does not fill 27. Its whole text shows which source won: the LABEL has "Leeds LS1" on one
    // line, while joining the parts would put the city and the postal code on two. Phones without
    // a place go to 41, and a FAX without one to 42.
    const std::map<int, QString> expected = {
        {1, "Robert O'Brien"},
        {2, "Robert"},
        {3, "Robaato"},
        {4, "James,Paul"},
        {5, "O'Brien"},
        {6, "Oburaien"},
        {7, "Jr."},
        {8, "Head of Research"},
        {9, "Acme, Inc."},
        {11, "Research; Development"},
        // No HOME or WORK: the mailing and the other address, whole from the LABEL.
        {13, "12 Side St\r\nUnit 4\r\nLeeds LS1"},
        {14, "12 Side St\r\nUnit 4"},
        {15, "Leeds"},
        {17, "LS1"},
        {18, "UK"},
        {35, "12 Side St\r\nUnit 4\r\nLeeds LS1"},
        {36, "12 Side St\r\nUnit 4"},
        {37, "Leeds"},
        {39, "LS1"},
        {40, "UK"},
        {26, "555-0101"},
        {33, "555-0100"},
        {41, "555-0102"},
        {42, "555-0103"},
        // PREF first, then file order; a fourth address has no place.
        {43, "bob@acme.example"},
        {44, "bob@home.example"},
        {45, "third@example.org"},
        {46, "http://acme.example/bob"}};
    EXPECT_EQ(cards[0], expected);
}

TEST(VCardReaderTest, Version40TypesPrefAndLabelParameter)
{
    // The quoted TYPE value is a list of its own, "voice" and "home", so that number lands in the
    // home phone, 25. The "tel:" scheme is not part of the number. In the LABEL parameter "^n"
    // stands for a line break, as a quoted parameter cannot hold a real one.
    const QByteArray file =
        "BEGIN:VCARD\r\n"
        "VERSION:4.0\r\n"
        "FN:Ann Lee\r\n"
        "N:Lee;Ann;;;\r\n"
        "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-0110\r\n"
        "TEL;VALUE=uri;TYPE=cell;PREF=1:tel:+1-555-0111\r\n"
        "EMAIL;PREF=2:second@example.com\r\n"
        "EMAIL;PREF=1:first@example.com\r\n"
        "EMAIL:plain@example.com\r\n"
        "ADR;TYPE=home:;;1 Elm St;Springfield;IL;62701;USA\r\n"
        "ADR;TYPE=work;PREF=1;LABEL=\"Acme^nPO Box 9^nSpringfield\":;;9 Oak St;Springfield;IL;62702;USA\r\n"
        "URL;TYPE=home:https://ann.example\r\n"
        "END:VCARD\r\n";
    const auto cards = ReadCards(file);
    ASSERT_EQ(cards.size(), 1u);
    // PREF orders the e-mail addresses by number and puts those without one last: 1, then 2, then
    // plain, against the order 2, 1, plain in the file. The work address takes the mailing
    // properties through PREF=1 even though the home one comes before it. Its label replaces only
    // the whole text in 13 and 27; the parts, such as "9 Oak St", still come from the ADR value.
    const std::map<int, QString> expected = {{1, "Ann Lee"},
                                             {2, "Ann"},
                                             {5, "Lee"},
                                             {13, "Acme\r\nPO Box 9\r\nSpringfield"},
                                             {14, "9 Oak St"},
                                             {15, "Springfield"},
                                             {16, "IL"},
                                             {17, "62702"},
                                             {18, "USA"},
                                             {19, "1 Elm St\r\nSpringfield\r\nIL\r\n62701\r\nUSA"},
                                             {20, "1 Elm St"},
                                             {21, "Springfield"},
                                             {22, "IL"},
                                             {23, "62701"},
                                             {24, "USA"},
                                             {27, "Acme\r\nPO Box 9\r\nSpringfield"},
                                             {28, "9 Oak St"},
                                             {29, "Springfield"},
                                             {30, "IL"},
                                             {31, "62702"},
                                             {32, "USA"},
                                             {25, "+1-555-0110"},
                                             {47, "+1-555-0111"},
                                             {43, "first@example.com"},
                                             {44, "second@example.com"},
                                             {45, "plain@example.com"},
                                             {46, "https://ann.example"}};
    EXPECT_EQ(cards[0], expected);
}

// A phone's exporter ends its lines in CR CR LF: every CR before the LF belongs to the line
// end, also where a line is folded or a quoted-printable value breaks. Its URLs escape the
// colon; any other unknown escape stays as written.
TEST(VCardReaderTest, EveryLineEndGivesTheSameValues)
{
    // The lines carry no ends, so one card can be written with each kind. FN ends in a soft break
    // and TITLE is folded, the two places where a line end falls inside a value and a leftover CR
    // would show up in the text. The street holds a single backslash before "dock", which is no
    // known escape and has to survive.
    const QList<QByteArray> lines = {
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:Okafor;Ngozi;;;PhD",
        "FN;ENCODING=QUOTED-PRINTABLE:Ngozi =",
        "Okafor",
        "ORG:Delta Freight;Logistics",
        "TITLE:Head of",
        "  Planning",
        "TEL;TYPE=WORK,VOICE:+234 1 555 0100",
        "TEL;TYPE=CELL:+234 80 555 0101",
        "TEL;TYPE=WORK,FAX:+234 1 555 0102",
        "EMAIL;TYPE=INTERNET:ngozi@delta.example",
        "URL:http\\://delta.example/ngozi",
        "ADR;TYPE=WORK:;;12 Marina Rd\\dock 3;Lagos;;101001;Nigeria",
        "END:VCARD",
    };
    // The only address is typed WORK and has no PREF, yet it is expected as the mailing address
    // too, so 13 to 18 repeat what 27 to 32 hold. The missing region leaves out 16 and 30.
    const std::map<int, QString> expected = {{1, "Ngozi Okafor"},
                                             {2, "Ngozi"},
                                             {5, "Okafor"},
                                             {7, "PhD"},
                                             {8, "Head of Planning"},
                                             {9, "Delta Freight"},
                                             {11, "Logistics"},
                                             {13, "12 Marina Rd\\dock 3\r\nLagos\r\n101001\r\nNigeria"},
                                             {14, "12 Marina Rd\\dock 3"},
                                             {15, "Lagos"},
                                             {17, "101001"},
                                             {18, "Nigeria"},
                                             {27, "12 Marina Rd\\dock 3\r\nLagos\r\n101001\r\nNigeria"},
                                             {28, "12 Marina Rd\\dock 3"},
                                             {29, "Lagos"},
                                             {31, "101001"},
                                             {32, "Nigeria"},
                                             {33, "+234 1 555 0100"},
                                             {34, "+234 1 555 0102"},
                                             {43, "ngozi@delta.example"},
                                             {46, "http://delta.example/ngozi"},
                                             {47, "+234 80 555 0101"}};
    for (const char* end : {"\r\n", "\n", "\r\r\n"}) {
        // The line end is shown in hexadecimal, for instance 0d0d0a, since the characters
        // themselves would be invisible in a failure message.
        SCOPED_TRACE(QByteArray(end).toHex().constData());
        // The join puts an end between the lines only; the one added after it closes the END:VCARD
        // line.
        const auto cards = ReadCards(lines.join(end) + end);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0], expected);
    }
}

// The extended address and the PO box of an ADR follow its street as further lines, in every
// version; the whole address built from the parts has the same lines.
TEST(VCardReaderTest, ExtendedAddressAndPoBoxAreFurtherStreetLines)
{
    // An ADR value starts with PO box, extended address and street, and the expected street has
    // them the other way round, so "PO Box 7;Suite D2-630;2875 Laurier" becomes street, suite,
    // box. An empty component adds no line: with only the box filled the street is just "PO Box
    // 7". An "\n" escape inside the street breaks it before the further lines follow, in 2.1 as
    // well.
    const struct {
        const char* adr;  // after "ADR;" in a 2.1 card, after "ADR;TYPE=" in the others
        QString street;
    } cases[] = {
        {"work:PO Box 7;Suite D2-630;2875 Laurier;Quebec;QC;G1V 2M2;Canada",
         "2875 Laurier\r\nSuite D2-630\r\nPO Box 7"},
        {"work:;Suite D2-630;2875 Laurier;Quebec;QC;G1V 2M2;Canada", "2875 Laurier\r\nSuite D2-630"},
        {"work:PO Box 7;;2875 Laurier\\nBuilding B;Quebec;QC;G1V 2M2;Canada", "2875 Laurier\r\nBuilding B\r\nPO Box 7"},
        {"work:PO Box 7;;;Quebec;QC;G1V 2M2;Canada", "PO Box 7"},
        {"work:;;2875 Laurier;Quebec;QC;G1V 2M2;Canada", "2875 Laurier"},
    };
    for (const auto& c : cases) {
        const QString whole = c.street + "\r\nQuebec\r\nQC\r\nG1V 2M2\r\nCanada";
        // The card has an FN and no N, which is why the full name appears again as the last name
        // in 5.
        const std::map<int, QString> expected = {{1, "Paul Roy"}, {5, "Paul Roy"}, {13, whole},     {14, c.street},
                                                 {15, "Quebec"},  {16, "QC"},      {17, "G1V 2M2"}, {18, "Canada"},
                                                 {27, whole},     {28, c.street},  {29, "Quebec"},  {30, "QC"},
                                                 {31, "G1V 2M2"}, {32, "Canada"}};
        for (const char* version : {"2.1", "3.0", "4.0"}) {
            SCOPED_TRACE(std::string(c.adr) + " in " + version);
            // A 2.1 card gives the type as a bare word, "ADR;work:", while the later versions name
            // the parameter, "ADR;TYPE=work:". The rest of the line is the same for all three.
            const QByteArray adr = (QByteArray(version) == "2.1" ? "ADR;" : "ADR;TYPE=") + QByteArray(c.adr);
            const auto cards = ReadCards("BEGIN:VCARD\r\nVERSION:" + QByteArray(version) + "\r\nFN:Paul Roy\r\n" + adr +
                                         "\r\nEND:VCARD\r\n");
            ASSERT_EQ(cards.size(), 1u);
            EXPECT_EQ(cards[0], expected);
        }
    }
}

TEST(VCardReaderTest, ADisplayNameAloneIsTheWholeLastName)
{
    const QString korean = QString::fromUtf8("\xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80");  // 김민준
    // The full name is copied to the last name only if N gives nothing at all. Five empty
    // components count as no N, but one filled component is enough to stop the copy, even a title:
    // "N:;;;Dr;" leaves 5 empty. N may also come after FN, so this can only be settled once the
    // whole card is read. A card with neither still counts as a contact.
    const struct {
        const char* what;
        QByteArray lines;
        std::map<int, QString> name;  // properties 0 to 7
    } cases[] = {
        {"no N", "FN:" + korean.toUtf8() + "\n", {{1, korean}, {5, korean}}},
        {"an empty N", "N:;;;;\nFN:Mary Ann van Dyke\n", {{1, "Mary Ann van Dyke"}, {5, "Mary Ann van Dyke"}}},
        {"N after FN", "FN:Ann Lee\nN:Lee;Ann;;;\n", {{1, "Ann Lee"}, {2, "Ann"}, {5, "Lee"}}},
        {"N of a first name only", "N:;Ann;;;\nFN:Ann Lee\n", {{1, "Ann Lee"}, {2, "Ann"}}},
        {"N of a title only", "N:;;;Dr;\nFN:Ann Lee\n", {{0, "Dr"}, {1, "Ann Lee"}}},
        {"neither", "ORG:Acme\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto cards = ReadCards("BEGIN:VCARD\nVERSION:4.0\n" + c.lines + "END:VCARD\n");
        ASSERT_EQ(cards.size(), 1u);
        std::map<int, QString> name;
        for (const auto& [property, value] : cards[0]) {
            // Leaves out everything but the names, so the ORG of the last case, in property 9,
            // does not spoil its comparison with an empty map.
            if (property <= 7)
                name[property] = value;
        }
        EXPECT_EQ(name, c.name);
    }
}

// A group card in the middle of a file is passed over and the cards after it are read.
TEST(VCardReaderTest, GroupCardIsPassedOver)
{
    // The second case has "kind" in small letters and spaces around "Group", so both the property
    // name and its value are matched without regard to case and the value is trimmed. The third
    // covers 3.0, where the same mark comes under an X- name.
    const struct {
        const char* what;
        QByteArray group;
    } cases[] = {
        {"4.0 KIND", "BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Friends\nMEMBER:urn:uuid:1\nEND:VCARD\n"},
        {"KIND in another case, spaced", "BEGIN:VCARD\nVERSION:4.0\nkind: Group \nFN:Friends\nEND:VCARD\n"},
        {"3.0 X-ADDRESSBOOKSERVER-KIND",
         "BEGIN:VCARD\nVERSION:3.0\nX-ADDRESSBOOKSERVER-KIND:group\nFN:Friends\n"
         "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:1\nEND:VCARD\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The group stands between two contacts, so the count and the names together show that it
        // added no row, that the card before it was kept and that reading went on behind its END.
        const auto cards = ReadCards("BEGIN:VCARD\nVERSION:4.0\nFN:One\nEND:VCARD\n" + c.group +
                                     "BEGIN:VCARD\nVERSION:4.0\nFN:Three\nEND:VCARD\n");
        ASSERT_EQ(cards.size(), 2u);
        EXPECT_EQ(cards[0].at(1), "One");
        EXPECT_EQ(cards[1].at(1), "Three");
    }
    // An individual's card is a contact whatever other KIND it names.
    EXPECT_EQ(ReadCards("BEGIN:VCARD\nVERSION:4.0\nKIND:individual\nFN:One\nEND:VCARD\n").size(), 1u);
}

TEST(VCardReaderTest, NestedAgentCardsAndBlankLinesAreSkipped)
{
    // The file opens with a UTF-8 byte order mark and a blank line, neither of which may hide the
    // first BEGIN. The inner card's END must close the inner card only: if it closed the outer
    // one, TITLE would stand outside any card and the file would be refused. The inner FN must not
    // replace "Boss" either.
    const QByteArray file =
        "\xEF\xBB\xBF\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\n"
        "AGENT:\r\nBEGIN:VCARD\r\nFN:Assistant\r\nEND:VCARD\r\n"
        "TITLE:Chief\r\nEND:VCARD\r\n\r\n";
    const auto cards = ReadCards(file);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0], (std::map<int, QString>{{1, "Boss"}, {5, "Boss"}, {8, "Chief"}}));
}

TEST(VCardReaderTest, Utf16FileAndAnsiValues)
{
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("BEGIN:VCARD\r\nFN:Zoë\r\nEND:VCARD\r\n");
    // The units are copied in the byte order of the machine, which matches the FF FE mark on a
    // little-endian one. The size is doubled because QString counts 16-bit units and append takes
    // bytes.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(ReadCards(utf16).at(0).at(1), QStringLiteral("Zoë"));
    // Bytes that are no UTF-8 and carry no CHARSET are read in the ANSI code page.
    EXPECT_EQ(ReadCards("BEGIN:VCARD\nFN:Zo\xEB\nEND:VCARD\n").at(0).at(1), QStringLiteral("Zoë"));
}

// Values without a CHARSET are read in the file's encoding, decided from all of them; a bad
// byte costs only itself.
TEST(VCardReaderTest, TheFileDecidesTheEncodingAndBadBytesCostOnlyThemselves)
{
    const QString bad = QString(QChar(0xFFFD));
    // In "Inv\xC3(alid" the byte C3 announces a second byte that "(" cannot be, so C3 alone
    // becomes U+FFFD and "(alid" stays. One valid sequence against one bad byte still reads as
    // UTF-8, while one against the three stray bytes of the "mostly the code page" case does not.
    // The three bytes in NOTE would tip the last case the same way, so they must not be counted. A
    // value with its own CHARSET never falls back to the code page.
    const struct {
        const char* name;
        QByteArray lines;  // inside one card; the full name is read back
        QString fullName;
    } cases[] = {
        {"utf-8 with one bad byte", "N:M\xC3\xBCller;;;;\nFN:Inv\xC3(alid\n", "Inv" + bad + "(alid"},
        {"quoted-printable bad byte", "N:M\xC3\xBCller;;;;\nFN;ENCODING=QUOTED-PRINTABLE:Inv=C3(alid\n",
         "Inv" + bad + "(alid"},
        {"only a bad byte and utf-8", "FN:Inv\xC3(alid\nTITLE:\xC3\xA9t\xC3\xA9\n", "Inv" + bad + "(alid"},
        {"no utf-8 at all", "FN:Zo\xEB\nTITLE:Ch\xE9\xE9\n", QStringLiteral("Zoë")},
        {"mostly the code page", "FN:Zo\xEB\nTITLE:Ch\xE9\xE9\nORG:\xC3\xA9\n", QStringLiteral("Zoë")},
        {"the charset wins", "N:M\xC3\xBCller;;;;\nFN;CHARSET=ISO-8859-1:Zo\xEB\n", QStringLiteral("Zoë")},
        {"a bad byte in its own charset", "FN;CHARSET=UTF-8:Zo\xEB\n", "Zo" + bad},
        {"values not imported do not decide", "FN:Zo\xC3\xAB\nNOTE:\xE9\xE9\xE9\n", QStringLiteral("Zoë")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cards = ReadCards("BEGIN:VCARD\nVERSION:3.0\n" + c.lines + "END:VCARD\n");
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].at(1), c.fullName);
    }
}

TEST(VCardReaderTest, BadFormatNamesTheLine)
{
    struct Case {
        const char* file;
        int line;
    };
    const Case cases[] = {
        {"garbage\n", 1},
        {"BEGIN:VCARD\nFN:A\nEND:VCARD\nnot a card\n", 4},
        {"BEGIN:VCARD\nFN:A\nno colon here\nEND:VCARD\n", 3},
        {"BEGIN:VCARD\nFN:A\n:no name\nEND:VCARD\n", 3},
        // Cut short inside a card: the last line.
        {"BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\n", 5},
        {"BEGIN:VCARD\r\nFN:A\r\n TEL:1\r\n", 3},
    };
    for (const Case& c : cases) {
        CContactValueTable table;
        CVCardReader reader;
        EXPECT_EQ(reader.Read(QByteArray(c.file), table), VCardResult::BadFormat) << c.file;
        EXPECT_EQ(reader.ErrorLine(), c.line) << c.file;
    }
}

// Each bound refuses the file and says which it is and where: a value's card (its position and
// the name it gave before the value) and field, a line's number.
TEST(VCardReaderTest, BoundsGiveTooLargeAndName)
{
    using Bound = CImportMessage::Bound;
    // An unfolded line over 8 MiB, made of short folded lines.
    QByteArray longLine = "BEGIN:VCARD\nNOTE:x";
    // Each piece is 1002 bytes, of which 1000 remain after unfolding. The file text therefore has
    // to be more than 1.002 times the bound for the unfolded line to pass it; the loop below runs
    // to 1.0025 times, which for 8 MiB leaves a margin of roughly 4000 bytes.
    const QByteArray piece = "\n " + QByteArray(1000, 'y');
    // Unfolding drops two of each piece's bytes.
    while (longLine.size() <= CVCardReader::kMaxLineBytes + CVCardReader::kMaxLineBytes / 400)
        longLine += piece;
    longLine += "\nEND:VCARD\n";
    const QByteArray big(CVCardReader::kMaxValueChars + 1, 'z');
    // Parts at the bound that pass it once joined: the street's lines, the whole address.
    const QByteArray atBound(CVCardReader::kMaxValueChars, 'z');
    const QByteArray first = "BEGIN:VCARD\nFN:A\nEND:VCARD\n";
    // A bound is written as kind, limit, line, contact, name and field. The name is what the card
    // had given before the refused value: "Ann Lee" is put together from N while the FN is still
    // to come, and it is empty where the FN itself is too long. The field comes without its group,
    // so "item1.ADR" is reported as "ADR". A long folded line is reported where it begins, and a
    // file that is too large has no position.
    const struct {
        const char* name;
        QByteArray file;
        Bound bound;
    } cases[] = {
        {"long line", longLine, {Bound::LineBytes, CVCardReader::kMaxLineBytes, 2}},
        {"value", "BEGIN:VCARD\nFN:" + big + "\nEND:VCARD\n", {Bound::ValueChars, 65536, 2, 1, "", "FN"}},
        {"component after FN",
         "BEGIN:VCARD\nFN:Ann Lee\nORG:" + big + ";Dept\nEND:VCARD\n",
         {Bound::ValueChars, 65536, 3, 1, "Ann Lee", "ORG"}},
        {"street of three lines",
         first + "BEGIN:VCARD\nN:Lee;Ann;;;\nADR:;;" + atBound + ";T;;;\nFN:Ann\nEND:VCARD\n",
         {Bound::ValueChars, 65536, 6, 2, "Ann Lee", "ADR"}},
        {"whole address",
         first + first + "BEGIN:VCARD\nitem1.ADR;TYPE=home:;x;" + atBound + ";;;;\nEND:VCARD\n",
         {Bound::ValueChars, 65536, 8, 3, "", "ADR"}},
        {"file", QByteArray(CVCardReader::kMaxFileBytes + 1, '\n'), {Bound::FileBytes, CVCardReader::kMaxFileBytes}},
    };
    // Puts all six values into one string, so that a failure prints both bounds in full. Name and
    // field are filled in by one call, which keeps a percent sign in the name from being taken for
    // a place marker.
    const auto text = [](const Bound& b) {
        return QStringLiteral("%1 %2 line %3 contact %4 %5 %6")
            .arg(int(b.kind))
            .arg(b.limit)
            .arg(b.line)
            .arg(b.contact)
            .arg(b.name, b.field);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CContactValueTable table;
        CVCardReader reader;
        EXPECT_EQ(reader.Read(c.file, table), VCardResult::TooLarge);
        EXPECT_EQ(text(reader.PassedBound()), text(c.bound));
    }
    // A label stands for the whole address, which is then not joined; an unmapped value over
    // the bound is fine.
    const auto labelled = ReadCards("BEGIN:VCARD\nADR;LABEL=1 Road:;;" + atBound + ";T;;;\nEND:VCARD\n");
    ASSERT_EQ(labelled.size(), 1u);
    EXPECT_EQ(labelled[0].at(13), "1 Road");
    // A value of exactly kMaxValueChars characters is accepted; the bound refuses only what is
    // longer.
    EXPECT_EQ(labelled[0].at(14).size(), CVCardReader::kMaxValueChars);
    EXPECT_EQ(ReadCards("BEGIN:VCARD\nNOTE:" + big + "\nFN:A\nEND:VCARD\n").size(), 1u);
}

TEST(VCardReaderTest, SeedCorpusReplays)
{
    // Every seed of the fuzz target reads as its name says (ok-, bad- or large-), without a
    // fault; the sanitizers watch.
    const QDir corpus(QStringLiteral(CARDENO_VCARD_CORPUS));
    const QStringList seeds = corpus.entryList(QDir::Files);
    // Without this a wrong or empty folder would give no seeds and the test would pass without
    // having read anything.
    ASSERT_GE(seeds.size(), 5);
    for (const QString& name : seeds) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
        CContactValueTable table;
        CVCardReader reader;
        const VCardResult r = reader.Read(f.readAll(), table);
        // Any name that starts with neither "ok-" nor "bad-" is expected to be too large, so a new
        // seed needs the right prefix to be judged correctly.
        const VCardResult expected = name.startsWith(u"ok-")    ? VCardResult::Ok
                                     : name.startsWith(u"bad-") ? VCardResult::BadFormat
                                                                : VCardResult::TooLarge;
        EXPECT_EQ(r, expected) << qPrintable(name);
    }
}
