// The linear engine's final pass, drawn with quiet zones, read back by an independent reader
// at every variant and ratio; POSTNET, which the reader does not know, against zint's rows.
#include "LinearEngineSupport.h"
#include "common/ZbarRead.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <memory>

namespace {

using ZXing::BarcodeFormat;

// data holds the raw bytes given to the engine, one per character, while expected and zbar hold
// UTF-8. Beyond ASCII the two differ, so such a case builds its expected text with Latin1ToUtf8.
struct DecodeCase {
    int protocol;
    std::string data;
    // Asks the engine to add a check character, which the readers then return as part of the text:
    // expected must contain it.
    bool check;
    BarcodeFormat format;
    std::string expected;  // the reader's text, UTF-8
    std::string zbar;      // zbar's type and text, UTF-8; empty where zbar reads it wrong (FNC4)
};

std::string ZbarLine(const QImage& image)
{
    // Every symbol found is joined, so a symbol that is missed or read twice changes the line and
    // fails the comparison.
    std::string out;
    for (const ZbarSymbol& symbol : ZbarRead(image))
        out += symbol.type + " " + symbol.data + ";";
    return out;
}

std::string Latin1ToUtf8(const std::string& bytes)
{
    // Each byte is taken as one code point and written as UTF-8: 0xE9 becomes the two bytes 0xC3
    // 0xA9.
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).toStdString();
}

}  // namespace

TEST(LinearEngineDecode, FinalPassReadsBackAtEveryVariantAndRatio)
{
    // Two check characters worked out: in Code 39, AB1 sums to 10 + 11 + 1 = 22, the value of M.
    // In Codabar, A123B sums to 16 + 1 + 2 + 3 + 17 = 39, and 9 more reach 48, a multiple of 16.
    // UPC and EAN rows get their check digit with check left false, since it belongs to the
    // symbology.
    const std::vector<DecodeCase> cases = {
        {0, "CARDENO-39", false, BarcodeFormat::Code39, "CARDENO-39", "CODE-39 CARDENO-39;"},
        {0, "AB1", true, BarcodeFormat::Code39, "AB1M", "CODE-39 AB1M;"},  // mod 43
        {0, "$ /+%.", false, BarcodeFormat::Code39, "$ /+%.", "CODE-39 $ /+%.;"},
        {1, "1234567", false, BarcodeFormat::ITF, "01234567", "I2/5 01234567;"},  // odd: a leading 0
        {1, "1234567", true, BarcodeFormat::ITF, "12345670", "I2/5 12345670;"},   // mod 10 makes it even
        {1, "123456", true, BarcodeFormat::ITF, "01234565", "I2/5 01234565;"},
        {2, "01234567890", false, BarcodeFormat::UPCA, "012345678905", "UPC-A 012345678905;"},
        {3, "0123456", false, BarcodeFormat::UPCE, "01234565", "UPC-E 01234565;"},
        {3, "123456", false, BarcodeFormat::UPCE, "01234565", "UPC-E 01234565;"},
        {4, "123456789012", false, BarcodeFormat::EAN13, "1234567890128", "EAN-13 1234567890128;"},
        {5, "1234567", false, BarcodeFormat::EAN8, "12345670", "EAN-8 12345670;"},
        {6, "A123B", false, BarcodeFormat::Codabar, "A123B", "Codabar A123B;"},
        {6, "A123B", true, BarcodeFormat::Codabar, "A1239B", "Codabar A1239B;"},  // mod 16 before the stop letter
        {6, "D$12:34/5.6+7-8C", false, BarcodeFormat::Codabar, "D$12:34/5.6+7-8C", "Codabar D$12:34/5.6+7-8C;"},
        {7, "Cardeno 128", false, BarcodeFormat::Code128, "Cardeno 128", "CODE-128 Cardeno 128;"},
        {7, "caf\xE9 \xFF", false, BarcodeFormat::Code128, Latin1ToUtf8("caf\xE9 \xFF"), ""},  // through FNC4
        {7, "0123456789012345", false, BarcodeFormat::Code128, "0123456789012345", "CODE-128 0123456789012345;"},
    };
    // Each case runs in all nine combinations against one expected text, because variant and ratio
    // may change the bars' widths but never the content.
    for (const DecodeCase& c : cases)
        for (int variant = 0; variant <= 2; ++variant)
            for (int ratio = 0; ratio <= 2; ++ratio) {
                SCOPED_TRACE(testing::Message() << "protocol " << c.protocol << " data " << c.data << " variant "
                                                << variant << " ratio " << ratio);
                const EngineAnswer answer = AskEngine({c.protocol, c.data, variant, ratio, c.check});
                // An assertion ends the whole test, so the cases after a refused one are not run;
                // the message carries the engine's own text.
                ASSERT_TRUE(answer.ok) << answer.text;
                const ZXing::Result result = ReadLinearRow(answer.modules, c.format, false);
                ASSERT_TRUE(result.isValid());
                EXPECT_EQ(result.text(), c.expected);
                // A second reader has to agree on the type as well as the text. An empty string
                // skips it, here only for the FNC4 case.
                if (!c.zbar.empty()) {
                    EXPECT_EQ(ZbarLine(LinearRowImage(answer.modules)), c.zbar);
                }
            }
}

