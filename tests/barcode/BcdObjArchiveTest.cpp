// The barcode object's record of the older layouts, byte for byte after the base record, and
// what reading it makes of the object.
#include "BcdTestSupport.h"

#include "barcode/BcdObj.h"
#include "common/PrinterModels.h"
#include "text/AnsiCodePageScope.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "platform/LxFormatVersion.h"
#include "printer/LXPrinter.h"
#include "printer/LxPrinterDescription.h"
#include "printer/ModelInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds barcode objects on a real document, serializes them at formats 66, 80 and 81, and checks
// both the bytes and the object read back from them. Make produces the object, Store and Load run
// the same Serialize in either direction with the fixture's document attached to the archive, and
// BarcodePart cuts off the base record so that the barcode bytes can be compared alone. The
// printer on the document's current page is shared state that reading depends on, so a test that
// swaps it has to put it back. PrinterModelsFirst is a base class and therefore constructed before
// the document and printer members.
class BcdObjArchiveTest : public testing::Test, public PrinterModelsFirst {
protected:
    // The panel list is a singleton that outlives the fixture objects, so it is emptied once after
    // the last test and not between tests.
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an
        // open printer.
        ASSERT_TRUE(printer.Open(kLabelPrinter));
        original = doc.GetCurrentPage()->sheet.printer;
        doc.GetCurrentPage()->sheet.printer = &printer;
    }
    // The page holds a plain pointer to the fixture's printer, and printer is declared after doc
    // and so destroyed before it. Restoring the pointer here keeps the document from being left
    // with a dangling one.
    void TearDown() override { doc.GetCurrentPage()->sheet.printer = original; }

    // Sets the document and protocol before the text, so that SetText works with both in place.
    // The other style fields keep the object's defaults, which the expected bytes below depend on.
    std::unique_ptr<CBcdObj> Make(int protocol, const QString& text)
    {
        auto obj = std::make_unique<CBcdObj>(RECT(0, 0, 2000, 400));
        obj->SetDocument(&doc);
        obj->m_style.Protocol = protocol;
        obj->SetText(text, 0);
        return obj;
    }
    QByteArray Store(CBcdObj& obj, int format)
    {
        return StoreBytes(format, [&](CArchive& ar) {
            ar.m_pDocument = &doc;
            obj.Serialize(ar);
        });
    }
    // The cause of the archive exception the read raised, 0 for none.
    int Load(CBcdObj& obj, const QByteArray& bytes, int format)
    {
        // The document has to be attached before Serialize runs, because its page's printer
        // decides whether the protocol read is shown or hidden.
        return LoadBytes(bytes, format, [&](CArchive& ar) {
            ar.m_pDocument = &doc;
            obj.Serialize(ar);
        });
    }
    // The bytes after the base record.
    QByteArray BarcodePart(CBcdObj& obj, int format)
    {
        // The qualified call bypasses the barcode override and writes the base record alone, which
        // gives the length to cut from the full record.
        const QByteArray base = StoreBytes(format, [&](CArchive& ar) { obj.CLxObj::Serialize(ar); });
        const QByteArray all = Store(obj, format);
        // If the full record did not begin with these bytes, the cut below would fall in the wrong
        // place. An ASSERT cannot be used in a function that returns a value, so the test goes on
        // after a failure here.
        EXPECT_TRUE(all.startsWith(base));
        return all.mid(base.size());
    }

    CLxDoc doc;
    CLXPrinter printer;
    CLXPrinter* original = nullptr;
};

// Lower-case pairs separated by blanks, the same form as the expected literals, so a mismatch
// prints readably.
std::string ArchiveHex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// Copies just the first m_nRangeCount entries; what lies behind the count is not part of the
// object's ranges.
std::vector<std::array<int32_t, 2>> Ranges(const CBcdObj& obj)
{
    return {obj.m_ranges.begin(), obj.m_ranges.begin() + obj.m_nRangeCount};
}

}  // namespace

