// The string table of the resource library: exact texts, numbers that must stay absent, and
// the packed lists that other parts of the program split and cross-reference.
#include "common/TestResourceLibrary.h"
#include "common/TestStrings.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Checks the exact texts of the string table, the numbers that must have no text, and the strings
// that pack a list into one text. Each test starts with a loaded library and reads through
// LxResources, where a packed text is cut at the separator the caller names. Several tests follow
// references between strings: one list holds positions in another, or runs parallel to it, so an
// item added to or moved in one list shifts what the others reach. The last test holds the shared
// table of test strings against the library.
class StringTable : public ::testing::Test {
protected:
    // Stops a test before its body when the library is not loaded; otherwise the lookups would
    // fail one by one and hide the cause.
    void SetUp() override { ASSERT_TRUE(m_lib.Loaded()) << qPrintable(m_lib.Library().ErrorString()); }
    static QString S(UINT id) { return LxResources::LoadString(id); }
    // Takes what follows the last line feed: "Refresh \nRefresh" gives "Refresh" without the blank
    // of the first part. A text without a line feed comes back whole.
    static QString ShortText(UINT id) { return S(id).section(u'\n', -1); }

    TestResourceLibrary m_lib;
};

TEST_F(StringTable, TextsRoundTripExactly)
{
    // Texts with quotes, backslashes, line feeds and significant blanks.
    const std::pair<UINT, const char16_t*> cases[] = {
        {111, u"Lumarix Address Book\\1.2"},
        {1250, u"%s \""},
        {1254, u"%d %%"},
        {1310, u"Could not find any printer drivers.\nCheck whether a printer driver has been installed."},
        {1402, u"&Folder:"},
        {6011, u"All Image Files (bmp;dib;jpg;jpeg;gif;tif;ico;wmf;emf;png)|*.bmp;*.dib;*.jpg;*.jpeg;*.gif;*.tif;*.ico;*.wmf;*.emf;*.png|"},
        {6030, u"%1\nNon-corresponding format, or the format is incorrect."},
        {9305, u"JAN13 (EAN13)"},
        {12065, u"Logo(Signature) |Text |Text+Photo |Photo"},
        {12152, u"Records       :%7u  /  %-7u"},
        {12154, u"Numbering     :%7u  /  %-7u"},
        {12155, u"Copies        :%7u  /  %-7u"},
        {14022, u" "},
        {14030, u"!%),.:;?]}"},
        {14031, u"$([\\{"},
        {17635, u"\",| and [ cannot be searched for."},
        {17686, u"%1: \"\"%2\"\" can not be opened with this application."},
        {17690, u"Could not read \"%s\"."},
        {17702, u"The entered table or query cannot be found. Check that\n the table or query exists and that it is entered correctly."},
        {17730, u";LANGID=0x0809;CP=1252;COUNTRY=0"},
        {17824, u"Delete selected contact?\n(Deleting the contact cannot be undone.)"},
        {18304, u"Format 1\n"},
        {18723, u"d2 m4 'y2\n%d %B '%y"},
        {18791, u" Sunday"},
        {18903, u"h2:m2 n1\n%I:%M %p"},
        {20200, u"Address Book Backup.lxb,lxb,Address Book Backup(*.lxb)|*.lxb|"},
        {20237, u"Address,11=[Street]\n[City]\n[County]\n[Post Code]"},
        {33326, u"Applies Layout Style \nLayout Style Application"},
        {36216, u"Converts the selected image to a lightened image with less contrast (watermark) \nWatermark"},
        {40403, u"Switches to the Personal address book\nPersonal"},
        {41041, u"Refresh \nRefresh"},
        {57345, u"For Help, press F1"},
        {61508, u"Page %u\nPages %u-%u\n"},
        {61877, u"%1 has a bad format."},
    };
    for (const auto& [id, text] : cases) {
        QString out;
        EXPECT_TRUE(LxResources::LoadString(id, out)) << id;
        // The comparison is exact, so blanks and line feeds at the ends count: 14022 is a single
        // blank and 61508 ends in a line feed.
        EXPECT_EQ(out, QString::fromUtf16(text)) << id;
    }
}

