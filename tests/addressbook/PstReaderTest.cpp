// Outlook data files: what the reader program takes from a libpst contact item, the stream
// it writes as this program reads it, and files or readers that go wrong.
#include "addressbook/ContactValueTable.h"
#include "addressbook/DBOutlookReader.h"
#include "addressbook/PstContactReader.h"
#include "addressbook/pstreader/PstContactMap.h"
#include "common/MessageRecorder.h"
#include "platform/db/LxVariant.h"

#include <libpst/libpst.h>

#include "common/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <list>

namespace {

using Result = CPstContactReader::Result;

// Tests the way from an Outlook file to contact values at three levels. CPstContactMap turns a
// libpst item into an array of strings indexed by property. CPstContactReader parses the record
// stream and fills a CContactValueTable, with calls in the order Begin, Feed, Finish.
// CDBOutlookReader runs the whole path with a separate reader program, and there the message shown
// is what counts. The program and its time limit are static settings, so tests that change them
// rely on TearDown to reset them.
class PstReaderTest : public ::testing::Test {
protected:
    // Runs even when a test stops early at a failed ASSERT, so a substitute program or a short
    // time limit does not carry over into the next test.
    void TearDown() override
    {
        CPstContactReader::SetProgram(QString());
        CPstContactReader::SetTimeoutMs(0);
    }

