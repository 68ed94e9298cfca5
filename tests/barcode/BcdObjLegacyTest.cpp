// Barcode records of the oldest binary layouts: the QR Code block, the short linear block of
// version 1 and the long one of later versions, with their numbering marks.
#include "barcode/BcdObj.h"

#include "barcode/BcdPanel.h"
#include "barcode/LxBarcodeEngine.h"
#include "layout/LxPanelList.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Imports hand-built byte records of the old layouts and checks the resulting barcode settings,
// text, numbering ranges and the number of bytes consumed. LinearRecord and QrRecord put a block
// behind the common head, and Import feeds the result to ImportLegacy through a memory buffer,
// where version 1 goes with the short linear block and 49 with the long one. The fixture itself
// holds no data. The panel's Japanese flag is shared by the tests and affects the numbering of
// linear types, so it is changed only through JapaneseFlagScope.
class BcdObjLegacyTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
};

// The import context: background colour at 78, five colours at 82, the resolution at 106.
QByteArray BcdLegacyContext()
{
    QByteArray header(110, '\0');
    header[78] = header[79] = header[80] = char(0xFF);
    // Low byte first: 0x02D0 is 2 * 256 + 208 = 720.
    header[106] = char(0xD0);
    header[107] = char(0x02);  // 720
    return header;
}

// Stores the low 16 bits, low byte first, so 1440 (0x05A0) becomes A0 05. Both bytes must already
// exist, so callers size the array beforehand.
void PutWord(QByteArray& bytes, int at, int value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

// The object record (type 2, frame 0,0 - 1440,360) and the barcode's record type.
QByteArray BcdLegacyHead(int type)
{
    // 24 bytes of object record plus the two-byte type; the left and top of the frame stay zero.
    QByteArray head(26, '\0');
    PutWord(head, 0, 2);
    PutWord(head, 12, 1440);
    PutWord(head, 14, 360);
    PutWord(head, 24, type);
    return head;
}

// The defaults describe a valid record with automatic length and visible text; a test sets just
// the fields it is about. The field plain exists in the long block only.
struct LinearFields {
    int width = 1, length = 0, noText = 0, align = 0, checkDigit = 0, ratio = 0, numbering = 0;
    QByteArray data;
    int plain = 1;
};

QByteArray LinearRecord(int type, bool shortForm, const LinearFields& f)
{
    // Text starts at 18, which leaves 54 - 18 = 36 bytes in the short block and 109 - 18 = 91 in
    // the long one, where the plain word follows at 109.
    QByteArray block(shortForm ? 54 : 113, '\0');
    PutWord(block, 0, f.width);
    PutWord(block, 4, f.length);
    PutWord(block, 8, f.noText);
    PutWord(block, 10, f.align);
    PutWord(block, 12, f.checkDigit);
    PutWord(block, 14, f.ratio);
    PutWord(block, 16, f.numbering);
    // Replaces as many bytes as it inserts, so the block keeps its size as long as the data fits
    // its field. The zeros behind shorter data end the text.
    block.replace(18, f.data.size(), f.data);
    if (!shortForm)
        PutWord(block, 109, f.plain);
    return BcdLegacyHead(type) + block;
}

QByteArray QrRecord(int cell, int level, int separator, const QByteArray& data)
{
    QByteArray block(20, '\0');
    PutWord(block, 0, cell);
    PutWord(block, 2, level);
    // The shift puts the separator into the high byte of the word, that is at offset 7, and leaves
    // offset 6 zero.
    PutWord(block, 6, separator << 8);
    PutWord(block, 10, int(data.size()));
    return BcdLegacyHead(64) + block + data;
}

// The object read from the bytes, and what it consumed.
std::unique_ptr<CBcdObj> Import(const QByteArray& bytes, int version, int* consumed)
{
    // The buffer is gone when the function returns, so the tests see only what the object has
    // taken over.
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    auto obj = std::make_unique<CBcdObj>(RECT(0, 0, 10, 10));
    *consumed = obj->ImportLegacy(file, version, BcdLegacyContext());
    return obj;
}

// Data with its numbering marks: "[" stands for 0xD5, "]" for 0xD6.
QByteArray Marked(QByteArray data)
{
    // Replaces every bracket, so test data cannot contain a literal one.
    return data.replace('[', '\xD5').replace(']', '\xD6');
}

std::vector<std::array<int32_t, 2>> LegacyRanges(const CBcdObj& obj)
{
    return {obj.m_ranges.begin(), obj.m_ranges.begin() + obj.m_nRangeCount};
}

// Keeps the panel's Japanese flag for one test.
class JapaneseFlagScope {
public:
    // The old value is saved before the body overwrites it.
    explicit JapaneseFlagScope(bool on) : m_saved(CBcdObj::DefaultsPanel()->m_bJapanese)
    {
        CBcdObj::DefaultsPanel()->m_bJapanese = on ? 1 : 0;
    }
    // Runs even when a failed ASSERT leaves the test early, so the next test finds the flag as it
    // was.
    ~JapaneseFlagScope() { CBcdObj::DefaultsPanel()->m_bJapanese = m_saved; }
    // A copy would restore the flag a second time, possibly while the original scope is still in
    // use.
    JapaneseFlagScope(const JapaneseFlagScope&) = delete;
    JapaneseFlagScope& operator=(const JapaneseFlagScope&) = delete;

private:
    int32_t m_saved;
};

}  // namespace