TEST_F(StringTable, NumbersTheProgramRelyOnMissingStayAbsent)
{
    std::vector<UINT> absent = {1200, 1203, 1204, 1205, 1206, 1213, 1216, 1331, 1426, 12090, 12158, 12690,
                                14017, 14041, 17813, 17814, 17816, 18734, 20250};
    for (UINT id : {9527u, 9528u, 9529u, 9530u, 18301u, 18302u, 18303u, 18900u,
                    18901u, 18902u, 18906u, 18907u, 18908u, 18909u})
        absent.push_back(id);
    for (UINT id = 18710; id <= 18716; ++id)
        absent.push_back(id);
    for (UINT id : absent) {
        // Filled beforehand so that a failed lookup which leaves its output alone is caught by the
        // check for an empty text.
        QString out = QStringLiteral("stale");
        EXPECT_FALSE(LxResources::LoadString(id, out)) << id;
        EXPECT_TRUE(out.isEmpty()) << id;
        // An absent string must give a list without items. Splitting an empty QString the plain
        // way would give one empty item, and callers that count items would see one.
        EXPECT_TRUE(LxResources::LoadStringList(id, u',').isEmpty()) << id;
    }
}

TEST_F(StringTable, TextsNameNoOtherPlatform)
{
    // Matches anywhere in a text and minds upper and lower case.
    const QRegularExpression other(QStringLiteral("Windows|MSXML|Microsoft"));
    // Goes through the ids the library reports, so newly added strings are covered without a
    // change here.
    for (UINT id : m_lib.Library().StringIds())
        EXPECT_FALSE(other.match(S(id)).hasMatch()) << id << " " << qPrintable(S(id));
}

TEST_F(StringTable, ContactListsAgreeWithEachOther)
{
    const QStringList columns = LxResources::LoadStringList(20225, u',');
    const QStringList types = LxResources::LoadStringList(20230, u',');
    // The two halves are joined as they stand; a separator lost or doubled at the seam would
    // change the count of 30 checked below.
    const QStringList display = LxResources::SplitList(S(1465) + S(1466), u'|');
    const QStringList map = LxResources::LoadStringList(20229, u',');
    const QStringList visible = LxResources::LoadStringList(20227, u',');
    // The counts that the loops below rely on as fixed bounds are fatal. The visible list is only
    // counted, so its check is not.
    ASSERT_EQ(columns.size(), 28);
    ASSERT_EQ(types.size(), 28);
    ASSERT_EQ(display.size(), 30);
    ASSERT_EQ(map.size(), 31);
    EXPECT_EQ(visible.size(), 31);

    // Every display field with a column names that column; the three readings have none.
    for (int d = 0; d < 30; ++d) {
        // toInt gives 0 for a text that is no number, which looks like the first column; comparing
        // the names below exposes it in most places.
        const int column = map[d].toInt();
        // These names must map to -1, and the turn ends here so that -1 is never used as an index.
        if (display[d].endsWith(QLatin1String(" Kana"))) {
            EXPECT_EQ(column, -1) << qPrintable(display[d]);
            continue;
        }
        ASSERT_GE(column, 0) << d;
        ASSERT_LT(column, 28) << d;
        EXPECT_EQ(columns[column], display[d]) << d;
    }
    // The map has one entry more than the display list. That entry, number 30, leads to the last
    // column.
    EXPECT_EQ(map[30].toInt(), 27); // ImageExt
    EXPECT_EQ(columns[map[22].toInt()], QStringLiteral("Print Count"));
    EXPECT_EQ(columns[map[23].toInt()], QStringLiteral("Last Date"));
    EXPECT_EQ(columns[map[4].toInt()], QStringLiteral("Last Name"));

    // Only text columns are offered to the import mapping.
    QStringList nonText;
    // The types run parallel to the columns: entry c of one describes entry c of the other.
    // Collecting the names in column order makes the comparison below check the positions as well.
    for (int c = 0; c < 28; ++c)
        if (types[c] != QLatin1String("203"))
            nonText << columns[c];
    EXPECT_EQ(nonText, (QStringList{"Print Count", "Last Date", "Image", "ImageExt"}));
}

TEST_F(StringTable, BooksAndIndexTabs)
{
    const QStringList books = LxResources::LoadStringList(20226, u',');
    ASSERT_EQ(books, (QStringList{"Personal", "Business", "Other1", "Other2", "Other3"}));
    // The commands from 40403 up follow the order of the books, so 40403 + 0 must end in
    // "Personal". Reordering the book list without the commands breaks this.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ShortText(40403 + UINT(i)), books[i]);

    const QStringList tabs = LxResources::LoadStringList(20228, u',');
    // A to Z take places 0 to 25, and the tab for digits takes place 26.
    ASSERT_EQ(tabs.size(), 27);
    EXPECT_EQ(tabs.first(), QStringLiteral("A"));
    EXPECT_EQ(tabs[25], QStringLiteral("Z"));
    EXPECT_EQ(tabs.last(), QStringLiteral("123"));
}

