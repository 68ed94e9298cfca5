// Barcode objects built from their text, settings and merge values: the data state, the
// rectangle, the module counts and series, and the symbol read back from its image.
#include "BcdObjTestSupport.h"
#include "common/ZbarRead.h"

#include "text/AnsiCodePageScope.h"
#include "barcode/BcdDataTokens.h"
#include "barcode/BuildCompositePart.h"
#include "barcode/BcdPanel.h"
#include "barcode/LxBarcodeEngine.h"
#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeField.h"
#include "layout/LxPanelList.h"
#include "platform/LxCodePage.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "printer/LXPrinter.h"
#include "printer/ModelInfo.h"
#include "printer/PrinterList.h"
#include "layout/ProcessValues.h"
#include "resources/CnStringIds.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <zint.h>

namespace {

// The least a bound field has to answer. The tests use it to make a barcode count as merged; its
// value is put into the object separately.
class BcdTestMergeField : public LxMergeField {
public:
    QString GetSourceText() const override { return QStringLiteral("Name"); }
    QString GetDisplayText() const override { return QStringLiteral("[Name]"); }
    QString GetStyleName() const override { return {}; }
    void SetStyleName(const QString&) override {}
};

// Keeps values of the defaults panel for one test.
class PanelStyleScope {
public:
    // Takes a copy of the whole style record. The destructor puts it back even when a failed
    // assertion leaves the test early, so later tests see the panel unchanged.
    PanelStyleScope() : m_saved(CBcdObj::DefaultsPanel()->StyleData()) {}
    ~PanelStyleScope() { CBcdObj::DefaultsPanel()->StyleData() = m_saved; }
    PanelStyleScope(const PanelStyleScope&) = delete;
    PanelStyleScope& operator=(const PanelStyleScope&) = delete;
    CBcdStyleData& Style() { return CBcdObj::DefaultsPanel()->StyleData(); }

private:
    CBcdStyleData m_saved;
};

// The flag belongs to CLxDoc as a whole, not to one document. The scope restores the value it
// found rather than false, so scopes can be nested.
class BidiScope {
public:
    explicit BidiScope(bool on) : m_saved(CLxDoc::HasBidiSupport()) { CLxDoc::SetBidiSupport(on); }
    ~BidiScope() { CLxDoc::SetBidiSupport(m_saved); }
    BidiScope(const BidiScope&) = delete;
    BidiScope& operator=(const BidiScope&) = delete;

private:
    bool m_saved;
};

QByteArray EngineData(const CBcdObj& obj)
{
    // The bytes are taken by length, not up to a terminator, so a zero byte inside the data would
    // be kept. The result is a copy and outlives the object.
    const _BCDDATA& r = obj.EngineRecord();
    return QByteArray(r.data, r.dataLength);
}

// The barcodes make the defaults panel; the suite leaves none behind, for the panel's own
// tests and because the program deletes its panels before the static objects they use go.
class BcdObjTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
};

// A barcode of the protocol with its settings, given its text.
std::unique_ptr<CBcdObj> MakeBarcode(int protocol, const std::function<void(CBcdObj&)>& settings, const QString& text)
{
    // An empty rectangle lets the build decide the size; linear symbols then come out at the least
    // height, 128.
    auto obj = std::make_unique<CBcdObj>(RECT(0, 0, 0, 0));
    obj->m_style.Protocol = protocol;
    obj->m_style.LengthAuto = 1;
    obj->m_style.ZeroFill = 0;
    obj->m_style.ErrCorrect = 0;
    obj->m_style.StartStop = 0;
    obj->m_style.Width = 2;
    obj->m_style.Margin = 1;
    // Runs after the common values so that a case can override them. An empty std::function, made
    // from nullptr, tests false and is skipped.
    if (settings)
        settings(*obj);
    // Comes last because it builds the symbol: a setting changed after this call needs another
    // build to take effect.
    obj->SetText(text, 0);
    return obj;
}

}  // namespace

TEST_F(BcdObjTest, ANewBarcodeTakesAProtocolAndABarHeightWithinItsLimits)
{
    PanelStyleScope panel;
    // The height is the smaller of the panel's and the rectangle's, held between 128 and 720.
    // Panel 300 with rectangle 200 gives 200, panel 100 is raised to 128, panel 2000 with
    // rectangle 1000 is cut to 720, and an empty rectangle ends at 128.
    struct Case {
        int panelProtocol, panelHeight;
        RECT rect;
        int protocol, height;
    } cases[] = {
        {255, 720, RECT(0, 0, 900, 1000), 0, 720},  // no protocol chosen: CODE39
        {783, 300, RECT(0, 0, 900, 1000), 783, 300}, {0, 300, RECT(0, 0, 900, 200), 0, 200},
        {0, 100, RECT(0, 0, 900, 1000), 0, 128},     {0, 2000, RECT(0, 0, 900, 1000), 0, 720},
        {0, 720, RECT(0, 0, 0, 0), 0, 128},
    };
    for (const Case& c : cases) {
        panel.Style().Protocol = c.panelProtocol;
        panel.Style().Height = c.panelHeight;
        CBcdObj obj(c.rect);
        EXPECT_EQ(obj.Protocol(), c.protocol) << c.panelProtocol;
        EXPECT_EQ(obj.m_rect.Height(), c.height) << c.panelHeight << " " << c.rect.Height();
        EXPECT_EQ(obj.m_rect.Width(), c.rect.Width());
        // The constructor builds nothing, so the state is still 0 whatever the protocol.
        EXPECT_EQ(obj.DataState(), 0);
    }
}

