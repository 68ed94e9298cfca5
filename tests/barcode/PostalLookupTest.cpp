// The address lookup of the customer barcode over a small list in the published layout,
// built into a dictionary by the dictionary tool's code: the levels a search reports, the
// postal code and the town part each address resolves to, and dictionaries that are missing,
// damaged or foreign.
#include "PostalListBuilder.h"
#include "barcode/PostalLookup.h"
#include "barcode/ZipDictionary.h"
#include "platform/LxCodePage.h"
#include "platform/db/LxSqliteDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPostalList = QStringLiteral(CARDENO_TEST_DATA "/postal-list.csv");

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

class PostalLookupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_dictionary = m_dir.filePath(QStringLiteral("zonvek.dic"));
        QString error;
        ASSERT_TRUE(CPostalListBuilder::Build(kPostalList, m_dictionary, error)) << qPrintable(error);
        ASSERT_TRUE(m_lookup.Open(m_dictionary));
    }

    std::vector<int> Counts() const
    {
        std::vector<int> counts;
        for (const _ZIPDBLEVEL& level : m_lookup.Block()->levels)
            counts.push_back(level.count);
        return counts;
    }

    QTemporaryDir m_dir;
    QString m_dictionary;
    CPostalLookup m_lookup;
};

struct Resolved {
    QString code;
    QString consumed;
    QString data;
};

Resolved Resolve(CPostalLookup& lookup, const QString& address)
{
    Resolved r;
    int consumed = -1;
    if (lookup.ResolveAddress(address, r.code, consumed, r.data))
        r.consumed = address.left(consumed);
    return r;
}

}  // namespace

TEST_F(PostalLookupTest, LevelsOfASearch)
{
    struct Row {
        QString key;
        bool found;
        int status;
        std::vector<int> counts;
    };
    const Row rows[] = {
        // A prefecture alone says too little.
        {QStringLiteral("東京都"), false, kZipDbTooGeneral, {1, 0, 0, 0}},
        // A municipality lists its town areas, the "not listed below" entry first.
        {QStringLiteral("東京都千代田区"), true, kZipDbFound, {1, 1, 5, 0}},
        // One town area fills the fourth level: its note and the buildings it lists apart.
        {QStringLiteral("東京都千代田区丸の内"), true, kZipDbFound, {1, 1, 1, 4}},
        {QStringLiteral("東京都千代田区外神田"), true, kZipDbFound, {1, 1, 1, 0}},
        // Without the prefecture; two municipalities of one name.
        {QStringLiteral("京都市中京区"), true, kZipDbFound, {1, 1, 4, 0}},
        {QStringLiteral("府中市"), false, kZipDbTooGeneral, {2, 2, 0, 0}},
        // Two town areas of one name: no fourth level until one is chosen.
        {QStringLiteral("北海道虻田郡倶知安町大町"), true, kZipDbFound, {1, 1, 2, 0}},
        // Text that names nothing after the town area, and text that names nothing at all:
        // the status word says so, though no failure message exists.
        {QStringLiteral("東京都千代田区丸の内１"), false, kZipDbNothingFound, {0, 0, 0, 0}},
        {QStringLiteral("東京都千代田区大手町"), false, kZipDbNothingFound, {0, 0, 0, 0}},
        {QStringLiteral("ＸＹＺ"), false, kZipDbNothingFound, {0, 0, 0, 0}},
        // Postal codes: seven digits with or without the hyphen, and an older three-digit one.
        {QStringLiteral("100-0005"), true, kZipDbFound, {1, 1, 1, 1}},
        {QStringLiteral("1020084"), true, kZipDbFound, {1, 1, 1, 0}},
        {QStringLiteral("1009999"), false, kZipDbNothingFound, {0, 0, 0, 0}},
        {QStringLiteral("044"), true, kZipDbFound, {1, 1, 11, 0}},
        {QStringLiteral("100"), false, kZipDbTooGeneral, {1, 2, 5, 0}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(m_lookup.Search(row.key, false), row.found) << qPrintable(row.key);
        EXPECT_EQ(m_lookup.Block()->status, row.status) << qPrintable(row.key);
        EXPECT_EQ(Counts(), row.counts) << qPrintable(row.key);
    }
    // Choosing the second of two town areas and searching again gives its note.
    ASSERT_TRUE(m_lookup.Search(QStringLiteral("北海道虻田郡倶知安町大町"), false));
    const_cast<_ZIPDBDATA*>(m_lookup.Block())->levels[2].selected = 1;
    ASSERT_TRUE(m_lookup.Search(QStringLiteral("北海道虻田郡倶知安町大町"), false));
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 2, 1}));
    EXPECT_EQ(m_lookup.Block()->levels[3].candidates[0].name, QStringLiteral("（大町一丁目）"));
    EXPECT_EQ(m_lookup.Block()->levels[3].candidates[0].code, QStringLiteral("0440032"));
}