TEST_F(StringTable, OutlookFieldsMapThroughThePositionList)
{
    // Unlike the display fields above, these three parts carry no separator at their seams, so one
    // is put between them to reach 49 names.
    const QStringList names = LxResources::SplitList(S(20231) + u'|' + S(20232) + u'|' + S(20233), u'|');
    // Indexed by property number; each entry is a place in the names, or -1 for a property that
    // has none.
    const QStringList positions = LxResources::LoadStringList(20234, u',');
    ASSERT_EQ(names.size(), 49);
    ASSERT_EQ(positions.size(), 53);
    // Property numbers of the reader and the Outlook names they must reach.
    const std::pair<int, const char*> cases[] = {
        {0, "Title"}, {1, "Full Name"}, {2, "First Name"}, {4, "Middle Name"}, {5, "Last Name"}, {8, "Job Title"},
        {9, "Company"}, {12, "Office Location"}, {17, "ZIP/Postal Code"}, {20, "Home Address Street"},
        {25, "Home Phone"}, {31, "Business Address Postal Code"}, {40, "Other Address Country"}, {43, "E-mail"},
        {46, "Web Page"}, {47, "Mobile Phone"}, {51, "User Field 4"}};
    for (const auto& [property, name] : cases) {
        const int v = positions[property].toInt();
        // Both bounds are fatal, since the next line uses the value as an index.
        ASSERT_GE(v, 0) << property;
        ASSERT_LT(v, names.size()) << property;
        EXPECT_EQ(names[v], QLatin1String(name)) << property;
    }
    for (int reading : {3, 6, 10})
        EXPECT_EQ(positions[reading], QStringLiteral("-1"));
}

TEST_F(StringTable, PackedListsSplitIntoTheirItems)
{
    const struct {
        UINT id;
        char16_t separator;
        int count;
        const char* first;
        const char* last;
    } cases[] = {
        {5490, u'|', 5, "Label", "VQRoll"},
        {1404, u'|', 8, "Layout", "History"},
        {12065, u'|', 4, "Logo(Signature) ", "Photo"},
        {14010, u',', 4, "128", "136"},
        {14012, u',', 18, "6", "72"},
        {17623, u'\n', 3, "Yes/No", "True/False"},
        {17800, u'|', 8, "equals", "does not contain"},
        {17801, u'|', 6, "equals", "is less than or equal to"},
        {17802, u'|', 2, "Yes", "No"},
        {17811, u'|', 4, "Comma", "Semicolon"},
        {18001, u'|', 2, "Address Book Fields", "CSV/Outlook Fields"},
        {20200, u',', 3, "Address Book Backup.lxb", "Address Book Backup(*.lxb)|*.lxb|"},
    };
    for (const auto& c : cases) {
        const QStringList items = LxResources::LoadStringList(c.id, QChar(c.separator));
        // Fatal because first() and last() need a list that is not empty.
        ASSERT_EQ(items.size(), c.count) << c.id;
        // Items are not trimmed, so "Logo(Signature) " keeps its blank. Only the named separator
        // divides: the last item of 20200, cut at commas, still holds its bars.
        EXPECT_EQ(items.first(), QLatin1String(c.first)) << c.id;
        EXPECT_EQ(items.last(), QLatin1String(c.last)) << c.id;
    }
    EXPECT_EQ(LxResources::LoadStringList(1404, u'|').at(4), QStringLiteral("Layout Style"));
    // Empty items are kept where a list has them.
    EXPECT_EQ(LxResources::SplitList(QStringLiteral("a||b|"), u'|'), (QStringList{"a", "", "b", ""}));
}