    QString Write(const QString& name, const QByteArray& bytes, bool executable = false)
    {
        QString path = m_dir.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and cannot be
        // used in a function that returns a QString.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closing writes out the buffered bytes, so that another process opening the path finds
        // the complete content.
        f.close();
        // The shell scripts used as reader programs need the execute permission to be started by
        // path.
        if (executable)
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Reads a .pst file through the contact reader; the message shown, if any.
    QString ReadThroughReader(const QString& path)
    {
        // One test calls this several times with the same recorder, so messages of earlier reads
        // have to go first.
        m_messages.messages.clear();
        CDBOutlookReader reader(path);
        const BOOL read = reader.ReadContacts(0xFFFFFFFF, 0xFFFFF);
        // Ties failure to its message: a read that fails without a message, or with two, is an
        // error, and so is a single message from a read that succeeds.
        EXPECT_EQ(read == FALSE, m_messages.messages.size() == 1);
        return m_messages.messages.empty() ? QString() : m_messages.messages[0].text;
    }

    QTemporaryDir m_dir;
    MessageRecorder m_messages;
};

// A record of the stream.
QByteArray Record(uint8_t tag, const QByteArray& bytes = {})
{
    QByteArray r(1, char(tag));
    const uint32_t n = uint32_t(bytes.size());
    // The length follows the tag as four bytes, lowest first. Record(5, "Lee") gives 05, then 03
    // 00 00 00, then the three letters; a record without bytes is five bytes long.
    for (int i = 0; i < 4; ++i)
        r += char((n >> (8 * i)) & 0xFF);
    return r + bytes;
}

}  // namespace

TEST_F(PstReaderTest, ContactItemMapping)
{
    pst_item item;
    // Clears all pointers and numbers, so a string that is not filled in below is null, as for a
    // value the item does not have.
    std::memset(&item, 0, sizeof item);
    pst_item_contact contact;
    std::memset(&contact, 0, sizeof contact);
    item.type = PST_TYPE_CONTACT;
    item.contact = &contact;
    // A list, because its elements stay where they are when more are added. In a vector, growth
    // would move the strings and leave the pointers stored in the item dangling.
    std::list<std::string> texts;  // the strings the item points to
    auto fill = [&](pst_string& s, const char* text) {
        texts.emplace_back(text);
        // Marks the text as UTF-8, so it needs no conversion from another character set.
        s.is_utf8 = 1;
        s.str = texts.back().data();
    };
    struct Field {
        // A pointer to member lets one loop fill the structure and build the expectation from the
        // same table.
        pst_string pst_item_contact::*member;
        const char* name;
        int property;  // -1: the item's value is not read
    };
    const Field fields[] = {
        {&pst_item_contact::display_name_prefix, "display_name_prefix", 0},
        {&pst_item_contact::fullname, "fullname", 1},
        {&pst_item_contact::first_name, "first_name", 2},
        {&pst_item_contact::middle_name, "middle_name", 4},
        {&pst_item_contact::surname, "surname", 5},
        {&pst_item_contact::suffix, "suffix", 7},
        {&pst_item_contact::job_title, "job_title", 8},
        {&pst_item_contact::company_name, "company_name", 9},
        {&pst_item_contact::department, "department", 11},
        {&pst_item_contact::office_loc, "office_loc", 12},
        {&pst_item_contact::def_postal_address, "def_postal_address", 13},
        {&pst_item_contact::business_street, "business_street", 14},
        {&pst_item_contact::business_city, "business_city", 15},
        {&pst_item_contact::business_state, "business_state", 16},
        {&pst_item_contact::business_postal_code, "business_postal_code", 17},
        {&pst_item_contact::business_country, "business_country", 18},
        {&pst_item_contact::home_address, "home_address", 19},
        {&pst_item_contact::home_street, "home_street", 20},
        {&pst_item_contact::home_city, "home_city", 21},
        {&pst_item_contact::home_state, "home_state", 22},
        {&pst_item_contact::home_postal_code, "home_postal_code", 23},
        {&pst_item_contact::home_country, "home_country", 24},
        {&pst_item_contact::home_phone, "home_phone", 25},
        {&pst_item_contact::home_fax, "home_fax", 26},
        {&pst_item_contact::business_address, "business_address", 27},
        {&pst_item_contact::work_address_street, "work_address_street", 28},
        {&pst_item_contact::work_address_city, "work_address_city", 29},
        {&pst_item_contact::work_address_state, "work_address_state", 30},
        {&pst_item_contact::work_address_postalcode, "work_address_postalcode", 31},
        {&pst_item_contact::work_address_country, "work_address_country", 32},
        {&pst_item_contact::business_phone, "business_phone", 33},
        {&pst_item_contact::business_fax, "business_fax", 34},
        {&pst_item_contact::other_address, "other_address", 35},
        {&pst_item_contact::other_street, "other_street", 36},
        {&pst_item_contact::other_city, "other_city", 37},
        {&pst_item_contact::other_state, "other_state", 38},
        {&pst_item_contact::other_postal_code, "other_postal_code", 39},
        {&pst_item_contact::other_country, "other_country", 40},
        {&pst_item_contact::other_phone, "other_phone", 41},
        {&pst_item_contact::address1, "address1", 43},
        {&pst_item_contact::address2, "address2", 44},
        {&pst_item_contact::address3, "address3", 45},
        {&pst_item_contact::business_homepage, "business_homepage", 46},
        {&pst_item_contact::mobile_phone, "mobile_phone", 47},
        // No counterpart: the primary fax is no Other Fax, the home page only stands in for a
        // missing business one.
        {&pst_item_contact::primary_fax, "primary_fax", -1},
        {&pst_item_contact::personal_homepage, "personal_homepage", -1},
    };
    // Starts with empty strings, so property numbers that the table leaves out, such as 3, 6, 10
    // and 42, are expected to be empty.
    std::array<std::string, CPstContactMap::kProperties> expected;
    for (const Field& f : fields) {
        // Each text is the name of its own field, so a swapped pair shows up by name. The fields
        // marked -1 are filled too; if one of them were mapped, the comparison of the whole array
        // would fail.
        fill(contact.*f.member, f.name);
        if (f.property >= 0)
            expected[size_t(f.property)] = f.name;
    }
    EXPECT_EQ(CPstContactMap::Values(&item), expected);

    // While both home pages were set, property 46 held the business one. With that string null,
    // the personal one takes its place.
    contact.business_homepage.str = nullptr;
    EXPECT_EQ(CPstContactMap::Values(&item)[46], "personal_homepage");
    // The item still has the contact type but no contact data. The result must be all empty
    // strings, without the null pointer being followed.
    item.contact = nullptr;
    EXPECT_EQ(CPstContactMap::Values(&item), (std::array<std::string, CPstContactMap::kProperties>{}));
}

TEST_F(PstReaderTest, StreamIsReadWithBounds)
{
    // Two contacts in 49 bytes: the magic, then 0x80 to begin a contact, tags that are property
    // numbers with their values, and 0x81 as the end. Property 5 comes before 2, so the order of
    // values within a contact is free.
    const QByteArray good = QByteArray("CNP1") + Record(0x80) + Record(5, "Lee") + Record(2, "Ann") + Record(0x80) +
                            Record(47, "07700 \xE2\x82\xAC") + Record(0x81);
    // Whole and byte by byte.
    for (int piece : {int(good.size()), 1}) {
        // With pieces of one byte, headers, values and the three bytes of the euro sign are all
        // split between calls. The reader has to keep what is incomplete until the next Feed, and
        // the result must equal that of a single call.
        CContactValueTable table;
        CPstContactReader reader;
        reader.Begin(table);
        // The piece is limited to what is left, since sliced must not reach beyond the end.
        for (qsizetype at = 0; at < good.size(); at += piece)
            ASSERT_TRUE(reader.Feed(QByteArrayView(good).sliced(at, std::min<qsizetype>(piece, good.size() - at))));
        EXPECT_EQ(reader.Finish(), Result::Ok);
        ASSERT_EQ(table.Count(), 2u);
        EXPECT_EQ(table.Value(0, 5), "Lee");
        EXPECT_EQ(table.Value(0, 2), "Ann");
        EXPECT_EQ(table.Value(1, 47), QStringLiteral("07700 €"));
    }

    struct Case {
        const char* name;
        QByteArray stream;
        Result result;
    };
    // The two cuts differ. Taking off 3 bytes leaves a broken header, while taking off 5 removes
    // exactly the end record and stops on a record boundary, which still counts as bad format.
    // Tags 0x82 and 0x83 are failures reported by the writer of the stream itself, and 0x83 counts
    // even after a contact has begun.
    const Case cases[] = {
        {"no magic", QByteArray("CNP2") + Record(0x81), Result::BadFormat},
        {"cut short", good.left(good.size() - 3), Result::BadFormat},
        {"no end record", good.left(good.size() - 5), Result::BadFormat},
        {"value before any contact", QByteArray("CNP1") + Record(5, "x") + Record(0x81), Result::BadFormat},
        {"unknown tag", QByteArray("CNP1") + Record(0x80) + Record(60, "x") + Record(0x81), Result::BadFormat},
        {"bytes after the end", good + "x", Result::BadFormat},
        {"end record with bytes", QByteArray("CNP1") + Record(0x81, "x"), Result::BadFormat},
        {"value over 64 KiB",
         QByteArray("CNP1") + Record(0x80) + Record(5, QByteArray(CPstContactReader::kMaxValueBytes + 1, 'x')),
         Result::TooLarge},
        {"cannot open", QByteArray("CNP1") + Record(0x82), Result::CannotOpen},
        {"bad format", QByteArray("CNP1") + Record(0x80) + Record(0x83), Result::BadFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CContactValueTable table;
        CPstContactReader reader;
        reader.Begin(table);
        // The return value of Feed is not checked, because a stream that merely stops too early
        // can be recognised only by Finish. The verdict is taken there for every case.
        reader.Feed(c.stream);
        EXPECT_EQ(reader.Finish(), c.result);
    }
}

TEST_F(PstReaderTest, BadFilesAndReadersGiveTheMessage)
{
    // Garbage behind the signature, and a header cut short: the real reader program.
    QByteArray garbage = "!BDN";
    // A fixed seed gives the same 64 KiB in every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 64 * 1024; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition. The byte is taken from bit 16
        // upwards, since the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        garbage += char(seed >> 16);
    }
    EXPECT_EQ(ReadThroughReader(Write("garbage.pst", garbage)), "garbage.pst has a bad format.");
    QByteArray header = "!BDN";
    // Together with the signature this makes a file of only 18 bytes.
    header += QByteArray::fromHex("00000000534d1700130001010000");
    EXPECT_EQ(ReadThroughReader(Write("truncated.pst", header)), "truncated.pst has a bad format.");

    // A reader killed halfway through its stream.
    const QString prefix = Write("prefix.bin", QByteArray("CNP1") + Record(0x80) + Record(5, "Lee"));
    // The script passes on a correct beginning of a stream and then kills its own shell, so the
    // process ends by a signal and without an end record. The contact already sent must not make
    // the read succeed.
    CPstContactReader::SetProgram(Write("killed.sh", "#!/bin/sh\ncat '" + prefix.toUtf8() + "'\nkill -9 $$\n", true));
    EXPECT_EQ(ReadThroughReader(Write("killed.pst", "!BDN")), "killed.pst has a bad format.");

    // A reader that never ends is stopped.
    CPstContactReader::SetProgram(Write("hang.sh", "#!/bin/sh\nprintf CNP1\nexec sleep 60\n", true));
    // The script sends the magic and would then sleep for 60 seconds; the limit of 300 ms ends the
    // wait. Its exec replaces the shell with sleep, so stopping the process stops the sleep too
    // and leaves no child behind.
    CPstContactReader::SetTimeoutMs(300);
    EXPECT_EQ(ReadThroughReader(Write("hang.pst", "!BDN")), "hang.pst has a bad format.");

    // A reader that is not there.
    CPstContactReader::SetProgram(m_dir.filePath(QStringLiteral("no-such-reader")));
    // A program that cannot be started gives a different message from one that ran and failed, and
    // it does not contain the file name.
    EXPECT_EQ(ReadThroughReader(Write("any.pst", "!BDN")), "The file could not be opened!");
}