TEST_F(BcdObjLegacyTest, AShortLinearRecordMapsOntoTheStyle)
{
    const LxBarcodeEngine* engine = CBcdObj::Engine();
    ASSERT_NE(engine, nullptr);
    int minimum = 0, maximum = 0;
    // A length of 0 in the record means automatic and takes the protocol's maximum, so the
    // expected value is asked of the engine.
    ASSERT_TRUE(engine->GetProtocolLimit(4, &minimum, &maximum));
    LinearFields f;
    f.data = "490123456789";
    // In a short record numbering covers the whole text, here characters 0 to 12.
    f.numbering = 1;
    int consumed = 0;
    const auto ean = Import(LinearRecord(4, true, f), 1, &consumed);
    // The object record, then the type word and the 54-byte block.
    EXPECT_EQ(consumed, 24 + 56);
    EXPECT_EQ(ean->Protocol(), 4);
    EXPECT_EQ(ean->m_style.Width, 2);
    EXPECT_EQ(ean->m_style.LengthAuto, 1);
    EXPECT_EQ(ean->m_style.Length, maximum);
    EXPECT_EQ(ean->m_style.Char, 1);
    EXPECT_EQ(ean->m_strText, "490123456789");
    EXPECT_EQ(ean->m_strTextW, QStringLiteral("490123456789"));
    EXPECT_EQ(LegacyRanges(*ean), (std::vector<std::array<int32_t, 2>>{{0, 12}}));
    EXPECT_EQ(ean->DataState(), 4);

    // Values outside the style's ranges take its defaults; the customer barcode's automatic
    // length is 99; a field without its terminator ends with the field.
    f = LinearFields();
    // Width 7, alignment 9, check digit 3 and ratio 5 are out of range and become 2, 1, 0 and 0.
    // The length of 20 is valid, so it is kept and the automatic length goes off.
    f.width = 7;
    f.length = 20;
    f.noText = 1;
    f.align = 9;
    f.checkDigit = 3;
    f.ratio = 5;
    // Fills the field completely, leaving no room for a terminating zero.
    f.data = QByteArray(36, '1');
    const auto clamped = Import(LinearRecord(0, true, f), 1, &consumed);
    EXPECT_EQ(consumed, 80);
    const CBcdStyleData& s = clamped->m_style;
    EXPECT_EQ((std::vector<int>{s.Width, s.LengthAuto, s.Length, s.Char, s.Align, s.CheckDigit, s.Ratio}),
              (std::vector<int>{2, 0, 20, 0, 1, 0, 0}));
    EXPECT_EQ(clamped->m_strText, QByteArray(36, '1'));
    EXPECT_EQ(Import(LinearRecord(269, true, LinearFields()), 1, &consumed)->m_style.Length, 99);
}

TEST_F(BcdObjLegacyTest, LongLinearRecordsRenumberOutsideTheJapaneseCodePage)
{
    // With the flag off type 9 becomes protocol 7, with it on it stays 9; type 7 likewise becomes
    // 12 or stays 7.
    struct Case {
        bool japanese;
        int type, protocol;
    } cases[] = {
        {false, 9, 7}, {true, 9, 9}, {false, 5, 5}, {false, 6, 11}, {false, 7, 12}, {false, 8, 6}, {true, 7, 7},
    };
    for (const Case& c : cases) {
        JapaneseFlagScope japanese(c.japanese);
        LinearFields f;
        f.data = "123";
        int consumed = 0;
        EXPECT_EQ(Import(LinearRecord(c.type, false, f), 49, &consumed)->Protocol(), c.protocol) << c.type;
        EXPECT_EQ(consumed, 24 + 115);
    }
}

