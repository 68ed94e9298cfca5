// The contact reader's contract: the mask, ReadContacts, and FetchRow with rewind, over the
// file the user picked.
#include "addressbook/DBOutlookReader.h"
#include "common/LocaleScope.h"
#include "common/MessageRecorder.h"
#include "platform/db/LxVariant.h"
#include "resources/CnStringIds.h"

#include "common/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class DBOutlookReaderTest : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("contacts.vcf"))
    {
        QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // Every row as its values' texts ("<empty>" for an empty variant), joined by "|".
    static QStringList Rows(CDBOutlookReader& reader, const std::vector<int32_t>& indices)
    {
        QStringList rows;
        std::vector<LxVariant> none;
        if (!reader.FetchRow(indices, none, TRUE))
            return rows;
        BOOL more = TRUE;
        while (more) {
            std::vector<LxVariant> values;
            more = reader.FetchRow(indices, values, FALSE);
            QStringList row;
            for (const LxVariant& v : values)
                row << (v.IsEmpty() ? QStringLiteral("<empty>") : v.StringValue());
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    }

    QTemporaryDir m_dir;
    MessageRecorder m_messages;
};

const QByteArray kThree =
    "BEGIN:VCARD\nN:Lee;Ann;;Ms;\nEMAIL:ann@example.org\nNOTE:x\nEND:VCARD\n"
    "BEGIN:VCARD\nN:Roe;Bob;;;\nEND:VCARD\n"
    "BEGIN:VCARD\nFN:Cy\nTEL;TYPE=CELL:777\nEND:VCARD\n";

}  // namespace

TEST_F(DBOutlookReaderTest, FetchRowFollowsTheIndicesAndTheMask)
{
    CDBOutlookReader reader(Write(kThree));
    // Title, First Name, Last Name, Mobile Phone (bit 47 in the high word) and E-mail
    // (bit 43) selected; Full Name not.
    ASSERT_TRUE(reader.ReadContacts(0x1 | 0x4 | 0x20, 0x8000 | 0x800));
    EXPECT_EQ(reader.ContactCount(), 3u);
    // Two columns may name one property; -1 and 52 give an empty variant; Full Name (1) is
    // not selected and reads as an empty string. A card named only by FN has it as its last
    // name.
    EXPECT_EQ(Rows(reader, {5, 2, 5, -1, 1, 47, 43, 52, 0}),
              QStringList({"Lee|Ann|Lee|<empty>|||ann@example.org|<empty>|Ms", "Roe|Bob|Roe|<empty>||||<empty>|",
                           "Cy||Cy|<empty>||777||<empty>|"}));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBOutlookReaderTest, RewindStartsAgainAndAValueArrayGrows)
{
    CDBOutlookReader reader(Write(kThree));
    ASSERT_TRUE(reader.ReadContacts(0xFFFFFFFF, 0xFFFFF));
    std::vector<LxVariant> values;
    EXPECT_TRUE(reader.FetchRow({5}, values, TRUE));
    EXPECT_TRUE(reader.FetchRow({5}, values, FALSE));
    EXPECT_TRUE(reader.FetchRow({5}, values, FALSE));
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].StringValue(), "Roe");
    EXPECT_TRUE(reader.FetchRow({5}, values, TRUE));
    values.assign(3, LxVariant::I4(9));
    EXPECT_TRUE(reader.FetchRow({5}, values, FALSE));
    EXPECT_EQ(values[0].StringValue(), "Lee");
    EXPECT_EQ(values[1], LxVariant::I4(9));  // elements past the indices stay as they were
}

TEST_F(DBOutlookReaderTest, EmptyFilesAndMasks)
{
    // No contacts: the read succeeds and the rewind reports no row.
    CDBOutlookReader empty(Write("", QStringLiteral("empty.vcf")));
    EXPECT_TRUE(empty.ReadContacts(0xFFFFFFFF, 0xFFFFF));
    std::vector<LxVariant> values;
    EXPECT_FALSE(empty.FetchRow({0}, values, TRUE));

    // No bit set: one row of empty strings per contact.
    CDBOutlookReader reader(Write(kThree));
    ASSERT_TRUE(reader.ReadContacts(0, 0));
    EXPECT_EQ(Rows(reader, {1, 2, 5}), QStringList({"||", "||", "||"}));

    // A group card of a vCard file is passed over, and the cards after it are read.
    CDBOutlookReader group(
        Write("BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nKIND:group\nEND:VCARD\n"
              "BEGIN:VCARD\nFN:B\nEND:VCARD\n"));
    ASSERT_TRUE(group.ReadContacts(0x2, 0));
    EXPECT_EQ(Rows(group, {1}), QStringList({"A", "B"}));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(DBOutlookReaderTest, ReadFailuresAreToldAndLeaveNoRows)
{
    struct Case {
        const char* name;
        QString path;
        UINT id;
        QString text;
    };
    QByteArray huge(64 << 20, '\n');
    huge += '\n';
    const QByteArray longStreet =
        kThree + "BEGIN:VCARD\nFN:Ann Lee\nADR;TYPE=work:;;" + QByteArray(65537, 's') + ";Leeds;;;\nEND:VCARD\n";
    // A photo folded over 8 MiB of lines, after a card.
    QByteArray longPhoto = kThree + "BEGIN:VCARD\nFN:Bo\nPHOTO;ENCODING=b:x";
    while (longPhoto.size() < (9 << 20))
        longPhoto += "\n " + QByteArray(1000, 'y');
    longPhoto += "\nEND:VCARD\n";
    const LocaleScope english("en_US");
    const Case cases[] = {
        {"missing", m_dir.filePath(QStringLiteral("missing.vcf")), CnStr::FileNotOpened,
         "The file could not be opened!"},
        {"bad", Write(kThree + "BEGIN:VCARD\nFN\n", QStringLiteral("bad.vcf")), 20301,
         "bad.vcf has a bad format.\nThe error is in line 14."},
        {"too large", Write(huge, QStringLiteral("huge.vcf")), 20302,
         "huge.vcf is too large to import.\nA file to import can have at most 64 MB."},
        {"value too large", Write(longStreet, QStringLiteral("street.vcf")), 20302,
         "street.vcf is too large to import.\nThe ADR of contact 4 (Ann Lee) has more than 65,536 characters."},
        {"value of a card without a name", Write("BEGIN:VCARD\nTITLE:" + QByteArray(65537, 't') + "\nEND:VCARD\n"),
         20302, "contacts.vcf is too large to import.\nThe TITLE of contact 1 has more than 65,536 characters."},
        {"line too long", Write(longPhoto, QStringLiteral("photo.vcf")), 20302,
         "photo.vcf is too large to import.\nThe value that begins in line 15 is longer than 8,388,608 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.messages.clear();
        CDBOutlookReader reader(c.path);
        EXPECT_FALSE(reader.ReadContacts(0xFFFFFFFF, 0xFFFFF));
        ASSERT_EQ(m_messages.messages.size(), 1u);
        EXPECT_EQ(m_messages.messages[0].id, c.id);
        EXPECT_EQ(m_messages.messages[0].text, c.text);
        std::vector<LxVariant> values;
        EXPECT_FALSE(reader.FetchRow({0}, values, TRUE));
    }
}
