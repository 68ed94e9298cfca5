// The barcode object's element in the layout package: its children, the escaped data of each
// protocol family, the numbering areas, and what comes back from the saved text.
#include "barcode/BcdObj.h"

#include "barcode/BcdDataEscape.h"
#include "common/PrinterModels.h"
#include "layout/LxDoc.h"
#include "printer/LXPrinter.h"
#include "layout/ObjectTestSupport.h"
#include "layout/LxPanelList.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"
#include "platform/LxXmlDocument.h"
#include "text/AnsiCodePageScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The panel list is a singleton that outlives the tests, so it is emptied once after the last test
// of the suite, not between tests.
class BcdObjXmlTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
};

// The saved document text of the object's element; nothing when writing raised.
std::optional<QByteArray> WriteBarcode(CBcdObj& obj)
{
    CLayoutPackage out(nullptr);
    EXPECT_TRUE(out.CreateDomDocument(FALSE));
    out.CreateDocumentRoot(QStringLiteral("document"));
    const LxXmlElement element = out.CreateElement(QStringLiteral("barcode:barcode"), out.CreateBodyElement());
    // Only an archive exception counts as a refused write and becomes an empty result; another
    // exception escapes and fails the test that called.
    try {
        obj.XmlSerialize(&out, element, FALSE);
    } catch (const CArchiveException&) {
        return std::nullopt;
    }
    return out.xmlDocument->ToByteArray();
}

// The checks here are EXPECT because ASSERT cannot be used in a function that returns a value, so
// reading goes on after a failed one. Pass a document when the object has to find its merge field
// again.
std::unique_ptr<CBcdObj> ReadXmlBarcode(const QByteArray& xml, CLxDoc* document = nullptr)
{
    CLayoutPackage in(document);
    EXPECT_TRUE(in.CreateDomDocument(FALSE));
    EXPECT_TRUE(in.xmlDocument->LoadData(xml)) << xml.toStdString();
    auto obj = std::make_unique<CBcdObj>(RECT(0, 0, 10, 10));
    const LxXmlElement element = GetChildElement(QStringLiteral("barcode:barcode"), in.GetBodyElement(), 0);
    EXPECT_TRUE(element);
    obj->XmlSerialize(&in, element, TRUE);
    return obj;
}

// The text of the written "lx:data" element, as the file holds it.
std::string DataElement(const QByteArray& xml)
{
    // Searches the raw bytes, so escapes show as they were saved. The 9 is the length of the
    // opening tag; "(none)" keeps a missing element apart from an empty one.
    const qsizetype begin = xml.indexOf("<lx:data>");
    const qsizetype end = xml.indexOf("</lx:data>");
    if (begin < 0 || end < 0)
        return "(none)";
    return xml.mid(begin + 9, end - begin - 9).toStdString();
}

// The protocol goes in before the text because it decides the family: wide protocols hold their
// data in m_strTextW, the others in m_strText.
std::unique_ptr<CBcdObj> MakeXmlBarcode(int protocol, const QString& text)
{
    auto obj = std::make_unique<CBcdObj>(RECT(0, 0, 2000, 400));
    obj->m_style.Protocol = protocol;
    obj->SetText(text, 0);
    return obj;
}

// Only the first m_nRangeCount entries count; comparing the whole array would bring in whatever
// lies behind them.
std::vector<std::array<int32_t, 2>> XmlRanges(const CBcdObj& obj)
{
    return {obj.m_ranges.begin(), obj.m_ranges.begin() + obj.m_nRangeCount};
}

}  // namespace