TEST_F(PostalLookupTest, AddressesResolveToCodeAndNumber)
{
    struct Row {
        QString address;
        QString code;
        QString consumed;
        QString data;
    };
    const Row rows[] = {
        // The note of the town area; the municipality's own code; a code before the address.
        {QStringLiteral("東京都千代田区丸の内１－２－３"), QStringLiteral("1000005"),
         QStringLiteral("東京都千代田区丸の内"), QStringLiteral("10000051-2-3")},
        {QStringLiteral("東京都千代田区"), QStringLiteral("1000000"), QStringLiteral("東京都千代田区"),
         QStringLiteral("1000000")},
        {QStringLiteral("東京都千代田区霞が関１"), QStringLiteral("1000000"), QStringLiteral("東京都千代田区"),
         QStringLiteral("10000001")},
        {QStringLiteral("1000005東京都千代田区丸の内１－２－３"), QStringLiteral("1000005"), QStringLiteral("1000005"),
         QStringLiteral("10000051-2-3")},
        {QStringLiteral("100-0005 丸の内１"), QStringLiteral("1000005"), QStringLiteral("100-0005"),
         QStringLiteral("10000051")},
        {QStringLiteral("1006501"), QStringLiteral("1006501"), QStringLiteral("1006501"), QStringLiteral("1006501")},
        // A building the town area lists apart ("（次のビルを除く）").
        {QStringLiteral("東京都千代田区丸の内新丸の内ビルディング１２階"), QStringLiteral("1006590"),
         QStringLiteral("東京都千代田区丸の内"), QStringLiteral("100659012")},
        // 番地 and 号 ranges, and "（その他）" for the rest.
        {QStringLiteral("北海道虻田郡倶知安町旭５０番地"), QStringLiteral("0440011"),
         QStringLiteral("北海道虻田郡倶知安町旭"), QStringLiteral("044001150")},
        {QStringLiteral("北海道虻田郡倶知安町旭１５０番地"), QStringLiteral("0440012"),
         QStringLiteral("北海道虻田郡倶知安町旭"), QStringLiteral("0440012150")},
        {QStringLiteral("北海道虻田郡倶知安町旭３００番地"), QStringLiteral("0440013"),
         QStringLiteral("北海道虻田郡倶知安町旭"), QStringLiteral("0440013300")},
        {QStringLiteral("北海道虻田郡倶知安町緑町５号"), QStringLiteral("0440021"),
         QStringLiteral("北海道虻田郡倶知安町緑町"), QStringLiteral("04400215")},
        {QStringLiteral("北海道虻田郡倶知安町緑町１５号"), QStringLiteral("0440022"),
         QStringLiteral("北海道虻田郡倶知安町緑町"), QStringLiteral("044002215")},
        // Notes that only name a word of the address.
        {QStringLiteral("北海道虻田郡倶知安町北３丁目５"), QStringLiteral("0440054"),
         QStringLiteral("北海道虻田郡倶知安町北"), QStringLiteral("04400543-5")},
        {QStringLiteral("北海道虻田郡倶知安町北大字中１２"), QStringLiteral("0440055"),
         QStringLiteral("北海道虻田郡倶知安町北"), QStringLiteral("044005512")},
        {QStringLiteral("北海道虻田郡倶知安町北１２"), QStringLiteral("0440056"),
         QStringLiteral("北海道虻田郡倶知安町北"), QStringLiteral("044005612")},
        // With 地割 in the address the first note stands, "（その他）" or not.
        {QStringLiteral("岩手県岩手郡葛巻町江刈第９地割"), QStringLiteral("0284402"),
         QStringLiteral("岩手県岩手郡葛巻町江刈"), QStringLiteral("02844029")},
        {QStringLiteral("岩手県岩手郡葛巻町江刈１２"), QStringLiteral("0284403"),
         QStringLiteral("岩手県岩手郡葛巻町江刈"), QStringLiteral("028440312")},
        // Two town areas of one name: the one whose note the address names, else the first.
        {QStringLiteral("北海道虻田郡倶知安町大町一丁目５"), QStringLiteral("0440032"),
         QStringLiteral("北海道虻田郡倶知安町大町"), QStringLiteral("04400321-5")},
        {QStringLiteral("北海道虻田郡倶知安町大町５"), QStringLiteral("0440031"),
         QStringLiteral("北海道虻田郡倶知安町大町"), QStringLiteral("04400315")},
        // Two town areas without notes cannot be told apart: the municipality's code.
        {QStringLiteral("北海道虻田郡倶知安町元町３"), QStringLiteral("0440000"),
         QStringLiteral("北海道虻田郡倶知安町"), QStringLiteral("04400003")},
        // A municipality whose addresses go on with a number, and a power plant's premises.
        {QStringLiteral("東京都三宅島三宅村１２３番地"), QStringLiteral("1001101"),
         QStringLiteral("東京都三宅島三宅村"), QStringLiteral("1001101123")},
        {QStringLiteral("東京都三宅島三宅村坪田１"), QStringLiteral("1001100"), QStringLiteral("東京都三宅島三宅村"),
         QStringLiteral("10011001")},
        {QStringLiteral("福島県双葉郡楢葉町東京電力福島第二原子力発電所"), QStringLiteral("9790513"),
         QStringLiteral("福島県双葉郡楢葉町"), QStringLiteral("9790513")},
        {QStringLiteral("福島県双葉郡楢葉町波倉１"), QStringLiteral("9790604"),
         QStringLiteral("福島県双葉郡楢葉町波倉"), QStringLiteral("97906041")},
    };
    for (const Row& row : rows) {
        const Resolved r = Resolve(m_lookup, row.address);
        EXPECT_EQ(r.code, row.code) << qPrintable(row.address);
        EXPECT_EQ(r.consumed, row.consumed) << qPrintable(row.address);
        EXPECT_EQ(r.data, row.data) << qPrintable(row.address);
    }
}