TEST_F(BcdObjLegacyTest, NumberingMarksOfALongRecordMakeRanges)
{
    // Positions count the text without its marks: in "12[34]5" the mark opens after two characters
    // and closes after four, giving {2, 4}. In "[1]]2[]3" the second close has no open and the
    // last pair is empty, so only {0, 1} remains. The 91 sevens fill the field without a
    // terminator.
    struct Case {
        QByteArray data;
        int plain;
        QByteArray text;
        std::vector<std::array<int32_t, 2>> ranges;
    } cases[] = {
        {Marked("12[34]5"), 0, "12345", {{2, 4}}},
        {Marked("1]23[4"), 0, "1234", {}},  // a close before any open, an open never closed
        {Marked("[1]]2[]3"), 0, "123", {{0, 1}}},
        {Marked("12[3]"), 1, Marked("12[3]"), {}},  // plain data keeps its bytes
        {QByteArray(91, '7'), 1, QByteArray(91, '7'), {}},
    };
    for (const Case& c : cases) {
        LinearFields f;
        f.data = c.data;
        f.plain = c.plain;
        int consumed = 0;
        const auto obj = Import(LinearRecord(7, false, f), 49, &consumed);
        // 24 + 2 + 113, whatever the length of the text, because the block has a fixed size.
        EXPECT_EQ(consumed, 139) << c.data.toHex().toStdString();
        EXPECT_EQ(obj->m_strText, c.text) << c.data.toHex().toStdString();
        EXPECT_EQ(LegacyRanges(*obj), c.ranges) << c.data.toHex().toStdString();
        // Marked data leaves the wide text alone.
        EXPECT_EQ(obj->m_strTextW.isEmpty(), c.plain == 0);
    }
}

TEST_F(BcdObjLegacyTest, AQrRecordSetsTheQrSettings)
{
    // The high bit of the separator byte switches the flag off and the rest is the character: 0xAC
    // is 0x80 + 0x2C, a comma. The semicolon goes into SeparateChar under kind 48. Levels 0, 4 and
    // 9 all end as 1.
    struct Case {
        int cell, level, separator;
        int cellSize, eccLevel, flag, kind;
        const char* separatorChar;
    } cases[] = {
        {1, 1, 0xAC, 2, 0, 0, 17, nullptr},                                      // "," with the no-separator bit
        {3, 2, '.', 4, 2, 1, 18, nullptr},  {4, 3, 0xA0, 6, 3, 0, 20, nullptr},  // a blank
        {0, 9, '-', 2, 1, 1, 24, nullptr},  {2, 0, ';', 4, 1, 1, 48, ";"},      {5, 4, 0, 6, 1, 1, 17, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separator);
        int consumed = 0;
        const auto qr = Import(QrRecord(c.cell, c.level, c.separator, "QR DATA"), 49, &consumed);
        EXPECT_EQ(consumed, 24 + 22 + 7);
        const CBcdQrCodeData& r = qr->m_qrCode;
        // The last seven values, from Model on, do not come from the record and are the same for
        // all rows.
        EXPECT_EQ((std::vector<int>{qr->Protocol(), r.CellSize, r.Level, r.SeparateFlag, r.SeparateKind, r.Model,
                                    r.further[0], r.further[1], r.JointFlag, r.JointData, r.JointAuto, r.JointSpace}),
                  (std::vector<int>{783, c.cellSize, c.eccLevel, c.flag, c.kind, 0, 4, -1, 0, 16, 0, 2}));
        // Only the semicolon row names a character; the others leave the field unchecked.
        if (c.separatorChar) {
            EXPECT_EQ(r.SeparateChar, QString::fromLatin1(c.separatorChar));
        }
        EXPECT_EQ(qr->m_strTextW, QStringLiteral("QR DATA"));
        // Model 1 symbols are not made here: the data shows as unusable.
        EXPECT_EQ(qr->DataState(), 255);
    }
}

TEST_F(BcdObjLegacyTest, TruncatedRecordsAnswerZero)
{
    LinearFields f;
    f.data = "1";
    const QByteArray qr = QrRecord(1, 1, 0, "QR DATA");
    // One byte is missing from the type word, the short block, the long block, the 20-byte QR
    // block and the QR data in turn.
    const QByteArray records[] = {
        BcdLegacyHead(0).left(25),             // no record type
        LinearRecord(0, true, f).chopped(1),   // a short block
        LinearRecord(0, false, f).chopped(1),  // a long block
        qr.left(24 + 2 + 19),                  // a QR block
        qr.chopped(1),                         // its data
    };
    for (const QByteArray& bytes : records) {
        // Starts at -1 so that a 0 can only come from the import.
        int consumed = -1;
        // Only the long linear record exceeds 100 bytes (26 + 113 - 1 = 138), so it alone is read
        // as version 49.
        Import(bytes, bytes.size() > 100 ? 49 : 1, &consumed);
        EXPECT_EQ(consumed, 0) << bytes.size();
    }
}