TEST_F(BcdObjXmlTest, EveryProtocolComesBackWithItsSettingsDataAndRanges)
{
    struct Case {
        int protocol;
        const char* text;
    } cases[] = {
        {0, "CODE39"},
        {1, "123456"},
        {2, "01234567890"},
        {3, "0123456"},
        {4, "490123456789"},
        {5, "4901234"},
        {6, "A123A"},
        {7, "Code\\128"},
        {8, "(01)04912345123459"},
        {9, "12345"},
        {10, "1234"},
        {11, "978012345678912"},
        {12, "97801234567891234"},
        {18, "0104912345123459"},
        {269, "1050011"},
        {782, "PDF\t417"},
        {783, "QR [FNC1]"},
        {784, "DM\x01x"},
        {785, "MQR1"},
        {787, "MAXI"},
        {788, "(01)04912345123459|(10)ABC"},
        {789, "AZTEC\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        auto obj = MakeXmlBarcode(c.protocol, QString::fromLatin1(c.text));
        // Each object gets the settings of several families at once, whatever its protocol. After
        // reading, the QR, PDF417 and Aztec values are checked just for the protocol they belong
        // to.
        obj->m_style.Width = 3;
        obj->m_qrCode.CellSize = 5;
        obj->m_pdf417.ColAuto = 0;
        obj->m_pdf417.Col = 6;
        obj->m_aztec.CellSize = 5;
        // Both ranges must fit the shortest text of the table, which has four characters. An end
        // is exclusive, so {2, 4} covers the last two of "1234".
        obj->m_nRangeCount = 2;
        obj->m_ranges[0] = {0, 1};
        obj->m_ranges[1] = {2, 4};
        const auto xml = WriteBarcode(*obj);
        ASSERT_TRUE(xml);
        const auto back = ReadXmlBarcode(*xml);
        EXPECT_EQ(back->Protocol(), c.protocol) << xml->toStdString();
        EXPECT_EQ(back->m_strText, obj->m_strText);
        EXPECT_EQ(back->m_strTextW, obj->m_strTextW);
        EXPECT_EQ(XmlRanges(*back), XmlRanges(*obj));
        EXPECT_EQ(back->m_style.Width, 3);
        EXPECT_EQ(back->DataState(), obj->DataState());
        if (c.protocol == 783) {
            EXPECT_EQ(back->m_qrCode.CellSize, 5);
        }
        if (c.protocol == 782) {
            EXPECT_EQ(back->m_pdf417.Col, 6);
        }
        if (c.protocol == 789) {
            EXPECT_EQ(back->m_aztec.CellSize, 5);
        }
        // The children in their order.
        const qsizetype style = xml->indexOf("<barcode:barcodeStyle");
        const qsizetype data = xml->indexOf("<lx:data>");
        const qsizetype numbering = xml->indexOf("<lx:numbering>");
        // A search that finds nothing gives -1, so a missing style, data or numbering element
        // breaks this chain as surely as a wrong order.
        EXPECT_LT(xml->indexOf("objectStyle"), style);
        EXPECT_LT(style, data);
        EXPECT_LT(data, numbering);
    }
}

TEST_F(BcdObjXmlTest, EachFamilyEscapesItsOwnCharacters)
{
    // The same input can be saved differently by family: a tab becomes "\9" for 782 but stays a
    // tab for 0, and "[FNC1]" becomes "\a" for 783 but stays plain text for 7. Expected elements
    // are the UTF-8 bytes of the file, so the byte 208 that stays appears as C3 90.
    struct Case {
        int protocol;
        QByteArray data;
        const char* element;  // null: the write fails
    } cases[] = {
        {7, "a\\b", "a\\\\b"},
        {783, "[FNC1]01", "\\a01"},
        {783, "x[NUL]y", "x\\0y"},
        {782, "a\tb", "a\\9b"},
        {0, "a\tb", "a\tb"},
        {7, "\xB0", "\\0"},
        {7, "\xCF\xD0\xD1\xD4\xD5\x7F", "\\V\xC3\x90\\a\\d\xC3\x95\\W"},  // 208 and 213 stay
        {784, "[NUL][FNC1]\x1F\x7F", "\\0\\a\\V\\W"},
        {7, "[FNC1]", "[FNC1]"},
        // XML text cannot hold a linear 31.
        {7, "\x1F", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toHex(' ').toStdString());
        // The object starts with empty text and its member is then filled directly, so the bytes
        // reach the writer without passing through SetText.
        auto obj = MakeXmlBarcode(c.protocol, QString());
        if (LxBcd::IsWideProtocol(c.protocol))
            obj->m_strTextW = QString::fromLatin1(c.data);
        else
            obj->m_strText = c.data;
        const auto xml = WriteBarcode(*obj);
        // Whether the write succeeded must match the table before the result is used; for a null
        // element a refused write is the whole test.
        ASSERT_EQ(bool(xml), c.element != nullptr);
        if (!xml)
            continue;
        EXPECT_EQ(DataElement(*xml), c.element);
        const auto back = ReadXmlBarcode(*xml);
        // Comparing both members also catches data that came back in the wrong one.
        EXPECT_EQ(back->m_strTextW, obj->m_strTextW);
        EXPECT_EQ(back->m_strText, obj->m_strText);
    }
}

// Every byte (or character up to 255) between two letters, written and read back from the
// saved text: it comes back as it was, or the write fails. Which ones fail is listed.
TEST_F(BcdObjXmlTest, EveryByteOfEachFamilyComesBackOrFailsTheSave)
{
    struct Case {
        int ansi;
        int protocol;
        const char* failing;  // hex of the bytes whose write fails
    } cases[] = {
        // XML text holds no control codes but tab, line feed and carriage return.
        {1252, 7, "00 01 02 03 04 05 06 07 08 0b 0c 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f"},
        {1252, 782, ""},
        {1252, 783, ""},
        // Under 932 also the bytes without a character and the lead bytes whose pair with "B"
        // is none (0x1C is a character there).
        {932, 7,
         "00 01 02 03 04 05 06 07 08 0b 0c 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1d 1e 1f 80 82 85 86 88 a0 eb ec "
         "ed "
         "ee ef fd fe ff"},
        {932, 782, "80 82 85 86 88 a0 eb ec ed ee ef fd fe ff"},
        {932, 783, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " under " << c.ansi);
        // Lives until the end of this pass, so writing, reading back and the lone lead byte below
        // all run under the same code page.
        AnsiCodePageScope ansi(c.ansi);
        QByteArray failing;
        for (int b = 0; b < 256; ++b) {
            auto obj = MakeXmlBarcode(c.protocol, QString());
            // Appending a char keeps a zero byte, so the data is three bytes long for every b. The
            // "B" behind it matters under 932, where a lead byte takes it as its second half.
            const QByteArray data = QByteArray("A") + char(b) + "B";
            if (LxBcd::IsWideProtocol(c.protocol))
                obj->m_strTextW = QString::fromLatin1(data);
            else
                obj->m_strText = data;
            const auto xml = WriteBarcode(*obj);
            if (!xml) {
                failing += char(b);
                continue;
            }
            // Outside linear data a zero is the "[NUL]" token of the data.
            const QByteArray expected = c.protocol != 7 && b == 0 ? QByteArray("A[NUL]B") : data;
            const auto back = ReadXmlBarcode(*xml);
            if (LxBcd::IsWideProtocol(c.protocol)) {
                EXPECT_EQ(back->m_strTextW, QString::fromLatin1(expected)) << b;
            } else {
                EXPECT_EQ(back->m_strText.toHex().toStdString(), expected.toHex().toStdString()) << b;
            }
        }
        // Bytes were collected in rising order, so the hex text matches the list exactly; a byte
        // that newly fails or newly succeeds shows up here.
        EXPECT_EQ(failing.toHex(' ').toStdString(), c.failing);
        // A lead byte with nothing after it is no character of 932.
        if (c.ansi == 932 && !LxBcd::IsWideProtocol(c.protocol)) {
            // The loop cannot show this, since "B" follows each byte there: 0x81 with "B" is a
            // character of 932 and passes, while 0x81 at the end of the data must fail.
            auto lone = MakeXmlBarcode(c.protocol, QString());
            lone->m_strText = "A\x81";
            EXPECT_FALSE(WriteBarcode(*lone));
        }
    }
}

TEST_F(BcdObjXmlTest, AMissingDataElementReadsAsEmptyData)
{
    UsePrinterModels();
    CLXPrinter printer;
    ASSERT_TRUE(printer.Open(kLabelPrinter));
    CLxDoc doc;
    // The sheet keeps a plain pointer, so the printer is declared before the document and is
    // destroyed after it.
    doc.GetCurrentPage()->sheet.printer = &printer;
    auto link = std::make_unique<FakeMergeLink>();
    // Fetched before the link is moved into the document. Moving the unique_ptr leaves the link
    // itself in place, so the pointer still holds afterwards.
    LxMergeField* field = link->GetMergeField(0);
    doc.SetMergeLink(std::move(link));
    for (bool bound : {false, true}) {
        auto obj = MakeXmlBarcode(7, QStringLiteral("GONE"));
        obj->SetDocument(&doc);
        obj->m_pMergeField = bound ? field : nullptr;
        QByteArray xml = *WriteBarcode(*obj);
        const qsizetype begin = xml.indexOf("<lx:data>");
        // The 10 is the length of the closing tag, so the element goes with both its tags and the
        // rest of the XML stays well formed.
        const qsizetype end = xml.indexOf("</lx:data>") + 10;
        xml.remove(begin, end - begin);
        // The reader gets the same document the object was saved from, since the bound pass
        // expects the merge field to be found again without any data element.
        const auto back = ReadXmlBarcode(xml, &doc);
        EXPECT_TRUE(back->m_strText.isEmpty()) << bound;
        EXPECT_EQ(back->HasMergeField(), bound);
        EXPECT_EQ(back->DataState(), bound ? 239 : 255);
    }
}

TEST_F(BcdObjXmlTest, AreasPastTheLimitAndOutsideTheTextAreNotTaken)
{
    auto obj = MakeXmlBarcode(7, QStringLiteral("ABCDEF"));
    QByteArray xml = *WriteBarcode(*obj);
    QByteArray areas = "<lx:numbering>";
    // Ends run 2, 3, 4, 5, 6 and repeat, all within the six bytes of the text, so none is refused
    // for its position. The area at index 249 ends at 6 and the one at 250 ends at 2, so the {1,
    // 6} checked below shows that the surplus area was dropped and did not replace the last one.
    for (int i = 0; i < 251; ++i)
        areas += "<lx:numArea bgn=\"1\" end=\"" + QByteArray::number(2 + i % 5) + "\"/>";
    areas += "</lx:numbering>";
    const qsizetype at = xml.indexOf("</barcode:barcode>");
    // Inserts into a copy, so that the second half of the test starts again from XML without these
    // areas.
    const auto back = ReadXmlBarcode(QByteArray(xml).insert(at, areas));
    ASSERT_EQ(back->m_nRangeCount, 250);
    EXPECT_EQ(back->m_ranges[249], (std::array<int32_t, 2>{1, 6}));

    // Four cases against a text of six bytes: a start below zero, an end of 7 past the text, a
    // missing start that reads as 0, and an empty area from 4 to 4. Just the third is kept, as {0,
    // 3}.
    const QByteArray stray =
        "<lx:numbering><lx:numArea bgn=\"-1\" end=\"2\"/><lx:numArea bgn=\"2\" end=\"7\"/>"
        "<lx:numArea end=\"3\"/><lx:numArea bgn=\"4\" end=\"4\"/></lx:numbering>";
    EXPECT_EQ(XmlRanges(*ReadXmlBarcode(QByteArray(xml).insert(at, stray))),
              (std::vector<std::array<int32_t, 2>>{{0, 3}}));
}

TEST_F(BcdObjXmlTest, QrAreasAreBytePositionsOfTheQrCodePage)
{
    auto obj = MakeXmlBarcode(783, QStringLiteral(u"\u65E5\u672C123"));
    // Sets the code page in which positions are counted. Each of the two kanji takes two bytes in
    // 932, so the characters 2 to 5, the digits "123", are saved as bytes 4 to 7 and turned back
    // into 2 to 5 on reading.
    obj->m_qrCode.Mbcs = 932;
    obj->m_nRangeCount = 1;
    obj->m_ranges[0] = {2, 5};
    const QByteArray xml = *WriteBarcode(*obj);
    EXPECT_TRUE(xml.contains("<lx:numArea bgn=\"4\" end=\"7\"/>")) << xml.toStdString();
    EXPECT_EQ(XmlRanges(*ReadXmlBarcode(xml)), (std::vector<std::array<int32_t, 2>>{{2, 5}}));
}

TEST_F(BcdObjXmlTest, AnExtendedProtocolFailsTheWrite)
{
    auto obj = MakeXmlBarcode(7, QStringLiteral("EXT"));
    obj->m_style.ExtBarcode = 2;
    EXPECT_FALSE(WriteBarcode(*obj));
    // The refused write must leave the setting as it was, and the second write below relies on
    // that: the same extended object is accepted once it has a merge field.
    EXPECT_EQ(obj->m_style.ExtBarcode, 2);
    // Bound to a field it has none.
    FakeMergeField field(QStringLiteral("Code"));
    obj->m_pMergeField = &field;
    EXPECT_TRUE(WriteBarcode(*obj));
    // The field is declared after the object and so is destroyed first; clearing the pointer keeps
    // the object from holding a dead field while it is destroyed.
    obj->m_pMergeField = nullptr;
}