TEST_F(PostalLookupTest, TownPartEndsBeforeTheNumeralsOfEachMarker)
{
    struct Row {
        QString address;
        QString consumed;
        QString data;
    };
    const Row rows[] = {
        {QStringLiteral("岩手県岩手郡葛巻町葛巻第１地割２３番地"), QStringLiteral("岩手県岩手郡葛巻町葛巻第"),
         QStringLiteral("02844011-23")},
        {QStringLiteral("愛知県名古屋市中区錦三丁目５－１"), QStringLiteral("愛知県名古屋市中区錦"),
         QStringLiteral("46000033-5-1")},
        {QStringLiteral("愛知県名古屋市中区千代田五丁２"), QStringLiteral("愛知県名古屋市中区千代田"),
         QStringLiteral("46000125-2")},
        {QStringLiteral("北海道虻田郡倶知安町八番地１２"), QStringLiteral("北海道虻田郡倶知安町"),
         QStringLiteral("04400538-12")},
        {QStringLiteral("東京都千代田区二番町５－６"), QStringLiteral("東京都千代田区"),
         QStringLiteral("10200842-5-6")},
        {QStringLiteral("北海道虻田郡倶知安町西五号３"), QStringLiteral("北海道虻田郡倶知安町西"),
         QStringLiteral("04400525-3")},
        {QStringLiteral("北海道虻田郡倶知安町東一線１２"), QStringLiteral("北海道虻田郡倶知安町東"),
         QStringLiteral("04400511-12")},
        {QStringLiteral("愛知県名古屋市中区三の丸３－１－１"), QStringLiteral("愛知県名古屋市中区"),
         QStringLiteral("46000013-3-1-1")},
        {QStringLiteral("愛知県名古屋市中区一ノ橋４"), QStringLiteral("愛知県名古屋市中区"),
         QStringLiteral("46000131-4")},
    };
    for (const Row& row : rows) {
        const Resolved r = Resolve(m_lookup, row.address);
        EXPECT_EQ(r.consumed, row.consumed) << qPrintable(row.address);
        EXPECT_EQ(r.data, row.data) << qPrintable(row.address);
    }
}