TEST(LinearEngineDecode, AddOnsAreReadWhenRequired)
{
    // The data runs the main digits and the add-on together without a separator: 14 characters are
    // 12 + 2, 17 are 12 + 5. The check digit 6 goes after the first twelve, not at the end, and
    // the reader sets a space before the add-on.
    const std::vector<DecodeCase> cases = {
        {11, "97801234567812", false, BarcodeFormat::EAN13, "9780123456786 12", ""},
        {12, "97801234567854321", false, BarcodeFormat::EAN13, "9780123456786 54321", ""},
    };
    for (const DecodeCase& c : cases)
        for (int variant = 0; variant <= 2; ++variant) {
            SCOPED_TRACE(testing::Message() << "protocol " << c.protocol << " variant " << variant);
            // Ratio and check keep their defaults here; only the variant changes.
            const EngineAnswer answer = AskEngine({c.protocol, c.data, variant});
            ASSERT_TRUE(answer.ok) << answer.text;
            const ZXing::Result result = ReadLinearRow(answer.modules, c.format, true);
            ASSERT_TRUE(result.isValid());
            EXPECT_EQ(result.text(), c.expected);
        }
}

TEST(LinearEngineDecode, Gs1ElementStringsReadAsGs1128)
{
    // 0xD1 (octal 321) is the FNC1 mark of raw data.
    struct Gs1Case {
        std::string data;
        std::string content;  // the reader's bytes: FNC1 between fields is the group separator (octal 35)
    };
    // Identifier 01 has a fixed length, so nothing separates it from 10. Field 10 is variable and
    // needs FNC1 before 21: raw data brings the mark itself, and for the parenthesised string the
    // engine side must supply it. An octal escape ends after three digits, so the 21 that follows
    // it is data.
    const std::vector<Gs1Case> cases = {
        {"(01)09501101530003(10)AB12", "010950110153000310AB12"},
        {"010950110153000310AB12\32121XYZ", "010950110153000310AB12\03521XYZ"},
        {"(10)AB12(21)XYZ", "10AB12\03521XYZ"},
    };
    for (const Gs1Case& c : cases)
        for (int variant = 0; variant <= 2; ++variant) {
            SCOPED_TRACE(testing::Message() << c.data << " variant " << variant);
            const EngineAnswer answer = AskEngine({8, c.data, variant});
            ASSERT_TRUE(answer.ok) << answer.text;
            const ZXing::Result result = ReadLinearRow(answer.modules, BarcodeFormat::Code128, false);
            ASSERT_TRUE(result.isValid());
            // This identifier means Code 128 with FNC1 in first position, which is what makes it
            // GS1-128; an ordinary Code 128 symbol reports ]C0.
            EXPECT_EQ(result.symbologyIdentifier(), "]C1");
            // Bytes are compared instead of text so that the group separator counts as the control
            // character it is.
            const auto& bytes = result.bytes();
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
        }
}

TEST(LinearEngineDecode, ParenthesesDelimitIdentifiersAndAreNeverEncoded)
{
    // Whether the object removed them or not, the symbol is the same.
    const EngineAnswer parenthesised = AskEngine({8, "(01)09501101530003(10)AB12(21)XYZ"});
    const EngineAnswer raw = AskEngine({8, "010950110153000310AB12\32121XYZ"});
    ASSERT_TRUE(parenthesised.ok && raw.ok);
    // Equal modules also show that the FNC1 before 21 is placed the same way whether the mark was
    // given or derived from the parentheses.
    EXPECT_EQ(ModuleString(parenthesised.modules), ModuleString(raw.modules));
    // Parentheses that delimit nothing are refused, though GS1 counts them as characters.
    for (const char* data : {"(10)AB(12", "(10)AB)12", "10AB(12)"})
        EXPECT_FALSE(AskEngine({8, data}).ok) << data;
}

TEST(LinearEngineDecode, PostnetPassesAreZintsRows)
{
    // POSTNET's three usual lengths: five, nine and eleven digits, each before the check digit.
    for (const std::string data : {"12345", "123456789", "12345678901"}) {
        const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
        symbol->symbology = BARCODE_POSTNET;
        // Zero excludes warnings too, so the reference rows come from data zint accepts without
        // reservation.
        ASSERT_EQ(ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()), int(data.size())),
                  0);
        // The loops below index two rows, so the count is settled first.
        ASSERT_EQ(symbol->rows, 2);
        std::string rows[2];
        // zint packs eight modules to a byte, least significant bit first: x = 10 is bit 2 of byte
        // 1.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < symbol->width; ++x)
                rows[y] += (symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1 ? '1' : '0';
        // The reference rows are made once, outside this loop: the modules must be identical at
        // every variant.
        for (int variant = 0; variant <= 2; ++variant) {
            SCOPED_TRACE(testing::Message() << data << " variant " << variant);
            const EngineAnswer first = AskEngine({9, data, variant});
            // The last value asks for the second pass; ratio and check are spelled out only to
            // reach it.
            const EngineAnswer second = AskEngine({9, data, variant, 0, false, true});
            ASSERT_TRUE(first.ok && second.ok);
            EXPECT_EQ(ModuleString(first.modules), rows[0]);   // the tall bars
            EXPECT_EQ(ModuleString(second.modules), rows[1]);  // every bar
        }
    }
}