TEST_F(BcdObjArchiveTest, RecordsOfALinearAQrAndAnAztecBarcodeAtEachFormat)
{
    struct Case {
        int protocol;
        const char* text;
        int format;
        // Formats 80 and 81 are expected to give identical bytes for the three symbols; the
        // differences lie between 66 and 80.
        const char* hex;  // after the base record; empty: nothing written
    } cases[] = {
        // Version 2; the style (protocol, length, width 1.2 pt, ratio, alignment, text, check
        // digit, automatic length, start/stop code, from 80 the same-length and bearer bars,
        // margin, parentheses); the settings of the protocol; one range; the data.
        {7, "AB12", 66,
         "02 00 07 00 00 00 30 00 00 00 0c 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 01 00 00 00 01 00 00 00 "
         "01 00 00 00 01 00 00 00 02 00 00 00 04 41 42 31 32"},
        {7, "AB12", 80,
         "02 00 07 00 00 00 30 00 00 00 0c 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 "
         "01 00 00 00 01 00 00 00 02 00 00 00 04 41 42 31 32"},
        {7, "AB12", 81,
         "02 00 07 00 00 00 30 00 00 00 0c 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 "
         "01 00 00 00 01 00 00 00 02 00 00 00 04 41 42 31 32"},
        {783, "QR1", 66,
         "02 00 0f 03 00 00 30 00 00 00 0c 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 01 00 00 00 01 00 00 00 "
         "01 00 00 00 01 00 00 00 04 00 00 00 ff ff ff ff 04 00 00 00 00 00 00 00 11 00 00 00 00 00 00 00 00 10 00 "
         "00 00 00 00 00 00 08 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 "
         "01 00 00 00 01 00 00 00 02 00 00 00 03 51 52 31"},
        {783, "QR1", 80,
         "02 00 0f 03 00 00 30 00 00 00 0c 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 "
         "01 00 00 00 01 00 00 00 04 00 00 00 ff ff ff ff 04 00 00 00 00 00 00 00 11 00 00 00 00 00 00 00 00 10 00 "
         "00 00 00 00 00 00 08 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "01 00 00 00 01 00 00 00 02 00 00 00 03 51 52 31"},
        {783, "QR1", 81,
         "02 00 0f 03 00 00 30 00 00 00 0c 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 "
         "01 00 00 00 01 00 00 00 04 00 00 00 ff ff ff ff 04 00 00 00 00 00 00 00 11 00 00 00 00 00 00 00 00 10 00 "
         "00 00 00 00 00 00 08 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "01 00 00 00 01 00 00 00 02 00 00 00 03 51 52 31"},
        {789, "AZ", 66, ""},
        {789, "AZ", 80,
         "02 00 15 03 00 00 30 00 00 00 0c 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 "
         "00 00 00 00 04 00 00 00 00 00 00 00 04 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 11 00 00 00 00 00 00 "
         "00 00 08 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 00 "
         "01 00 00 00 01 00 00 00 02 00 00 00 02 41 5a"},
        {789, "AZ", 81,
         "02 00 15 03 00 00 30 00 00 00 0c 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 "
         "00 00 00 00 04 00 00 00 00 00 00 00 04 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 11 00 00 00 00 00 00 "
         "00 00 08 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 00 "
         "01 00 00 00 01 00 00 00 02 00 00 00 02 41 5a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " at " << c.format);
        auto obj = Make(c.protocol, QString::fromLatin1(c.text));
        obj->m_nRangeCount = 1;
        // Shows up at the end of the literals as count 1, begin 1 and end 2, just before the text
        // with its length byte. The texts are plain ASCII, so character and byte positions agree
        // even for the QR Code.
        obj->m_ranges[0] = {1, 2};
        // Where nothing is expected, not even the base record is written. BarcodePart would then
        // fail its prefix check, so the whole output is compared instead.
        const QByteArray part = c.hex[0] ? BarcodePart(*obj, c.format) : Store(*obj, c.format);
        EXPECT_EQ(ArchiveHex(part), c.hex);
        if (!c.hex[0])
            continue;
        // Starts with another frame and no document of its own; what it needs of the document
        // comes through the archive.
        CBcdObj back(RECT(0, 0, 10, 10));
        ASSERT_EQ(Load(back, Store(*obj, c.format), c.format), 0);
        EXPECT_EQ(back.Protocol(), c.protocol);
        QString text;
        back.GetText(text);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_EQ(Ranges(back), Ranges(*obj));
        // A state equal to the protocol means the restored text is usable for that symbol; 255
        // would mean it is not.
        EXPECT_EQ(back.DataState(), c.protocol);
    }
}

TEST_F(BcdObjArchiveTest, QrRangesAreStoredAsBytePositionsOfTheQrCodePage)
{
    struct Case {
        // An explicit code page of 932 has to win over the ANSI page 1252, and 0 has to fall back
        // to the ANSI page, here 932. Both rows therefore expect the same bytes.
        int mbcs, ansi;
    } cases[] = {{932, 1252}, {0, 932}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mbcs);
        // Covers the load as well as the store, since the row without a code page of its own needs
        // the ANSI page in both directions.
        AnsiCodePageScope ansi(c.ansi);
        auto obj = Make(783, QStringLiteral(u"\u65E5\u672C123"));
        obj->m_qrCode.Mbcs = c.mbcs;
        obj->m_nRangeCount = 1;
        // In characters this is "123". The two characters before it take two bytes each in code
        // page 932, so begin becomes 2 * 2 = 4 and end 4 + 3 = 7.
        obj->m_ranges[0] = {2, 5};
        const QByteArray part = BarcodePart(*obj, 81);
        // Count, begin 4 and end 7, then the five characters in seven bytes.
        EXPECT_TRUE(part.endsWith(Words({1, 4, 7}) + QByteArray::fromHex("07 93 fa 96 7b 31 32 33")))
            << ArchiveHex(part.right(20));
        CBcdObj back(RECT(0, 0, 10, 10));
        ASSERT_EQ(Load(back, Store(*obj, 81), 81), 0);
        EXPECT_EQ(back.m_strTextW, QStringLiteral(u"\u65E5\u672C123"));
        // Reading has to turn bytes 4 to 7 back into characters 2 to 5.
        EXPECT_EQ(Ranges(back), (std::vector<std::array<int32_t, 2>>{{2, 5}}));
    }
}

TEST_F(BcdObjArchiveTest, SymbolsOfTheNewerFormatAreNotWrittenBelowIt)
{
    // Only whether something is written counts here. The data state is not checked, so one text
    // serves all the kinds.
    for (int protocol : {18, 787, 788, 789}) {
        auto obj = Make(protocol, QStringLiteral("0101234567890128"));
        EXPECT_TRUE(Store(*obj, 66).isEmpty()) << protocol;
        EXPECT_FALSE(Store(*obj, 80).isEmpty()) << protocol;
    }
}

TEST_F(BcdObjArchiveTest, APrinterWithoutBarcodesHidesTheProtocolButTheNextSaveKeepsIt)
{
    auto obj = Make(783, QStringLiteral("KEEP"));
    // Taken while the label printer is still on the page, so it is the reference with the real
    // protocol 783 in it.
    const QByteArray stored = Store(*obj, 81);
    // The folders are static state, so the test ends with UsePrinterModels.
    LxPrinterDescription::SetFolders({PrinterModelsFolder(), QStringLiteral(CARDENO_TEST_DATA "/models")});
    CLXPrinter plain;
    ASSERT_TRUE(plain.Open(QStringLiteral("Quenral LX-610")));
    ASSERT_NE(plain.GetModelInfo(), nullptr);
    // Makes sure the model really lacks the barcode flag; otherwise the loop would prove nothing.
    EXPECT_EQ(plain.GetModelInfo()->modelFlags & LxModel::Barcode, 0u);
    doc.GetCurrentPage()->sheet.printer = &plain;
    CLxDoc other;  // a document of the archive without a printer at all
    other.GetCurrentPage()->sheet.printer = nullptr;
    for (CLxDoc* document : {&doc, &other}) {
        CBcdObj back(RECT(0, 0, 10, 10));
        // Calls LoadBytes directly because Load would attach the fixture's document instead of the
        // one under test.
        ASSERT_EQ(LoadBytes(stored, 81,
                            [&](CArchive& ar) {
                                ar.m_pDocument = document;
                                back.Serialize(ar);
                            }),
                  0);
        EXPECT_EQ(back.Protocol(), 255);
        // The save must write the remembered 783 although the object shows 255, and the whole
        // record, base included, must match the first one.
        EXPECT_EQ(Store(back, 81), stored);
        // Saving must not leave the remembered protocol behind in the style.
        EXPECT_EQ(back.Protocol(), 255);
        // Another protocol chosen is the one written.
        back.m_style.Protocol = 7;
        EXPECT_EQ(back.StoredProtocol(), 7);
    }
    // The local printer is destroyed when the test body ends, so the page has to let go of it
    // first.
    doc.GetCurrentPage()->sheet.printer = &printer;
    UsePrinterModels();
}

TEST_F(BcdObjArchiveTest, AnExtendedProtocolFailsBothWays)
{
    auto obj = Make(7, QStringLiteral("EXT"));
    obj->m_style.ExtBarcode = 3;
    // Stays 0 if nothing is thrown, which makes the comparison below fail.
    int cause = 0;
    try {
        Store(*obj, 81);
    } catch (const CArchiveException& e) {
        cause = e.m_cause;
    }
    EXPECT_EQ(cause, CArchiveException::badSchema);
    // The refused save must leave the setting as it was.
    EXPECT_EQ(obj->m_style.ExtBarcode, 3);

    // Written with the flag by a program that knows the set: refused on reading.
    obj->m_style.ExtBarcode = -1;
    QByteArray bytes = Store(*obj, 81);
    const qsizetype style = BarcodePart(*obj, 81).size();
    // The subtraction gives the offset of the two-byte version word. The protocol follows it low
    // byte first, so + 3 is its second byte, and 0x10 there turns 7 into 0x1007.
    bytes[bytes.size() - style + 3] = char(0x10);
    CBcdObj back(RECT(0, 0, 10, 10));
    EXPECT_EQ(Load(back, bytes, 81), CArchiveException::badSchema);
    EXPECT_EQ(back.m_style.ExtBarcode, -1);
}

TEST_F(BcdObjArchiveTest, DamagedRecordsAreRefusedAndStrayRangesDropped)
{
    auto obj = Make(7, QStringLiteral("ABCDEF"));
    const QByteArray full = Store(*obj, 81);
    const qsizetype at = full.size() - BarcodePart(*obj, 81).size();  // the version word
    // The record ends with the range count (4 bytes, as the object has no ranges), one length byte
    // and the six characters, hence 7 and 4.
    const qsizetype count = full.size() - 7 - 4;                      // the range count
    const QByteArray head = full.left(count);
    const QByteArray text = full.right(7);
    struct Case {
        const char* what;
        QByteArray bytes;
        int cause;
        // Up to 250 ranges are accepted, and 250 zero pairs read as none because they are empty.
        // In the last row (0,7) passes the six characters, (-1,2) is negative, (3,3) is empty and
        // (2,1) is reversed; (1,6) stays, as an end equal to the text length is allowed.
        std::vector<std::array<int32_t, 2>> ranges;
    } cases[] = {
        {"version 3", QByteArray(full).replace(at, 2, QByteArray::fromHex("0300")), CArchiveException::badSchema, {}},
        {"251 ranges", head + Words({251}) + QByteArray(251 * 8, '\0') + text, CArchiveException::badSchema, {}},
        {"a negative count", head + Words({-1}) + text, CArchiveException::badSchema, {}},
        {"250 ranges", head + Words({250}) + QByteArray(250 * 8, '\0') + text, 0, {}},
        {"truncated ranges", head + Words({2, 0, 1, 2}), CArchiveException::endOfFile, {}},
        {"ranges past the text, negative and empty",
         head + Words({5, 0, 7, -1, 2, 3, 3, 2, 1, 1, 6}) + text,
         0,
         {{1, 6}}},
    };
    for (const Case& c : cases) {
        CBcdObj back(RECT(0, 0, 10, 10));
        EXPECT_EQ(Load(back, c.bytes, 81), c.cause) << c.what;
        // After a refused read the ranges are left unchecked; only the cause matters.
        if (c.cause == 0) {
            EXPECT_EQ(Ranges(back), c.ranges) << c.what;
        }
    }
}