TEST_F(PostalLookupTest, KyotoStreetDirections)
{
    struct Row {
        QString address;
        QString code;
        QString data;
    };
    const Row rows[] = {
        {QStringLiteral("京都府京都市中京区柳馬場通押小路下る亀屋町１２３"), QStringLiteral("6048064"),
         QStringLiteral("6048064123")},
        // The second direction of a note that the list continues on a second row.
        {QStringLiteral("京都市中京区押小路通柳馬場東入亀屋町"), QStringLiteral("6048064"), QStringLiteral("6048064")},
        {QStringLiteral("京都市中京区烏丸通三条上る場之町５"), QStringLiteral("6048006"), QStringLiteral("60480065")},
        // The directions belong to a town area of another ward: the ward's own code.
        {QStringLiteral("京都市中京区烏丸通仏光寺下る亀屋町"), QStringLiteral("6040000"), QStringLiteral("6040000")},
    };
    for (const Row& row : rows) {
        const Resolved r = Resolve(m_lookup, row.address);
        EXPECT_EQ(r.code, row.code) << qPrintable(row.address);
        EXPECT_EQ(r.data, row.data) << qPrintable(row.address);
    }
    EXPECT_TRUE(m_lookup.MatchKyotoAddress(QStringLiteral("京都府京都市中京区柳馬場通押小路下る亀屋町")));
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(m_lookup.Block()->levels[3].candidates[0].flag, 1);
    EXPECT_FALSE(m_lookup.MatchKyotoAddress(QStringLiteral("京都府京都市中京区柳馬場通押小路亀屋町")));
    EXPECT_FALSE(m_lookup.MatchKyotoAddress(QStringLiteral("大阪府京都市中京区柳馬場通押小路下る亀屋町")));
}

TEST_F(PostalLookupTest, TownNotes)
{
    struct Row {
        QString address;
        QString note;
        bool match;
    };
    const Row rows[] = {
        {QStringLiteral("旭５０番地"), QStringLiteral("（１～１００番地）"), true},
        {QStringLiteral("旭１０１番地"), QStringLiteral("（１～１００番地）"), false},
        {QStringLiteral("旭３８－２番地"), QStringLiteral("（３８－１～４１番地）"), true},
        {QStringLiteral("旭３８番地"), QStringLiteral("（３８－１～４１番地）"), false},
        {QStringLiteral("旭１２番地"), QStringLiteral("（１２番地）"), true},
        {QStringLiteral("緑町１１号"), QStringLiteral("（１１～３０号）"), true},
        {QStringLiteral("本町７"), QStringLiteral("（５～９）"), true},
        {QStringLiteral("本町１０"), QStringLiteral("（５～９）"), false},
        {QStringLiteral("北３丁目"), QStringLiteral("（丁目）"), true},
        {QStringLiteral("北大字"), QStringLiteral("（番地）"), false},
        {QStringLiteral("波倉東区"), QStringLiteral("（東区）"), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CPostalLookup::MatchTownNote(row.address, row.note), row.match) << qPrintable(row.address);
}

TEST_F(PostalLookupTest, CachedCodeNeedsNoSearch)
{
    QString code = QStringLiteral("123-4567");
    int consumed = 3;
    QString data;
    ASSERT_TRUE(m_lookup.ResolveAddress(QStringLiteral("どこか１－２"), code, consumed, data));
    EXPECT_EQ(data, QStringLiteral("12345671-2"));
}

TEST_F(PostalLookupTest, ShiftJisListBuildsTheSameDictionary)
{
    QFile utf8(kPostalList);
    ASSERT_TRUE(utf8.open(QIODevice::ReadOnly));
    const QString list = m_dir.filePath(QStringLiteral("list-sjis.csv"));
    QFile sjis(list);
    ASSERT_TRUE(sjis.open(QIODevice::WriteOnly));
    sjis.write(LxCodePage::FromUnicode(QString::fromUtf8(utf8.readAll()), 932));
    sjis.close();
    const QString dictionary = m_dir.filePath(QStringLiteral("sjis.dic"));
    QString error;
    ASSERT_TRUE(CPostalListBuilder::Build(list, dictionary, error)) << qPrintable(error);
    CPostalLookup lookup;
    ASSERT_TRUE(lookup.Open(dictionary));
    EXPECT_EQ(Resolve(lookup, QStringLiteral("京都市中京区押小路通柳馬場東入亀屋町")).code, QStringLiteral("6048064"));
    EXPECT_EQ(Resolve(lookup, QStringLiteral("東京都千代田区丸の内１")).code, QStringLiteral("1000005"));

    // The tool never replaces a file, nor writes a dictionary of nothing.
    const QByteArray before = FileHash(m_dictionary);
    EXPECT_FALSE(CPostalListBuilder::Build(kPostalList, m_dictionary, error));
    EXPECT_EQ(FileHash(m_dictionary), before);
    const QString empty = m_dir.filePath(QStringLiteral("empty.csv"));
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_FALSE(CPostalListBuilder::Build(empty, m_dir.filePath(QStringLiteral("none.dic")), error));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("none.dic"))));
}