TEST_F(BcdObjTest, EachProtocolBuildsTheSymbolOfItsPreparedData)
{
    // The inner lambda captures by value because it is called long after fixed has returned;
    // references to its parameters would dangle.
    const auto fixed = [](int length, bool zeroFill, bool errCorrect) {
        return [=](CBcdObj& o) {
            o.m_style.LengthAuto = 0;
            o.m_style.Length = length;
            o.m_style.ZeroFill = zeroFill;
            o.m_style.ErrCorrect = errCorrect;
        };
    };
    struct Case {
        const char* name;
        int protocol;
        std::function<void(CBcdObj&)> settings;
        QString text;
        int state;
        QByteArray engineData;  // linear: what reached the engine
        std::string read;       // what the reader finds; empty: not read
        // A negative extent means that the case does not check it.
        int width = -1, height = -1;
    };
    const QString digits600(600, QLatin1Char('7'));
    // The UPC-A cases turn on the check digit. For 03600029145 the odd places sum to 14, times 3
    // is 42, the even places add 16, and 58 needs a 2. A typed 9 therefore gives state 223. With
    // ErrCorrect the typed digit is dropped and the 2 is built instead. A capacity pair tests the
    // last length that fits and the first that does not, such as 7089 and 7090 digits for QR.
    const Case cases[] = {
        {"code39", 0, nullptr, "ABC-123", 0, "ABC-123", "ABC-123"},
        {"code39 zero fill", 0, fixed(8, true, false), "123", 0, "00000123", "00000123"},
        {"code39 short without fill", 0, fixed(8, false, false), "123", 255, "", ""},
        {"upc-a typed check wrong", 2, fixed(11, false, false), "036000291459", 223, "", ""},
        {"upc-a typed check ignored", 2, fixed(11, false, true), "036000291459", 2, "03600029145", "036000291452"},
        {"upc-a typed check right", 2, fixed(11, false, false), "036000291452", 2, "03600029145", "036000291452"},
        {"upc-a exactly 11", 2, fixed(11, false, false), "03600029145", 2, "03600029145", "036000291452"},
        {"upc-a automatic", 2, nullptr, "036000291459", 2, "", ""},
        {"itf", 1, nullptr, "12345678", 1, "", "12345678"},
        {"ean-8", 5, nullptr, "1234567", 5, "", "12345670"},
        {"upc-e", 3, nullptr, "123456", 3, "", "01234565"},
        {"postnet 7 digits", 9, nullptr, "1234567", 9, "12345", "", -1, 100},
        {"codabar start/stop B", 6, [](CBcdObj& o) { o.m_style.StartStop = 2; }, "A123B", 6, "B123B", "B123B"},
        {"code128 600 bytes fixed 13", 7, fixed(13, false, false), digits600, 7, QByteArray(13, '7'), "7777777777777"},
        // Automatic length keeps what the library's limit holds: Code 128 counts symbol characters.
        {"code128 512 digits automatic", 7, nullptr, QString(512, QLatin1Char('7')), 7, QByteArray(120, '7'),
         std::string(120, '7')},
        {"code128 70 letters automatic", 7, nullptr, QString(70, QLatin1Char('a')), 7, QByteArray(60, 'a'),
         std::string(60, 'a')},
        {"code128 digits then letters automatic", 7, nullptr, QString(100, QLatin1Char('7')) + QString(20, 'a'), 7,
         QByteArray(100, '7') + QByteArray(9, 'a'), std::string(100, '7') + std::string(9, 'a')},
        {"code39 100 automatic", 0, nullptr, QString(100, QLatin1Char('A')), 0, QByteArray(85, 'A'),
         std::string(85, 'A')},
        {"itf 100 automatic", 1, nullptr, QString(100, QLatin1Char('1')), 1, QByteArray(90, '1'), std::string(90, '1')},
        {"fixed length beyond the record", 7, fixed(600, true, false), "12", 255, "", ""},
        {"laser barcode", 10, nullptr, "12345", 255, "", ""},
        {"ean13 letter", 4, nullptr, "12345678901A", 255, "", ""},
        {"code39 lower case", 0, nullptr, "abc", 255, "", ""},
        {"qr", 783, nullptr, "HELLO", 783, "", "HELLO", 400, 400},
        {"qr model 1", 783, [](CBcdObj& o) { o.m_qrCode.Model = 0; }, "HELLO", 255, "", ""},
        {"qr one past capacity", 783, [](CBcdObj& o) { o.m_qrCode.Level = 0; }, QString(7090, QLatin1Char('1')), 255,
         "", ""},
        {"qr at capacity", 783, [](CBcdObj& o) { o.m_qrCode.Level = 0; }, QString(7089, QLatin1Char('1')), 783, "", "",
         (177 + 4) * 16, (177 + 4) * 16},
        {"data matrix leading @", 784, nullptr, "@5AB", 784, "", "@5AB"},
        {"data matrix one past capacity", 784, nullptr, QString(3117, QLatin1Char('1')), 255, "", ""},
        {"pdf417", 782, nullptr, "PDF417 test", 782, "", "PDF417 test"},
        {"pdf417 one past capacity", 782, nullptr, QString(5001, QLatin1Char('1')), 255, "", ""},
        {"maxicode", 787, nullptr, "MAXI", 787, "", "MAXI", 800, 777},
        {"maxicode one past capacity", 787, [](CBcdObj& o) { o.m_maxiCode.Model = 2; }, QString(139, QLatin1Char('1')),
         255, "", ""},
        {"aztec", 789, nullptr, "Aztec 1", 789, "", "Aztec 1"},
        {"aztec one past capacity", 789, nullptr, QString(3833, QLatin1Char('1')), 255, "", ""},
        {"aztec at capacity", 789, nullptr, QString(3832, QLatin1Char('1')), 789, "", ""},
        {"databar", 18, nullptr, "0123456789012", 18, "", "01234567890128"},
        {"databar letters", 18, nullptr, "ABC", 255, "", ""},
        {"composite", 788, [](CBcdObj& o) { o.m_gs1Composite.Model = 0; }, "0123456789012\r\n10ABC", 788, "", ""},
        {"customer barcode", 269, nullptr, "1234567-1-2", 269, "", "", 67 * 32 + 112, 228},
        {"customer barcode unknown address", 269, nullptr, "nowhere", 255, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto obj = MakeBarcode(c.protocol, c.settings, c.text);
        EXPECT_EQ(obj->DataState(), c.state);
        // Shows how much of the text was kept. Code 128 holds 60 symbol characters here: 120
        // digits in pairs or 60 letters. A hundred digits take 50, the switch of code set takes
        // one, and nine letters fill the rest.
        if (!c.engineData.isEmpty()) {
            EXPECT_EQ(EngineData(*obj), c.engineData);
        }
        if (!c.read.empty()) {
            EXPECT_EQ(ReadBcdText(*obj), c.read);
        }
        // Code 39, ITF and Code 128 are read by a second reader too.
        if (!c.read.empty() && (c.protocol == 0 || c.protocol == 1 || c.protocol == 7)) {
            const std::vector<ZbarSymbol> zbar = ZbarRead(RenderBcdRows(BcdObjectRows(*obj), true));
            // Stops the test before zbar[0] is touched when nothing, or more than one symbol, was
            // found.
            ASSERT_EQ(zbar.size(), 1u);
            EXPECT_EQ(zbar[0].data, c.read);
        }
        if (c.width >= 0) {
            EXPECT_EQ(obj->m_rect.Width(), c.width);
        }
        if (c.height >= 0) {
            EXPECT_EQ(obj->m_rect.Height(), c.height);
        }
        // Both numbers stand for no symbol: 255 for refused data and 223 for a wrong check digit.
        const bool built = c.state != 255 && c.state != 223;
        // These are the linear protocols; POSTNET is left out because it has a height of its own,
        // 100.
        if (built && c.protocol <= 12 && c.protocol != 9) {
            // Three measuring passes, then the width pass; the symbol is as long as its modules.
            const _BCDDATA& r = obj->EngineRecord();
            ASSERT_EQ(obj->m_moduleCounts.size(), 3u);
            for (uint32_t count : obj->m_moduleCounts)
                EXPECT_GT(count, 0u);
            EXPECT_EQ(r.pass, 1);  // the width word of bar width index 2
            // At this bar width a module is 4 units wide, and a fixed 92 modules are added to the
            // symbol's own. A count of 100 would give (100 + 92) * 4 = 768.
            EXPECT_EQ(obj->m_rect.Width(), r.moduleCount * 4 + 92 * 4);
            EXPECT_EQ(obj->m_rect.Height(), 128);
        }
        if (!built) {
            EXPECT_EQ(obj->EngineRecord().pass, 1);
            // A refused text leaves the rectangle without width but at the least bar height.
            EXPECT_EQ(obj->m_rect, RECT(0, 0, 0, 128));
        }
    }
}

TEST_F(BcdObjTest, Gs1DataIsRefusedWithTheEncodersReason)
{
    // Thirteen dates of eight digits make 104, and the ten digits added in the first case give
    // 114. Written with brackets a date takes ten characters, so the dates alone reach 130.
    QString dates;
    for (int i = 0; i < 13; ++i)
        dates += QStringLiteral("11991231");
    // Returns a setter holding its own copy of the value, for the cases that differ only in the QR
    // model.
    const auto model = [](int value) { return [=](CBcdObj& o) { o.m_qrCode.Model = value; }; };
    const auto expanded = [](CBcdObj& o) {
        o.m_rss.Model = 5;
        // Off, so the text has to bring its own 01, unlike the composite cases, where Auto01
        // supplies it.
        o.m_rss.Auto01 = 0;
    };
    const auto composite = [](CBcdObj& o) {
        o.m_gs1Composite.Model = 0;
        o.m_gs1Composite.Auto01 = 1;
    };
    struct Case {
        const char* name;
        int protocol;
        std::function<void(CBcdObj&)> settings;
        QString text;
        int state;
        QByteArray reason;  // a part of the state message
    };
    // The check digit of 0491234512345 comes from weights 3 and 1 in turn: the sum is 91, so 9
    // completes it. The texts ending in 9 pass and those ending in 0 give state 223. The date
    // 991331 has a month 13, which the encoder reports as a warning and the barcode treats as a
    // refusal, 255.
    const Case cases[] = {
        // Its human-readable text would pass the 127 bytes zint keeps it in.
        {"gs1-128 of 114 digits", 8, nullptr, dates + QStringLiteral("1012345678"), 255, "127 bytes"},
        // Automatic length never cuts an element string.
        {"gs1-128 of 128 digits", 8, nullptr, dates + QStringLiteral("1119123111991231"), 255, "127 bytes"},
        {"gs1-128 wrong check digit", 8, nullptr, QStringLiteral("(01)04912345123450"), 223, ""},
        {"gs1-128 no 13th month", 8, nullptr, QStringLiteral("(01)04912345123459(17)991331"), 255, "Warning 261"},
        {"gs1-128 right check digit", 8, nullptr, QStringLiteral("(01)04912345123459"), 8, ""},
        {"databar wrong check digit", 18, [](CBcdObj& o) { o.m_rss.Auto01 = 1; }, QStringLiteral("04912345123450"), 223,
         ""},
        {"databar right check digit", 18, [](CBcdObj& o) { o.m_rss.Auto01 = 1; }, QStringLiteral("04912345123459"), 18,
         ""},
        {"databar expanded wrong check digit", 18, expanded, QStringLiteral("0104912345123450"), 223, ""},
        {"databar expanded no 13th month", 18, expanded, QStringLiteral("010491234512345917991331"), 255,
         "Warning 261"},
        {"databar expanded 80 digits automatic", 18, expanded,
         QStringLiteral("01049123451234599") + QString(63, QLatin1Char('1')), 255, ""},
        {"composite wrong check digit", 788, composite, QStringLiteral("04912345123450\r\n10ABC"), 223, ""},
        {"composite two-dimensional wrong check digit", 788, composite,
         QStringLiteral("0491234512345\r\n0204912345123450"), 223, ""},
        {"gs1 qr wrong check digit", 783, model(3), QStringLiteral("0104912345123450"), 223, ""},
        {"gs1 data matrix wrong check digit", 784, [](CBcdObj& o) { o.m_dataMatrix.Fnc = 1; },
         QStringLiteral("0104912345123450"), 223, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto obj = MakeBarcode(c.protocol, c.settings, c.text);
        EXPECT_EQ(obj->DataState(), c.state);
        // Only a refusal has its reason checked, and success must leave no message behind. For a
        // wrong check digit the state alone is compared.
        if (c.state == 255) {
            EXPECT_TRUE(obj->StateMessage().contains(c.reason)) << obj->StateMessage().toStdString();
        } else if (c.state == c.protocol) {
            EXPECT_TRUE(obj->StateMessage().isEmpty());
        }
    }
}

TEST_F(BcdObjTest, ALayoutOfGs1DataTooLongForTheLibraryOpensRefused)
{
    UsePrinterModels();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gs1.lbx"));
    // The bracketed form this time: 130 characters of dates and 12 more for the batch, 142 in
    // total.
    QString dates;
    for (int i = 0; i < 13; ++i)
        dates += QStringLiteral("(11)991231");
    const QString data = dates + QStringLiteral("(10)12345678");
    {
        // The inner scope destroys the document before the file is opened again, so what is read
        // can only come from the file.
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        auto gs1 = MakeBarcode(8, nullptr, data);
        // A refused barcode has no width, so the test gives it a rectangle with an area before it
        // goes into the document.
        gs1->m_rect = RECT(100, 100, 3000, 400);
        doc.AddObject(gs1.release(), FALSE);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CLxDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    const auto* read = dynamic_cast<const CBcdObj*>(back.GetCurrentPageObjList()->GetHead());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Protocol(), 8);
    // The refusal does not cost the user the data: the text comes back in full, and the state and
    // reason below are those of a fresh attempt.
    EXPECT_EQ(read->m_strText, data.toLatin1());
    EXPECT_EQ(read->DataState(), 255);
    EXPECT_TRUE(read->StateMessage().contains("127 bytes")) << read->StateMessage().toStdString();
}

TEST_F(BcdObjTest, TwoDimensionalSeriesTakeTheirExtents)
{
    // A single MaxiCode symbol has its fixed size; a vertical series is stacked.
    const auto maxi = MakeBarcode(
        787,
        [](CBcdObj& o) {
            o.m_maxiCode.JointFlag = 1;
            o.m_maxiCode.JointData = 2;
            o.m_maxiCode.JointVert = 1;
            o.m_maxiCode.JointSpace = 8;
        },
        QStringLiteral("A series of two MaxiCode symbols"));
    ASSERT_EQ(maxi->DataState(), 787);
    EXPECT_EQ(maxi->m_nSymbolCount, 2);
    // Two symbols of 733.3326, a fixed 44 and a gap of 8 * 25 = 200 make 1710.67, cut to 1710. The
    // same sum for a single symbol gives the 777 expected of the plain MaxiCode case.
    EXPECT_EQ(maxi->m_rect, RECT(0, 0, 800, int(2 * 733.3326 + 44 + 8 * 25)));

    // A vertical Aztec series is one symbol wide plus the quiet zone, its symbols one above
    // the other with the gap.
    const auto aztec = MakeBarcode(
        789,
        [](CBcdObj& o) {
            o.m_aztec.Append = 1;
            o.m_aztec.AppendVert = 1;
            o.m_aztec.AppendBlocksAuto = 0;
            o.m_aztec.AppendBlocks = 3;
            o.m_aztec.AppendSpace = 5;
            o.m_aztec.CellSize = 3;
            // Too small for 600 letters over three symbols. The builder has to choose more layers
            // and write them back, which the check on SymbolSize below relies on.
            o.m_aztec.SymbolSize = 1;
        },
        QString(600, QLatin1Char('x')));
    ASSERT_EQ(aztec->DataState(), 789);
    const int side = aztec->m_symbols.at(0).Width(), count = aztec->m_nAztecCount;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(aztec->m_nAztecSeriesWidth, side);
    EXPECT_EQ(aztec->m_nAztecSeriesHeight, 3 * side);
    EXPECT_EQ(aztec->m_rect.Width(), (side + 4) * 12);
    // Three symbols have two gaps of 5 between them, and the quiet zone adds 4 modules once. Were
    // a side 41 modules, the height would be (123 + 4 + 10) * 12 = 1644.
    EXPECT_EQ(aztec->m_rect.Height(), (3 * side + 4 + 2 * 5) * 12);
    EXPECT_GT(aztec->m_aztec.SymbolSize, 4);  // the layers the encoder chose
    std::string joined;
    for (int i = 0; i < count; ++i) {
        // The symbols are read one at a time; the index inside the symbol must match its place in
        // the series, or a reader would join the parts in the wrong order.
        const ZXing::Result part = ReadBcdObject(*aztec, i);
        ASSERT_TRUE(part.isValid()) << i;
        EXPECT_EQ(part.sequenceIndex(), i);
        joined += ResultBytes(part);
    }
    EXPECT_EQ(joined, std::string(600, 'x'));

    // A side-by-side QR series: the widths add up with the gaps.
    const auto qr = MakeBarcode(
        783,
        [](CBcdObj& o) {
            o.m_qrCode.JointFlag = 1;
            o.m_qrCode.JointAuto = 0;
            o.m_qrCode.JointData = 2;
            o.m_qrCode.JointSpace = 6;
        },
        QString(200, QLatin1Char('q')));
    ASSERT_EQ(qr->DataState(), 783);
    ASSERT_EQ(qr->m_nSymbolCount, 2);
    const int a = qr->m_symbols.at(0).Height(), b = qr->m_symbols.at(1).Height();
    EXPECT_EQ(qr->m_nSeriesWidth, a + b);
    // The gap of 6 stands once between the two symbols, and the quiet zone adds 4 to both
    // directions. The symbols may differ in size, so the height follows the taller one.
    EXPECT_EQ(qr->m_rect, RECT(0, 0, (a + b + 4 + 6) * 16, (std::max(a, b) + 4) * 16));
    EXPECT_EQ(ReadBcdText(*qr, 0) + ReadBcdText(*qr, 1), std::string(200, 'q'));
}

TEST_F(BcdObjTest, QrCodeWritesItsVersionBackAndFitsItsSeriesToTheLabel)
{
    // Version 1 cannot hold 100 digits, so the build must move to a larger one. A QR symbol has 17
    // + 4 * version modules a side, which the next check turns round: 21 modules are version 1, 25
    // are version 2.
    const auto qr = MakeBarcode(
        783, [](CBcdObj& o) { o.m_qrCode.Version = 1; }, QString(100, QLatin1Char('1')));
    ASSERT_EQ(qr->DataState(), 783);
    EXPECT_EQ(qr->m_qrCode.Version, (qr->m_symbols.at(0).Height() - 17) / 4);
    EXPECT_GT(qr->m_qrCode.Version, 1);

    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CLayoutSheet* sheet = doc.GetCurrentSheet();
    sheet->orientation = 0;
    sheet->width = 680;
    sheet->height = 1984;
    sheet->margins = RECT(0, 0, 0, 0);
    RECT label;
    doc.GetSheetRects(nullptr, &label, FALSE);
    // The height left for a symbol once the zero margins are taken off; the series is measured
    // against it below.
    const int available = label.Height();
    // Captures the document by reference, which is fine because the lambda is used only while this
    // test runs.
    const auto fitted = [&](int digits) {
        return MakeBarcode(
            783,
            [&](CBcdObj& o) {
                // Has to happen in the settings, before SetText builds, since the build takes the
                // label height from the document.
                o.SetDocument(&doc);
                o.m_qrCode.JointFlag = 1;
                o.m_qrCode.JointAuto = 1;
            },
            QString(digits, QLatin1Char('5')));
    };
    // Grows until the tallest symbol with its quiet zone fits the label.
    const auto grown = fitted(600);
    ASSERT_EQ(grown->DataState(), 783);
    const int n = grown->m_nSymbolCount;
    EXPECT_GT(n, 1);
    EXPECT_LT(n, 16);
    // One module is 16 units here, and 4 modules of quiet zone go on top of the tallest symbol.
    EXPECT_LE((grown->m_nSeriesHeight + 4) * 16, available);
    // Never beyond 16 symbols, even when they do not fit.
    const auto capped = fitted(6000);
    ASSERT_EQ(capped->DataState(), 783);
    EXPECT_EQ(capped->m_nSymbolCount, 16);
    EXPECT_GT((capped->m_nSeriesHeight + 4) * 16, available);
    // The count chosen stays for the next build.
    capped->m_qrCode.JointAuto = 0;
    // With the automatic count off, the build can only use the number that the previous build left
    // in the settings.
    capped->BuildSymbol();
    EXPECT_EQ(capped->m_nSymbolCount, 16);
}

TEST_F(BcdObjTest, MicroQrBuildsWithTheMicroModel)
{
    const auto micro = MakeBarcode(785, nullptr, QStringLiteral("12345"));
    // Offered because the engine reports the protocol.
    ASSERT_TRUE(CBcdObj::DefaultsPanel()->IsProtocolAvailable(785));
    ASSERT_EQ(micro->DataState(), 785);
    EXPECT_EQ(micro->m_symbols.at(0).Height(), 13);  // M2: the smallest with error correction level M
    EXPECT_EQ(micro->m_qrCode.Version, 2);
    EXPECT_EQ(ReadBcdText(*micro), "12345");
    // Micro QR shares the record m_qrCode with QR Code, so its name has to come from the protocol.
    EXPECT_EQ(micro->GetDisplayName(1), QStringLiteral("Micro QR Code"));
}

TEST_F(BcdObjTest, TextTakesTheCodePageOfItsProtocol)
{
    const QString hebrew = QStringLiteral(u"\u05E9\u05DC\u05D5\u05DD");
    {
        // With bidirectional support on, the QR barcode does not keep the Hebrew text and so has
        // nothing to encode. The second block turns support off and expects the same text to be
        // stored and built.
        BidiScope bidi(true);
        const auto qr = MakeBarcode(783, nullptr, hebrew);
        EXPECT_TRUE(qr->m_strTextW.isEmpty());
        EXPECT_EQ(qr->DataState(), 255);
        // No linear symbology carries it: the text is kept, the symbol is invalid.
        const auto code39 = MakeBarcode(0, nullptr, hebrew);
        EXPECT_EQ(code39->m_strText, Utf8StoredData(hebrew));
        EXPECT_EQ(code39->DataState(), 255);
        QString back;
        // The stored bytes are an internal form; GetText has to turn them back into the characters
        // typed.
        code39->GetText(back);
        EXPECT_EQ(back, hebrew);
    }
    {
        BidiScope bidi(false);
        const auto qr = MakeBarcode(783, nullptr, hebrew);
        EXPECT_EQ(qr->m_strTextW, hebrew);
        EXPECT_EQ(qr->DataState(), 783);
    }
    AnsiCodePageScope japanese(932);
    // Even under the Japanese code page a linear barcode keeps this mixed text in the UTF-8 form
    // and is refused. The PDF417 below stores its character as the bytes of code page 932 instead.
    const auto linear = MakeBarcode(7, nullptr, QStringLiteral(u"a\u00E9\u65E5"));
    EXPECT_EQ(linear->m_strText, Utf8StoredData(QStringLiteral(u"a\u00E9\u65E5")));
    EXPECT_EQ(linear->DataState(), 255);
    const auto pdf = MakeBarcode(782, nullptr, QStringLiteral(u"\u65E5"));
    EXPECT_EQ(pdf->m_strText, LxCodePage::FromUnicode(u"\u65E5", 932));
}

TEST_F(BcdObjTest, AMergedBarcodeBuildsItsMergeValue)
{
    BcdTestMergeField field;
    const auto merged = MakeBarcode(
        0, [&](CBcdObj& o) { o.m_pMergeField = &field; }, QStringLiteral("OWN"));
    // Bound to a field but without a value yet, the object reports 239 and does not fall back to
    // "OWN".
    EXPECT_EQ(merged->DataState(), 239);
    EXPECT_EQ(merged->EngineRecord().pass, 1);
    // Assigning the member builds nothing, so BuildSymbol has to follow before the state and the
    // image change.
    merged->m_strMerge = "MERGED";
    merged->BuildSymbol();
    EXPECT_EQ(merged->DataState(), 0);
    EXPECT_EQ(ReadBcdText(*merged), "MERGED");
    QString text;
    merged->GetText(text);
    EXPECT_EQ(text, QStringLiteral("MERGED"));

    const auto unmerged = MakeBarcode(0, nullptr, QString());
    // No field and no text is a plain refusal, 255, unlike the 239 of a barcode still waiting for
    // its value.
    EXPECT_EQ(unmerged->DataState(), 255);
}

TEST_F(BcdObjTest, ARebuildKeepsTheAnchorPoint)
{
    for (int angle : {0, 90}) {
        CBcdObj obj(RECT(1000, 1000, 2000, 1400));
        obj.m_nAngle = angle;
        // The rectangle starts as 1000 by 400 and becomes a square. With this anchor the right and
        // bottom edges must stay and the left and top ones move, turned or not.
        obj.m_byAnchor = LxAnchor::BottomRight;
        obj.m_style.Protocol = 783;
        obj.SetText(QStringLiteral("anchor"), 0);
        ASSERT_EQ(obj.DataState(), 783);
        EXPECT_EQ(obj.m_rect.right, 2000) << angle;
        EXPECT_EQ(obj.m_rect.bottom, 1400) << angle;
        EXPECT_EQ(obj.m_rect.Width(), obj.m_rect.Height());
    }
}

TEST_F(BcdObjTest, ControlTokensBecomeTheBytesOfTheirEncoder)
{
    // What a token becomes depends on the encoder. Aztec takes ESC 0 for FNC1, so an ESC of the
    // data is doubled; the composite takes @1, so a data @ is doubled. There [NUL] stays text,
    // while Data Matrix turns it into a zero byte and leaves [FNC1] alone. An unclosed "[NUL" is
    // ordinary data. Expected bytes with a zero inside need an explicit length, or the array would
    // end there.
    struct Case {
        QByteArray data;
        int protocol;
        QByteArray bytes;
    } cases[] = {
        {"[FNC1]01", 789, QByteArray("\x1B\x30\x30\x31")},
        {"a\x1B[NUL]b", 789, QByteArray("a\x1B\x1B\0b", 5)},
        {"[FNC1]01@x", 788, "@101@@x"},
        {"[NUL]a[NUL]", 788, "[NUL]a[NUL]"},
        {"x[NUL]y[FNC1]", 784, QByteArray("x\0y[FNC1]", 9)},
        {"[NUL", 782, "[NUL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertControlTokens(c.data, c.protocol), c.bytes) << c.data.toStdString();

    // A token counts only where its bytes are characters of their own.
    AnsiCodePageScope japanese(932);
    // Under code page 932 the byte 0x81 leads a pair and takes the "[" as its second half, so no
    // token starts at index 1.
    const QByteArray trail = QByteArray("\x81[NUL]", 6);
    EXPECT_FALSE(IsNulTokenAt(trail, 1));
    EXPECT_EQ(ConvertControlTokens(trail, 782), trail);
    // The answers tell the four situations apart: 2 for the lead byte, 3 for its second byte, 1
    // for a single-byte character and 0 past the end.
    EXPECT_EQ(GetDbcsPosition(trail, 0), 2);
    EXPECT_EQ(GetDbcsPosition(trail, 1), 3);
    EXPECT_EQ(GetDbcsPosition(trail, 2), 1);
    EXPECT_EQ(GetDbcsPosition(trail, 6), 0);

    // The builders send them so: an Aztec FNC1 reads as the GS1 flag.
    const auto aztec = MakeBarcode(789, nullptr, QStringLiteral("[FNC1]0101234567890128"));
    ASSERT_EQ(aztec->DataState(), 789);
    const ZXing::Result read = ReadBcdObject(*aztec);
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.symbologyIdentifier(), "]z1");
}

TEST_F(BcdObjTest, CopiesCarryTheDataAndSettings)
{
    const auto source = MakeBarcode(
        783,
        [](CBcdObj& o) {
            o.m_qrCode.CellSize = 6;
            // Belongs to a protocol this barcode does not use. A copy must carry it too, or
            // switching the copy to PDF417 would lose the setting.
            o.m_pdf417.Row = 12;
            o.m_nRangeCount = 1;
        },
        QStringLiteral("copy me"));
    source->m_nRangeCount = 1;
    source->m_ranges[0] = {0, 4};
    const LxObjPtr clone = source->Clone();
    ASSERT_TRUE(clone);
    auto* copy = dynamic_cast<CBcdObj*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_strTextW, QStringLiteral("copy me"));
    EXPECT_EQ(copy->m_qrCode.CellSize, 6);
    EXPECT_EQ(copy->m_pdf417.Row, 12);
    EXPECT_EQ(copy->m_nRangeCount, 1);
    EXPECT_EQ(copy->m_ranges[0], (std::array<int32_t, 2>{0, 4}));
    // The clone is already built and readable; the test does not call BuildSymbol on it.
    EXPECT_EQ(copy->DataState(), 783);
    EXPECT_EQ(copy->m_rect, source->m_rect);
    EXPECT_EQ(ReadBcdText(*copy), "copy me");

    // Without an engine, or on a printer without barcodes, no barcode is cloned.
    QTemporaryDir empty;
    const QString folder = ProgramFolder();  // NOLINT(performance-unnecessary-copy-initialization): it changes
    // An empty folder stands in for an installation without the engine; the real folder goes back
    // before the printer part, which needs cloning to work.
    SetProgramFolder(empty.path() + QLatin1Char('/'));
    EXPECT_FALSE(source->Clone());
    SetProgramFolder(folder);
    UsePrinterModels();
    CPrinterList& list = CPrinterList::Instance();
    ASSERT_TRUE(list.SelectDefault(kLabelPrinter));
    CLXPrinter* current = list.FindPrinter(list.GetCurrentName(), 0);
    ASSERT_NE(current, nullptr);
    // Shows that cloning works with this printer, so the refusal below can only come from the
    // cleared flag.
    EXPECT_TRUE(source->Clone());
    const DWORD flags = current->GetModelInfo()->modelFlags;
    // Changes the model record the printer itself uses, not a copy, so the flags are put back at
    // the end.
    current->GetModelInfo()->modelFlags &= ~LxModel::Barcode;
    EXPECT_FALSE(source->Clone());
    current->GetModelInfo()->modelFlags = flags;
}

TEST_F(BcdObjTest, StyleFromTheDefaultsTakesEveryRecordOnlyForAll)
{
    CBcdPanel* panel = CBcdObj::DefaultsPanel();
    // A copy of the panel's record, needed because the panel outlives this test.
    const CBcdQrCodeData savedQr = panel->QrCodeData();
    panel->QrCodeData().CellSize = 5;
    CBcdObj obj(RECT(0, 0, 100, 100));
    obj.m_qrCode.CellSize = 2;
    // A request for the pen alone must leave the QR settings of the object as they are.
    obj.LoadStyleFromPanel(LxAttr::Pen);
    EXPECT_EQ(obj.m_qrCode.CellSize, 2);
    EXPECT_EQ(obj.LoadStyleFromPanel(LxAttr::RequestAll), 1);
    EXPECT_EQ(obj.m_qrCode.CellSize, 5);
    // Set back to 2 so that the second request has to load the value again to pass.
    obj.m_qrCode.CellSize = 2;
    EXPECT_EQ(obj.LoadStyleFromPanel(0xFFFFFFFFu), 1);
    EXPECT_EQ(obj.m_qrCode.CellSize, 5);
    panel->QrCodeData() = savedQr;
    EXPECT_EQ(obj.GetPanel(), panel);
}

TEST_F(BcdObjTest, AnswersItsNamesAndQueries)
{
    CBcdObj obj(RECT(0, 0, 100, 100));
    QString name;
    obj.GetTypeName(name);
    EXPECT_EQ(name, QStringLiteral("Bar Code"));
    EXPECT_EQ(obj.GetCapabilities(0xFFFFFFFFu), 0x7Fu);
    // The two ini columns are the answers without a flag and with 0x200. Protocol 786 stands for
    // one without a name: it answers with an empty string instead of failing.
    struct Case {
        int protocol;
        const char* displayName;
        int ini0, ini200, savedOld;
    } cases[] = {
        {0, "CODE39", 1024, 1024, 1},
        {18, "GS1 DataBar(RSS)", 1024, 1024, 0},
        {783, "QR Code", 0, 1026, 1},
        {787, "MaxiCode", 0, 1026, 0},
        {269, "Customer Bar Code", 0, 0, 1},
        {784, "Data Matrix", 0, 1026, 1},
        {786, "", 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Nothing is built between the rows, so these answers have to come from the protocol
        // alone.
        obj.m_style.Protocol = c.protocol;
        EXPECT_EQ(obj.GetDisplayName(1), QString::fromUtf8(c.displayName)) << c.protocol;
        // Linear protocols and DataBar answer 1024 with or without 0x200. The two-dimensional ones
        // listed answer 1026 only with it, and 0x210 turns the answer to 0 for every row.
        EXPECT_EQ(obj.QueryInt(LxQuery::IniExportKind, 0), c.ini0) << c.protocol;
        EXPECT_EQ(obj.QueryInt(LxQuery::IniExportKind, 0x200), c.ini200) << c.protocol;
        EXPECT_EQ(obj.QueryInt(LxQuery::IniExportKind, 0x210), 0) << c.protocol;
        EXPECT_EQ(obj.QueryInt(LxQuery::SavableOldArchive), c.savedOld) << c.protocol;
    }
    EXPECT_EQ(obj.QueryInt(LxQuery::ContentKind), 197);
    EXPECT_EQ(obj.QueryInt(LxQuery::MergeKinds), 0x40AFF);
    // A set link status takes away the merge kinds the same object offered a line before.
    obj.m_nLinkStatus = 1;
    EXPECT_EQ(obj.QueryInt(LxQuery::MergeKinds), 0);
    // An empty MaxiCode without a merge field is not worth saving.
    obj.m_style.Protocol = 787;
    obj.m_rect = RECT(0, 0, 0, 0);
    EXPECT_EQ(obj.QueryInt(LxQuery::SavablePackage), 0);
    obj.m_style.Protocol = 0;
    EXPECT_EQ(obj.QueryInt(LxQuery::HoldsNumbering), 0);
    // The count alone decides; the bounds of the range are not filled in.
    obj.m_nRangeCount = 1;
    EXPECT_EQ(obj.QueryInt(LxQuery::HoldsNumbering), 1);
}

TEST_F(BcdObjTest, AUserInformationBarcodeTakesTheReturnAddress)
{
    // Written first because InsertUserInfo takes the text from this profile entry.
    LxProfile::Instance().WriteProfileString(QStringLiteral("Settings\\ReturnAddress"), QStringLiteral("TextData"),
                                             QStringLiteral("RETURN"));
    CBcdObj obj(RECT(0, 0, 100, 100));
    // The name marks the object as one that receives user information.
    obj.m_strName = QStringLiteral("[@INS_1]");
    EXPECT_EQ(obj.InsertUserInfo(), 0);
    EXPECT_EQ(obj.m_strText, "RETURN");
    EXPECT_EQ(obj.m_byMark, 1);
    // The inserted text is built at once; the test makes no call of its own to build it.
    EXPECT_EQ(ReadBcdText(obj), "RETURN");
    // The profile still holds "RETURN", so "KEPT" can survive the second call only because of the
    // lock.
    obj.m_nLock = LxLock::User;
    obj.SetText(QStringLiteral("KEPT"), 0);
    obj.InsertUserInfo();
    EXPECT_EQ(obj.m_strText, "KEPT");
}

TEST_F(BcdObjTest, ALayoutWithABarcodeSavesAndOpensWithIt)
{
    UsePrinterModels();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("barcode.lbx"));
    {
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        auto qr = MakeBarcode(783, nullptr, QStringLiteral(u"SAVE \u00E9 1"));
        qr->m_nRangeCount = 1;
        // Marks the final "1": the é counts as one character, which puts the digit at index 7.
        qr->m_ranges[0] = {7, 8};
        doc.AddObject(qr.release(), FALSE);
        // Records the messages shown while saving; a layout with a barcode has to save without
        // one.
        MessageRecorder messages;
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_TRUE(messages.ids().empty());
    }
    CLxDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    const auto* read = dynamic_cast<const CBcdObj*>(back.GetCurrentPageObjList()->GetHead());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Protocol(), 783);
    EXPECT_EQ(read->m_strTextW, QStringLiteral(u"SAVE \u00E9 1"));
    EXPECT_EQ(read->m_nRangeCount, 1);
    EXPECT_EQ(read->m_ranges[0], (std::array<int32_t, 2>{7, 8}));
    // The é is expected as its single Latin-1 byte, not as the two bytes of UTF-8.
    EXPECT_EQ(ReadBcdText(*read), "SAVE \xE9 1");
}

TEST_F(BcdObjTest, TextBeyondLatinOneGoesIntoTwoDimensionalSymbolsAsUtf8)
{
    // Latin-1 goes as its bytes without an ECI, as it always did; anything else as UTF-8
    // behind ECI 26, never as question marks.
    const struct {
        const char16_t* text;
        bool eci;
    } samples[] = {{u"日本語 Ωμέγα café", true}, {u"Ωμέγα", true}, {u"Grüße ½ Ærø", false}, {u"5 € netto", true}};
    for (const int protocol : {783, 782, 784, 789, 787}) {
        for (const auto& sample : samples) {
            const QString text = QString::fromUtf16(sample.text);
            SCOPED_TRACE(testing::Message() << protocol << " " << text.toStdString());
            const auto obj = MakeBarcode(protocol, nullptr, text);
            ASSERT_EQ(obj->DataState(), protocol);
            QString back;
            obj->GetText(back);
            // The stored form has to lead back to the typed text as well, not just the symbol.
            EXPECT_EQ(back, text);
            const ZXing::Result read = ReadBcdObject(*obj);
            ASSERT_TRUE(read.isValid());
            EXPECT_EQ(read.text(), text.toStdString());
            EXPECT_EQ(read.hasECI(), sample.eci);
            // For QR Code a second reader has to agree on the text, so the check does not rest on
            // one reader's guess at the encoding.
            if (protocol == 783) {
                const std::vector<std::string> zbar =
                    ZbarReadType(RenderBcdRows(BcdObjectRows(*obj), false), "QR-Code");
                EXPECT_EQ(zbar, std::vector<std::string>{text.toStdString()});
            }
        }
    }
}

TEST_F(BcdObjTest, Utf8QrCodesCarryEciOnlyBeyondAscii)
{
    for (const QString& text : {QStringLiteral(u"001 大阪, Müller-Straße 1"), QStringLiteral("plain ASCII 42")}) {
        SCOPED_TRACE(text.toStdString());
        const auto obj = MakeBarcode(
            783, [](CBcdObj& o) { o.m_qrCode.Mbcs = 65001; }, text);
        ASSERT_EQ(obj->DataState(), 783);
        const ZXing::Result read = ReadBcdObject(*obj);
        EXPECT_EQ(read.text(), text.toStdString());
        // UTF-8 takes more bytes than the string has units as soon as one character is beyond
        // ASCII, so unequal sizes mean that an ECI is due.
        EXPECT_EQ(read.hasECI(), text.toUtf8().size() != text.size());
        EXPECT_EQ(ZbarReadType(RenderBcdRows(BcdObjectRows(*obj), false), "QR-Code"),
                  std::vector<std::string>{text.toStdString()});
    }
}

TEST_F(BcdObjTest, MicroQrAndLinearSymbolsNeverPrintWhatTheyCannotCarry)
{
    const auto kanji = MakeBarcode(785, nullptr, QStringLiteral(u"日本語テキスト"));
    ASSERT_EQ(kanji->DataState(), 785);
    EXPECT_EQ(ReadBcdObject(*kanji).text(), QStringLiteral(u"日本語テキスト").toStdString());
    // Accented Greek and Latin-1 mixed with kanji are not all in Shift-JIS.
    for (const char16_t* text : {u"Ωμέγα", u"café 日本"}) {
        const auto micro = MakeBarcode(785, nullptr, QString::fromUtf16(text));
        EXPECT_EQ(micro->DataState(), 255) << QString::fromUtf16(text).toStdString();
    }
    // Linear symbols: a character beyond Latin-1, typed or merged as the ANSI euro sign.
    for (const char16_t* text : {u"AB€12", u"Ωμέγα", u"日本"}) {
        const auto code128 = MakeBarcode(7, nullptr, QString::fromUtf16(text));
        EXPECT_EQ(code128->DataState(), 255) << QString::fromUtf16(text).toStdString();
    }
    auto stored = MakeBarcode(7, nullptr, QString());
    // Puts the byte into the stored text directly, the way a merge value may bring it; 0x80 is the
    // euro sign in code page 1252. The literal is split because "\x80" followed by 12 would be
    // read as one longer hex escape.
    stored->m_strText =
        "AB\x80"
        "12";
    stored->BuildSymbol();
    EXPECT_EQ(stored->DataState(), 255);
    // The counterpart: ÿ is U+00FF, the last character of Latin-1, and is still accepted.
    EXPECT_EQ(MakeBarcode(7, nullptr, QStringLiteral(u"café ÿ"))->DataState(), 7);
}

TEST_F(BcdObjTest, CompositeGs1128PartsKeepTheirElementSeparators)
{
    const auto obj = MakeBarcode(
        788, [](CBcdObj& o) { o.m_gs1Composite.Model = 22; }, QStringLiteral("(10)ABC123(21)XYZ\r\n(10)LOT(21)S1"));
    ASSERT_EQ(obj->DataState(), 788);
    // The parts are zint's own symbol of the bracketed element strings.
    QByteArray out;
    int offset = 0;
    // Calls the builder directly with the two halves of the same text, so the object's own
    // splitting at the line break is checked as well.
    ASSERT_TRUE(BuildCompositePart("(10)ABC123(21)XYZ", "(10)LOT(21)S1", 22, 0, out, nullptr, &offset));
    // The first part stands at the start of the builder's output, so the comparison takes as many
    // bytes as the object stored.
    EXPECT_EQ(obj->m_gs1Composite.parts[0].rowBytes, out.left(obj->m_gs1Composite.parts[0].rowBytes.size()));
    const Code2DRows whole = ZintRows({BARCODE_GS1_128_CC, GS1_MODE, 1, 0, 0, "[10]ABC123[21]XYZ"}, "[10]LOT[21]S1");
    const Code2DRows linear = ReadCellList(obj->m_gs1Composite.parts[0].rowBytes, 0);
    ASSERT_EQ(linear.size(), 1u);
    // The linear barcode is the bottom row of the whole symbol. The row is brought to the length
    // of the stored one because the two may differ in width at the right end.
    std::vector<bool> last = whole.back();
    last.resize(linear[0].size());
    EXPECT_EQ(linear[0], last);
    const ZXing::Result read = DecodeRows(linear, ZXing::BarcodeFormat::Code128, 40);
    ASSERT_TRUE(read.isValid());
    // Batch 10 has a variable length, so a separator byte 0x1D has to end it before 21 begins;
    // without it a reader would take 21XYZ as part of the batch. The literal is split so that the
    // escape does not swallow the digits of 21.
    EXPECT_EQ(ResultBytes(read),
              "10ABC123\x1d"
              "21XYZ");
}