TEST_F(StringTable, MontageRectanglesHoldThirteenPartsInTheDesignSpace)
{
    for (UINT id = 1060; id <= 1065; ++id) {
        const QStringList numbers = LxResources::LoadStringList(id, u',');
        // Four numbers for each of the 13 parts, so part 2 uses numbers 8 to 11.
        ASSERT_EQ(numbers.size(), 52) << id;
        for (int part = 0; part < 13; ++part) {
            int v[4];
            for (int k = 0; k < 4; ++k) {
                bool ok = false;
                // The flag tells a real 0 from a text that cannot be read, for which toInt also
                // returns 0.
                v[k] = numbers[part * 4 + k].trimmed().toInt(&ok);
                ASSERT_TRUE(ok) << id << " part " << part;
                EXPECT_GE(v[k], 0);
                EXPECT_LE(v[k], 399);
            }
            // The order is left, top, right, bottom. The strict comparison rules out parts without
            // width or height as well as swapped corners.
            EXPECT_LT(v[0], v[2]) << id << " part " << part;
            EXPECT_LT(v[1], v[3]) << id << " part " << part;
        }
    }
}

TEST_F(StringTable, MergeExpressionsNameExistingPresetFields)
{
    // name,id=expression; the preset id's name is the map key and must not be "(None)".
    const std::map<int, UINT> presetString = {{1, 1010}, {2, 1017}, {3, 1018}, {4, 1019}, {10, 1011}, {11, 1012},
                                              {12, 1013}, {13, 1014}, {14, 1015}, {37, 1016}, {40, 1029}};
    const QStringList columns = LxResources::LoadStringList(20225, u',');
    int entries = 0;
    // The numbers are scanned with gaps allowed: an absent string reads as empty and is passed
    // over, and the total at the end makes sure that enough were found.
    for (UINT id = 20235; id < 20235 + 50; ++id) {
        const QString s = S(id);
        if (s.isEmpty())
            continue;
        ++entries;
        // For "Address,11=[Street]\n[City]..." the head is "Address,11" and the expression starts
        // at "[Street]". The number after the comma, 11, leads to string 1012.
        const QString head = s.section(u'=', 0, 0);
        const QString expression = s.section(u'=', 1, 1);
        ASSERT_FALSE(expression.isEmpty()) << id;
        const int preset = head.section(u',', 1).toInt();
        // A head without a comma gives preset 0, which is not in the map and stops here. The check
        // is fatal because at() throws for a missing key.
        ASSERT_TRUE(presetString.count(preset)) << id;
        EXPECT_FALSE(S(presetString.at(preset)).isEmpty()) << id;
        // Every bracketed field is a contact column.
        static const QRegularExpression field(QStringLiteral("\\[([^\\]]+)\\]"));
        // Capture 1 is the name between the brackets, spelled exactly as in the column list; a
        // renamed column must be renamed in these expressions too.
        for (auto it = field.globalMatch(expression); it.hasNext();)
            EXPECT_TRUE(columns.contains(it.next().captured(1))) << id;
    }
    EXPECT_EQ(entries, 11);
}

TEST_F(StringTable, ShortTextsOfToolbarButtonsAndCaptions)
{
    const std::pair<UINT, const char*> cases[] = {
        {41020, "Back"}, {41021, "Forward"}, {40200, "New Contact"}, {40201, "Edit Contact"}, {40104, "Find"},
        {41002, "Media Type"}, {57608, "Print"}, {40301, "Previous"}, {40302, "Next"}, {40303, "New Contact"},
        {40304, "Delete Contact"}, {40305, "Image"}, {40308, "Save and Close"}, {36217, "Photo Enhance"},
        {2300, "Zoom"}, {41003, "User Information"}};
    for (const auto& [id, text] : cases)
        EXPECT_EQ(ShortText(id), QLatin1String(text)) << id;
    // The program's title is held twice, as the first line of 128 and as 57344, and the two must
    // stay equal.
    EXPECT_EQ(S(128).section(u'\n', 0, 0), S(57344));
    // The layout filters: fields 4 and 5 (counted from 1) of the document strings.
    EXPECT_EQ(S(129).section(u'\n', 3, 3), QStringLiteral("Layout (*.lbx)"));
    // section counts from 0, so index 4 is the fifth field.
    EXPECT_EQ(S(129).section(u'\n', 4, 4), QStringLiteral(".lbx"));
    EXPECT_EQ(S(136).section(u'\n', 4, 4), QStringLiteral(".lbl"));
}

// The test table of the other test programs must say what the library says, so that tests
// can switch over to the library without changing what they expect.
TEST_F(StringTable, TestTableAgreesWithTheLibrary)
{
    for (const auto& [id, text] : TestStrings::Table()) {
        QString real;
        // Entries of the test table that the library lacks are passed over; only a differing text
        // for the same number fails.
        if (m_lib.Library().String(id, &real)) {
            EXPECT_EQ(text, real) << "string " << id;
        }
    }
}

} // namespace