TEST_F(PostalLookupTest, WithoutADictionaryOnlyALeadingCodeResolves)
{
    const QByteArray before = FileHash(m_dictionary);
    m_lookup.Close();
    EXPECT_EQ(FileHash(m_dictionary), before);

    QByteArray damaged;
    {
        QFile file(m_dictionary);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        damaged = file.readAll();
    }
    ASSERT_GT(damaged.size(), 8192);
    // The second page, a b-tree page of the schema's tables, overwritten.
    for (int i = 4096; i < 4196; ++i)
        damaged[i] = char(0xA5);
    const QString damagedPath = m_dir.filePath(QStringLiteral("damaged.dic"));
    QFile damagedFile(damagedPath);
    ASSERT_TRUE(damagedFile.open(QIODevice::WriteOnly));
    damagedFile.write(damaged);
    damagedFile.close();

    const QString textPath = m_dir.filePath(QStringLiteral("text.dic"));
    QFile text(textPath);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("1000005,東京都,千代田区,丸の内\n");
    text.close();

    // A database of another program: no meta row of ours.
    const QString foreignPath = m_dir.filePath(QStringLiteral("foreign.dic"));
    {
        LxSqliteDatabase foreign(foreignPath, false, true);
        foreign.Exec(QStringLiteral("CREATE TABLE meta (format TEXT, version INTEGER)"));
        foreign.Exec(QStringLiteral("INSERT INTO meta VALUES ('another format', 1)"));
        foreign.Exec(QStringLiteral("CREATE TABLE area (id INTEGER)"));
    }
    const QByteArray foreignBefore = FileHash(foreignPath);

    for (const QString& path : {m_dir.filePath(QStringLiteral("missing.dic")), damagedPath, textPath, foreignPath}) {
        CPostalLookup lookup;
        EXPECT_FALSE(lookup.Open(path)) << qPrintable(path);
        EXPECT_FALSE(lookup.IsOpen());
        EXPECT_FALSE(lookup.Search(QStringLiteral("東京都"), false));
        const Resolved direct = Resolve(lookup, QStringLiteral("100-0005東京都千代田区丸の内１－２－３"));
        EXPECT_EQ(direct.code, QStringLiteral("1000005")) << qPrintable(path);
        EXPECT_EQ(direct.consumed, QStringLiteral("100-0005"));
        EXPECT_EQ(direct.data, QStringLiteral("10000051-2-3"));
        EXPECT_TRUE(Resolve(lookup, QStringLiteral("東京都千代田区丸の内１－２－３")).code.isEmpty());
        EXPECT_TRUE(Resolve(lookup, QStringLiteral("100000東京都")).code.isEmpty());
    }
    EXPECT_EQ(FileHash(foreignPath), foreignBefore);

    // A file of this format whose rows are out of shape: a level that does not exist and
    // parents that lead nowhere or to themselves. Nothing is found, nothing breaks.
    const QString oddPath = m_dir.filePath(QStringLiteral("odd.dic"));
    {
        LxSqliteDatabase odd(oddPath, false, true);
        for (const QString& statement : CZipDictionary::SchemaStatements())
            odd.Exec(statement);
        odd.Exec(QStringLiteral("INSERT INTO meta VALUES ('Cardeno postal dictionary', 1)"));
        odd.Exec(
            QStringLiteral("INSERT INTO area VALUES (1, 0, 9, '東京都', 2, 0, ''), (2, 1, 2, '千代田区', 2, 0, ''), "
                           "(3, 2, 3, '丸の内', 2, 0, '1000005'), (4, 4, 4, '（その他）', 2, 1, '1000005')"));
    }
    CPostalLookup odd;
    ASSERT_TRUE(odd.Open(oddPath));
    EXPECT_TRUE(Resolve(odd, QStringLiteral("東京都千代田区丸の内１")).code.isEmpty());
    EXPECT_TRUE(Resolve(odd, QStringLiteral("1000005")).code.isEmpty());
    EXPECT_TRUE(Resolve(odd, QStringLiteral("京都市中京区その他下る丸の内")).code.isEmpty());
}
