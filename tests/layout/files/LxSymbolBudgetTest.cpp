// The barcode work a layout may ask for: a layout whose barcodes take more symbol work than the
// budget, wherever they lie and however their work is asked for (a forced size, a series, a
// link), is refused with the budget's message after at most the budget's worth of encodings.
// A layout at the budget opens whole. The layouts' tests set the budget small and reach it with
// small layouts; the counts follow the budget.
#include "layout/files/LegacyLayoutBuilder.h"
#include "layout/EveryClassLayout.h"
#include "barcode/SeriesLabel.h"
#include "platform/LxWorkProbe.h"

#include "barcode/AztecSeries.h"
#include "barcode/BcdObj.h"
#include "barcode/LxCode2D.h"
#include "common/BudgetBound.h"
#include "common/CountingPageDevice.h"
#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "graphics/GrpObj.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/LxDC.h"
#include "platform/LxLocale.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/TextObj.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The budget of the layouts' tests: an eighth of the real one.
constexpr qint64 kSymbolBudget = LxSymbolBudget::kMaxCost / 8;

class LxSymbolBudgetTest : public testing::Test {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        ASSERT_TRUE(m_dir.isValid());
    }
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// Encodings made anew by the two-dimensional code layer and the Aztec encoder.
int64_t EncoderRuns()
{
    return LxWorkProbe::Read("LxCode2D.EncoderRuns") + LxWorkProbe::Read("AztecSeries.EncoderRuns");
}

// Digits that no earlier symbol of this process held, `length` of them.
QString FreshDigits(int length)
{
    static int serial = 0;
    QString digits = QString::number(++serial).rightJustified(8, QLatin1Char('0'));
    for (int i = digits.size(); i < length; ++i)
        digits += QLatin1Char(char('0' + (i * 7 + serial) % 10));
    return digits.left(length);
}

// A barcode of the protocol holding the text, not built: building it here would keep its
// symbol for the read.
std::unique_ptr<CBcdObj, LxObjDelete> UnbuiltBarcode(int protocol, const QString& text)
{
    auto obj = MakeLxObj<CBcdObj>(RECT(100, 100, 1000, 1000));
    obj->m_style.Protocol = protocol;
    obj->m_qrCode.Level = 0;
    if (LxBcd::IsWideProtocol(protocol))
        obj->m_strTextW = text;
    else
        obj->m_strText = text.toLatin1();
    return obj;
}

LxObjPtr UnbuiltQrCode(const QString& text)
{
    return UnbuiltBarcode(LxBcd::QrCode, text);
}

// A QR Code of version 40 whatever its data: 177 x 177 modules.
LxObjPtr Version40QrCode(const QString& text)
{
    auto obj = UnbuiltBarcode(LxBcd::QrCode, text);
    obj->m_qrCode.VersionAuto = 0;
    obj->m_qrCode.Version = 40;
    return obj;
}
constexpr qint64 kVersion40Modules = 177 * 177;

// Letters that no earlier text of this process held, `length` of them.
QString FreshLetters(int length)
{
    static int serial = 0;
    ++serial;
    QString letters;
    for (int i = 0; i < length; ++i)
        letters += QLatin1Char(char('a' + (i * 7 + serial + i / 26 * serial) % 26));
    return QString::number(serial) + letters.left(length - 6);
}

// A layout of the objects `make` gives for 0 to count - 1, written unbuilt.
void SaveObjects(const QString& path, int count, const std::function<LxObjPtr(int)>& make)
{
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CLxObjList& objects = doc.GetCurrentPage()->objects;
    for (int i = 0; i < count; ++i) {
        objects.AddTail(make(i).release());
        objects.GetTail()->SetDocument(&doc);
    }
    WriteLayoutFile(doc, path);
}

// The object with a link of the status and id.
LxObjPtr Linked(LxObjPtr obj, int status, int id)
{
    obj->m_nLinkStatus = status;
    obj->m_nLinkID = id;
    return obj;
}

LxObjPtr TextOf(const QString& text)
{
    auto obj = MakeLxObj<CTextObj>(RECT(100, 100, 2000, 400));
    obj->SetText(text, 0);
    return obj;
}

// Every barcode of the document (group members and table cells among them) in page order.
std::vector<const CBcdObj*> Barcodes(CLxDoc& doc)
{
    std::vector<const CBcdObj*> found;
    const std::function<void(CLxObj*)> visit = [&](CLxObj* obj) {
        if (const auto* barcode = dynamic_cast<const CBcdObj*>(obj))
            found.push_back(barcode);
        else if (auto* group = dynamic_cast<CGrpObj*>(obj))
            std::for_each(group->GetMemberList().begin(), group->GetMemberList().end(), visit);
        else if (auto* table = dynamic_cast<CTableObj*>(obj))
            for (int i = 0; i < table->GetCellCount(); ++i)
                if (CLxObj* content = table->GetCellObject(i))
                    visit(content);
    };
    for (int p = 0; p < doc.GetPageList()->GetCount(); ++p)
        std::for_each(doc.GetPageList()->GetAt(p)->objects.begin(), doc.GetPageList()->GetAt(p)->objects.end(), visit);
    return found;
}

// What one build of the barcode charges.
qint64 BuildCharge(CBcdObj& obj)
{
    const LxSymbolBudget::Scope scope;
    obj.BuildSymbol();
    return scope.Charged();
}

// Where the copies of a symbol lie in a layout.
enum class Place { Page, EverySheet, Group, TableCells };

// A layout of `count` version-40 copies of `text` and, for `rest`, one more of so many digits.
void SaveCopies(const QString& path, Place place, const QString& text, int count, int rest)
{
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CLayoutPageList* pages = doc.GetPageList();
    CLayoutPage* second = pages->AddPage(std::make_unique<CLayoutPage>(2));
    pages->lastNumber = 2;
    std::vector<LxObjPtr> symbols;
    symbols.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i)
        symbols.push_back(Version40QrCode(text));
    if (rest > 0)
        symbols.push_back(Version40QrCode(FreshDigits(rest)));
    CLxObjList& first = pages->GetAt(0)->objects;
    switch (place) {
    case Place::Page:
    case Place::EverySheet:
        // The last symbol is read last: on the second sheet when there is one.
        for (size_t i = 0; i < symbols.size(); ++i) {
            const bool onSecond = place == Place::EverySheet && (i % 2 || i + 1 == symbols.size());
            (onSecond ? second->objects : first).AddTail(symbols[i].release());
        }
        break;
    case Place::Group: {
        auto group = MakeLxObj<CGrpObj>();
        for (LxObjPtr& symbol : symbols)
            group->AddObject(symbol.release());
        first.AddTail(group.release());
        break;
    }
    case Place::TableCells: {
        auto table = MakeLxObj<CTableObj>(RECT(100, 100, 3100, 3100));
        table->m_nColumns = int(symbols.size());
        table->m_nRows = 1;
        table->InitGrid(0, 0, 0);
        table->BuildCells();
        for (size_t i = 0; i < symbols.size(); ++i)
            table->GetCellAt(int(i) + 1, 1)->SetContent(std::move(symbols[i]));
        first.AddTail(table.release());
        break;
    }
    }
    for (int p = 0; p < pages->GetCount(); ++p) {
        for (CLxObj* obj : pages->GetAt(p)->objects)
            obj->SetDocument(&doc);
    }
    WriteLayoutFile(doc, path);
}

}  // namespace

TEST_F(LxSymbolBudgetTest, ALayoutOverTheBudgetIsRefusedWhereverItsBarcodesLie)
{
    // Copies of one QR Code forced to version 40, as many as the budget takes: the layout opens
    // with every symbol built; one more and it is refused with the budget's message, having
    // built no symbol past the budget.
    const BudgetBound<LxSymbolBudget> bound(kSymbolBudget);
    const qint64 perCopy = LxSymbolBudget::kObjectCost + kVersion40Modules;
    const int copies = int(kSymbolBudget / perCopy);
    ASSERT_GE(copies, 4);
    const struct {
        const char* name;
        Place place;
    } places[] = {{"page", Place::Page},
                  {"every sheet", Place::EverySheet},
                  {"group", Place::Group},
                  {"table cells", Place::TableCells}};
    for (const auto& p : places) {
        for (const char* format : {"lbx", "lbl"}) {
            for (const int extra : {0, 1}) {
                SCOPED_TRACE(testing::Message() << p.name << " " << format << " +" << extra);
                const QString path = Path(QStringLiteral("copies.%1").arg(QLatin1String(format)));
                // The last symbol differs from the copies: it is read last.
                SaveCopies(path, p.place, FreshDigits(16), copies - 1 + extra, 16);
                MessageRecorder messages;
                const int64_t before = EncoderRuns();
                CLxDoc doc;
                ASSERT_TRUE(doc.InitNewDocument(FALSE));
                const BOOL opened = doc.OnOpenDocument(path);
                const std::vector<const CBcdObj*> barcodes = Barcodes(doc);
                if (extra == 0) {
                    ASSERT_TRUE(opened);
                    EXPECT_TRUE(messages.messages.empty());
                    ASSERT_EQ(barcodes.size(), size_t(copies));
                    for (const CBcdObj* barcode : barcodes)
                        EXPECT_EQ(barcode->DataState(), LxBcd::QrCode);
                    // The copies share their symbol.
                    EXPECT_EQ(EncoderRuns() - before, 2);
                    continue;
                }
                EXPECT_FALSE(opened);
                EXPECT_TRUE(barcodes.empty());
                ASSERT_EQ(messages.messages.size(), 1u);
                EXPECT_EQ(messages.messages[0].text, LxSymbolBudget::Message(LxSymbolBudget::TooLarge));
                // The copies were built, the different last one not.
                EXPECT_EQ(EncoderRuns() - before, 1);
            }
        }
    }
}

TEST_F(LxSymbolBudgetTest, OlderFormatsBuildNoMoreThanTheBudgetOfDifferentSymbols)
{
    // QR Codes of 1,000 digits each, all different, a few more than the budget takes: the
    // archive builds those that fit and refuses the layout. The oldest format's QR Codes are
    // of model 1, which no symbol is made of: each is charged what its data takes at least
    // before its encoding fails, and the budget stops them the same way.
    const BudgetBound<LxSymbolBudget> bound(kSymbolBudget);
    const auto measure = [](const LxObjPtr& obj) {
        const LxSymbolBudget::Scope scope;
        static_cast<CBcdObj*>(obj.get())->BuildSymbol();
        return scope.Charged();
    };
    constexpr int length = 1000;
    const int fit = int(kSymbolBudget / measure(UnbuiltQrCode(FreshDigits(length))));
    SaveObjects(Path(QStringLiteral("different.lbl")), fit + 3,
                [&](int) { return UnbuiltQrCode(FreshDigits(length)); });

    // Barcode records (type 2) of QR Codes (record type 64): the type, the 20-byte block with
    // the data's length at 10, and the data.
    constexpr int oldLength = 4000;
    const int oldFit = int(kSymbolBudget / (LxSymbolBudget::kObjectCost + 3 * oldLength));
    std::vector<LegacyLayoutBuilder::Object> records;
    for (int i = 0; i < oldFit + 3; ++i) {
        LegacyLayoutBuilder::Object record;
        record.type = 2;
        record.extra = QByteArray(22, '\0') + FreshDigits(oldLength).toLatin1();
        LegacyLayoutBuilder::Put16(record.extra, 0, 64);
        LegacyLayoutBuilder::Put16(record.extra, 2 + 10, oldLength);
        records.push_back(record);
    }
    QFile oldest(Path(QStringLiteral("oldest.lbl")));
    ASSERT_TRUE(oldest.open(QIODevice::WriteOnly));
    oldest.write(LegacyLayoutBuilder::OnePage(records));
    oldest.close();

    for (const auto& [name, most] : {std::pair{"different.lbl", fit}, std::pair{"oldest.lbl", oldFit}}) {
        SCOPED_TRACE(name);
        MessageRecorder messages;
        const int64_t before = EncoderRuns();
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        EXPECT_FALSE(doc.OnOpenDocument(Path(QString::fromLatin1(name))));
        // The symbol that passed the budget was encoded before its size was known.
        EXPECT_GE(EncoderRuns() - before, most);
        EXPECT_LE(EncoderRuns() - before, most + 1);
        EXPECT_TRUE(Barcodes(doc).empty());
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, LxSymbolBudget::Message(LxSymbolBudget::TooLarge));
    }
}

TEST_F(LxSymbolBudgetTest, SymbolsLargerThanTheirDataAndLinkedCopiesAreChargedByTheirSize)
{
    // Layouts of small files whose symbols are large: a forced size, a series, a link that
    // hands one parent's text to many children; somewhat more of each than the budget takes
    // (a file of thousands is refused the same way, its further barcodes unbuilt). Each is
    // refused with the message that names what is too much, after at most the budget's worth
    // of symbols; the new encodings (every symbol's data differs) are counted. A quarter of
    // the real budget takes one series of 16 QR Codes of version 40.
    constexpr qint64 kQuarter = LxSymbolBudget::kMaxCost / 4;
    const BudgetBound<LxSymbolBudget> bound(kQuarter);
    const auto qr = [](int) { return Version40QrCode(FreshLetters(16)); };
    const auto qrSeries = [](int) {
        auto obj = UnbuiltBarcode(LxBcd::QrCode, FreshLetters(32));
        obj->m_qrCode.VersionAuto = 0;
        obj->m_qrCode.Version = 40;
        obj->m_qrCode.JointFlag = 1;
        obj->m_qrCode.JointData = 16;
        return LxObjPtr(obj.release());
    };
    const auto pdf417 = [](int joint) {
        return [joint](int) {
            auto obj = UnbuiltBarcode(LxBcd::Pdf417, FreshLetters(32));
            obj->m_pdf417.RowAuto = obj->m_pdf417.ColAuto = 0;
            obj->m_pdf417.Row = obj->m_pdf417.Col = 30;
            obj->m_pdf417.JointFlag = joint > 1;
            obj->m_pdf417.JointData = joint;
            return LxObjPtr(obj.release());
        };
    };
    const auto aztec = [](int) {
        auto obj = UnbuiltBarcode(LxBcd::Aztec, FreshLetters(32));
        obj->m_aztec.SymbolSizeAutoMinimize = 0;
        obj->m_aztec.SymbolSize = 32;
        return LxObjPtr(obj.release());
    };
    const auto maxiCode = [](int) { return LxObjPtr(UnbuiltBarcode(LxBcd::MaxiCode, FreshLetters(32)).release()); };
    const auto code128 = [](int) {
        return LxObjPtr(UnbuiltBarcode(LxBcd::Code128, QStringLiteral("12345")).release());
    };
    // One QR Code parent of 1,200 letters whose children store "x".
    const QString parentText = FreshLetters(1200);
    const auto qrChildren = [&](int i) {
        return i == 0 ? Linked(UnbuiltQrCode(parentText), LxLink::Parent, 1)
                      : Linked(UnbuiltQrCode(QStringLiteral("x")), LxLink::Child, 1);
    };
    // Text parents of 1,200 different letters, each with a QR Code child.
    const auto textParents = [](int i) {
        return i % 2 == 0 ? Linked(TextOf(FreshLetters(1200)), LxLink::Parent, i / 2 + 1)
                          : Linked(UnbuiltQrCode(QStringLiteral("x")), LxLink::Child, i / 2 + 1);
    };
    constexpr qint64 pdf417Modules = 30 * (17 * 30 + 69);
    const struct {
        const char* name;
        std::function<LxObjPtr(int)> make;
        int objects;
        // What one symbol's encoding takes at least, and the symbols an object asks for.
        qint64 modules;
        int symbols;
        LxSymbolBudget::Excess excess;
    } cases[] = {
        {"QR Codes of version 40", qr, 20, kVersion40Modules, 1, LxSymbolBudget::TooLarge},
        {"series of 16 QR Codes of version 40", qrSeries, 2, kVersion40Modules / 4, 16, LxSymbolBudget::TooLarge},
        {"PDF417 of 30 x 30", pdf417(1), 33, pdf417Modules, 1, LxSymbolBudget::TooLarge},
        {"Aztec Codes of 32 layers", aztec, 25, 151 * 151, 1, LxSymbolBudget::TooLarge},
        {"MaxiCodes", maxiCode, 75, 990 * LxSymbolBudget::kHexagonCost, 1, LxSymbolBudget::TooLarge},
        {"a QR Code parent of 50 QR Code children", qrChildren, 51, 1, 1, LxSymbolBudget::TooLarge},
        {"50 text parents with a QR Code child each", textParents, 100, 57 * 57, 1, LxSymbolBudget::TooLarge},
        {"small Code 128 barcodes", code128, 1250, 1, 0, LxSymbolBudget::TooManyBarcodes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("hostile.lbx"));
        SaveObjects(path, c.objects, c.make);
        MessageRecorder messages;
        const int64_t before = EncoderRuns();
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        EXPECT_FALSE(doc.OnOpenDocument(path));
        const int64_t runs = EncoderRuns() - before;
        EXPECT_LE(runs, kQuarter / c.modules + c.symbols);
        EXPECT_TRUE(Barcodes(doc).empty());
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(doc.m_readOverBudget.excess, c.excess);
        EXPECT_EQ(messages.messages[0].text, LxSymbolBudget::Message(doc.m_readOverBudget));
    }
    // A layout the program handles at once is not refused: 2,049 small barcodes, a quarter of
    // them in a quarter of the budget.
    const QString path = Path(QStringLiteral("small.lbx"));
    SaveObjects(path, 513, code128);
    MessageRecorder messages;
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    EXPECT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(Barcodes(doc).size(), 513u);
}

TEST_F(LxSymbolBudgetTest, LinearPostalAndDataBarSymbolsAreChargedByTheirSize)
{
    // Each symbol that the linear, postal, GS1 DataBar and GS1 Composite builders make is
    // charged by its modules, at least so many for its data, and by every character of its
    // human-readable text when it shows it. Copies of it up to the budget open; one more is
    // refused.
    const BudgetBound<LxSymbolBudget> bound(kSymbolBudget);
    const auto linear = [](int protocol) {
        return [protocol](CBcdObj& o, bool text) {
            o.m_style.Protocol = protocol;
            o.m_style.Char = text;
        };
    };
    const QString digits90 = FreshDigits(90);
    const QString letters50 = QStringLiteral("CardenoPrintsContactsOntoLabelsThroughLayoutsToday");
    const struct {
        const char* name;
        std::function<void(CBcdObj&, bool)> settings;
        QString data;
        qint64 modules;  // at least
        int glyphs;
    } cases[] = {
        {"Interleaved 2 of 5 of 90 digits", linear(LxBcd::Itf25), digits90, 90 * 7, 90},
        {"Code 128 of 50 letters", linear(LxBcd::Code128), letters50, 50 * 11, 50},
        {"POSTNET of 11 digits", linear(LxBcd::Postnet), QStringLiteral("12345678901"), 11 * 5, 0},
        {"a customer barcode", linear(LxBcd::Customer), QStringLiteral("1234567-12-34"), 67, 0},
        {"GS1 DataBar Expanded",
         [](CBcdObj& o, bool text) {
             o.m_style.Protocol = LxBcd::DataBar;
             o.m_rss.Model = 5;
             o.m_rss.Auto01 = 0;
             o.m_rss.Char = text;
         },
         QStringLiteral("(01)00012345678905(10)ABCDEFGHIJKLMNOPQRST"), 20 * 5, 42},
        {"GS1 Composite of a CC-C part",
         [](CBcdObj& o, bool text) {
             o.m_style.Protocol = LxBcd::Gs1Composite;
             o.m_gs1Composite.Model = 24;
             o.m_gs1Composite.Char = text;
         },
         QStringLiteral("(01)00012345678905\r\n(10)ABCDEFGHIJKLMNOPQRST(21)0123456789ABCDEFGHIJ"), 10 * 17 * 4, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&c](bool text) {
            auto obj = UnbuiltBarcode(LxBcd::Code39, c.data);
            c.settings(*obj, text);
            return obj;
        };
        const auto shown = make(true), hidden = make(false);
        const qint64 charge = BuildCharge(*shown);
        ASSERT_EQ(shown->DataState(), shown->m_style.Protocol) << shown->StateMessage().constData();
        EXPECT_EQ(charge - BuildCharge(*hidden), c.glyphs * LxSymbolBudget::kGlyphCost);
        EXPECT_GE(charge, LxSymbolBudget::kObjectCost + c.modules + c.glyphs * LxSymbolBudget::kGlyphCost);

        // Layouts of symbols whose objects are most of their charge are refused for their
        // number, as the count message shows.
        if (charge < 2 * LxSymbolBudget::kObjectCost)
            continue;
        const qint64 fit = kSymbolBudget / charge;
        for (const qint64 copies : {fit, fit + 1}) {
            const QString path = Path(QStringLiteral("linear.lbx"));
            SaveObjects(path, int(copies), [&](int) { return LxObjPtr(make(true).release()); });
            MessageRecorder messages;
            CLxDoc doc;
            ASSERT_TRUE(doc.InitNewDocument(FALSE));
            EXPECT_EQ(doc.OnOpenDocument(path) != FALSE, copies == fit);
            if (copies == fit) {
                EXPECT_TRUE(messages.messages.empty());
                continue;
            }
            // The last copy may be refused part way through its charge.
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].text, LxSymbolBudget::Message(doc.m_readOverBudget));
            EXPECT_GE(doc.m_readOverBudget.barcodes, fit);
            EXPECT_LE(doc.m_readOverBudget.barcodes, fit + 1);
        }
    }
}

TEST_F(LxSymbolBudgetTest, AFittedSeriesIsChargedAsTheSameFixedSeries)
{
    // A series fitted to the label asks for symbols it has encoded again (the search's trial
    // symbols, then the series it keeps), and a PDF417 series for its first and last symbol
    // before all of them: a build charges each symbol once. Another build of the same object
    // charges them again.
    using Settings = std::function<void(CBcdObj&)>;
    const Settings fitted = [](CBcdObj& o) { o.m_qrCode.JointFlag = o.m_qrCode.JointAuto = 1; };
    const auto fixed = [](int count) -> Settings {
        return [count](CBcdObj& o) {
            o.m_qrCode.JointFlag = o.m_pdf417.JointFlag = count > 1;
            o.m_qrCode.JointData = o.m_pdf417.JointData = count;
        };
    };
    const struct {
        const char* name;
        int protocol;
        int extent;  // along the series; 0 no label
        Settings first, second;
        int count;
        qint64 modules;  // 0: those of the PDF417 symbols
    } cases[] = {
        {"a version-40 QR Code that needs no series", LxBcd::QrCode, 2000, fitted, fixed(1), 1, kVersion40Modules},
        {"16 QR Codes of version 40 on a tape", LxBcd::QrCode, 512, fitted, fixed(16), 16, 16 * kVersion40Modules},
        {"a PDF417 series of 3", LxBcd::Pdf417, 0, fixed(3), fixed(3), 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CLxDoc> label = c.extent ? LabelOf(c.extent) : nullptr;
        const QString text = FreshLetters(32);
        qint64 charged[2] = {};
        for (int i = 0; i < 2; ++i) {
            const auto barcode = UnbuiltBarcode(c.protocol, text);
            barcode->m_qrCode.VersionAuto = 0;
            barcode->m_qrCode.Version = 40;
            barcode->m_qrCode.CellSize = 2;
            barcode->SetDocument(label.get());
            (i == 0 ? c.first : c.second)(*barcode);
            charged[i] = BuildCharge(*barcode);
            ASSERT_EQ(barcode->DataState(), c.protocol);
            qint64 modules = c.modules;
            if (c.protocol == LxBcd::Pdf417) {
                EXPECT_EQ(barcode->m_pdfBlocks.size(), size_t(c.count));
                for (const _PDFCELL& block : barcode->m_pdfBlocks)
                    modules += qint64(block.rows) * block.width;
            } else {
                EXPECT_EQ(barcode->m_nSymbolCount, c.count);
            }
            EXPECT_EQ(charged[i], LxSymbolBudget::kObjectCost + modules);
            // The count stays chosen for the next build, which charges what the first did.
            EXPECT_EQ(BuildCharge(*barcode), charged[i]);
        }
        EXPECT_EQ(charged[0], charged[1]);
    }
}

TEST_F(LxSymbolBudgetTest, TheCountMessageNamesHowManyBarcodesOfTheirSizeALayoutHolds)
{
    // QR Codes of one letter, each charged its object and its 21 x 21 modules: a layout over
    // the budget by one of them or by hundreds is told how many of them one layout holds. The
    // budget is set to hold 1,000 of them (the real one holds 2,200).
    const BudgetBound<LxSymbolBudget> bound(1000 * (LxSymbolBudget::kObjectCost + 21 * 21));
    const qint64 holds = 1000;
    // Written as the program writes its other counts: in the user's number format.
    LxLocale::SetUserLocaleName(QStringLiteral("en_US"));
    const auto restore = qScopeGuard([] { LxLocale::SetUserLocaleName(QString()); });
    for (const qint64 count : {holds, holds + 1, holds + 400}) {
        SCOPED_TRACE(count);
        const QString path = Path(QStringLiteral("small.lbx"));
        SaveObjects(path, int(count), [](int) { return UnbuiltQrCode(QStringLiteral("x")); });
        MessageRecorder messages;
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        const BOOL opened = doc.OnOpenDocument(path);
        if (count == holds) {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(messages.messages.empty());
            continue;
        }
        EXPECT_FALSE(opened);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text,
                  LxSymbolBudget::Message(LxSymbolBudget::Refused(LxSymbolBudget::TooManyBarcodes, holds)));
        EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("about 1,000 barcodes")))
            << messages.messages[0].text.toStdString();
    }
}

TEST(LxSymbolBudget, TheInnermostScopeIsChargedAndTellsWhatWasTooMuch)
{
    // Outside every scope a build always goes ahead.
    EXPECT_TRUE(LxSymbolBudget::Charge(LxSymbolBudget::kMaxCost + 1));
    EXPECT_TRUE(LxSymbolBudget::ChargeObject());
    EXPECT_FALSE(LxSymbolBudget::Exceeded());
    const LxSymbolBudget::Scope outer;
    ASSERT_TRUE(LxSymbolBudget::Charge(100));
    {
        // Barcodes of no modules fill a scope of their own: one more is refused for their
        // number, and so is every later charge, however small.
        const LxSymbolBudget::Scope inner;
        const qint64 most = LxSymbolBudget::kMaxCost / LxSymbolBudget::kObjectCost;
        for (qint64 i = 0; i < most; ++i)
            ASSERT_TRUE(LxSymbolBudget::ChargeObject()) << i;
        EXPECT_FALSE(inner.Exceeded());
        EXPECT_FALSE(LxSymbolBudget::ChargeObject());
        EXPECT_EQ(inner.Refusal().excess, LxSymbolBudget::TooManyBarcodes);
        EXPECT_EQ(inner.Refusal().barcodes, most);
        EXPECT_TRUE(LxSymbolBudget::Message(inner.Refusal()).contains(LxLocale::User().toString(most)));
        EXPECT_TRUE(LxSymbolBudget::Exceeded());
        EXPECT_FALSE(LxSymbolBudget::Charge(0));
        EXPECT_EQ(inner.Charged(), most * LxSymbolBudget::kObjectCost);
    }
    EXPECT_FALSE(outer.Exceeded());
    EXPECT_EQ(outer.Charged(), 100);
    // A symbol smaller than its estimate gives the rest back.
    EXPECT_TRUE(LxSymbolBudget::Charge(-40));
    EXPECT_EQ(outer.Charged(), 60);
    // A few barcodes of large symbols are too large, not too many.
    EXPECT_TRUE(LxSymbolBudget::ChargeObject());
    EXPECT_TRUE(LxSymbolBudget::Charge(LxSymbolBudget::kMaxCost - 60 - LxSymbolBudget::kObjectCost));
    EXPECT_FALSE(LxSymbolBudget::Charge(1));
    EXPECT_EQ(outer.Refusal().excess, LxSymbolBudget::TooLarge);
    EXPECT_NE(LxSymbolBudget::Message(LxSymbolBudget::TooLarge),
              LxSymbolBudget::Message(LxSymbolBudget::TooManyBarcodes));
}

TEST(LxSymbolBudget, ABuildChargesEachSymbolOnceAndEveryBuildChargesItAgain)
{
    // `made` answers each request with 30 modules, or with none for "failed".
    int makes = 0;
    const auto ask = [&makes](const char* request) {
        return LxSymbolBudget::ChargeSymbol(QByteArray(request), 10, [&makes, request]() -> std::optional<qint64> {
            ++makes;
            return qstrcmp(request, "failed") == 0 ? std::nullopt : std::optional<qint64>(30);
        });
    };
    const LxSymbolBudget::Scope scope;
    {
        const LxSymbolBudget::Build build;
        EXPECT_TRUE(ask("a"));
        EXPECT_TRUE(ask("a"));
        EXPECT_TRUE(ask("b"));
        // A request that made nothing keeps what it was charged before, once.
        EXPECT_TRUE(ask("failed"));
        EXPECT_TRUE(ask("failed"));
        EXPECT_EQ(scope.Charged(), 30 + 30 + 10);
        {
            // A linked child's build asks on its own account.
            const LxSymbolBudget::Build child;
            EXPECT_TRUE(ask("a"));
            EXPECT_EQ(scope.Charged(), 30 + 30 + 10 + 30);
        }
        EXPECT_TRUE(ask("b"));
        EXPECT_EQ(scope.Charged(), 30 + 30 + 10 + 30);
    }
    {
        const LxSymbolBudget::Build again;
        EXPECT_TRUE(ask("a"));
    }
    // Outside every build each request is charged.
    EXPECT_TRUE(ask("a"));
    EXPECT_EQ(scope.Charged(), 30 + 30 + 10 + 30 + 30 + 30);
    // Every request was answered, charged or not.
    EXPECT_EQ(makes, 9);
    // Past the budget a request is refused whether the build charged it before or not.
    const LxSymbolBudget::Build build;
    EXPECT_TRUE(ask("c"));
    EXPECT_FALSE(LxSymbolBudget::Charge(LxSymbolBudget::kMaxCost));
    EXPECT_FALSE(ask("c"));
    EXPECT_FALSE(ask("d"));
}

TEST_F(LxSymbolBudgetTest, AsManyLinearBarcodesAsItAdmitsPrintWellWithinThePageBound)
{
    // A group of copies of each kind of linear symbol with its text, printed into a PDF page
    // and counted as the page's drawing counts it: as many as the budget admits take no more
    // than a quarter of the page's bound, and their text reaches the page as text, not as
    // outlines written anew for every symbol.
    const auto linear = [](int protocol) { return [protocol](CBcdObj& o) { o.m_style.Protocol = protocol; }; };
    const struct {
        const char* name;
        std::function<void(CBcdObj&)> settings;
        QString data;
    } cases[] = {
        {"Code 128 of 5 digits", linear(LxBcd::Code128), QStringLiteral("12345")},
        {"Code 39 of 85 characters", linear(LxBcd::Code39), QStringLiteral("CARDENO-39").repeated(9).left(85)},
        {"Interleaved 2 of 5 of 90 digits", linear(LxBcd::Itf25), FreshDigits(90)},
        {"EAN-13", linear(LxBcd::Ean13), QStringLiteral("590123412345")},
        {"GS1 DataBar",
         [](CBcdObj& o) {
             o.m_style.Protocol = LxBcd::DataBar;
             o.m_rss.Model = 0;
             o.m_rss.Auto01 = 1;
         },
         QStringLiteral("0123456789012")},
        {"GS1 Composite of a CC-A part",
         [](CBcdObj& o) {
             o.m_style.Protocol = LxBcd::Gs1Composite;
             o.m_gs1Composite.Model = 0;
             o.m_gs1Composite.Auto01 = 1;
         },
         QStringLiteral("0123456789012\r\n10ABC123")},
    };
    constexpr int kSample = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&c]() {
            auto obj = UnbuiltBarcode(LxBcd::Code39, c.data);
            c.settings(*obj);
            obj->m_style.Char = 1;
            return obj;
        };
        const auto one = make();
        const qint64 admitted = LxSymbolBudget::kMaxCost / BuildCharge(*one);
        ASSERT_EQ(one->DataState(), one->m_style.Protocol) << one->StateMessage().constData();

        auto group = MakeLxObj<CGrpObj>();
        for (int i = 0; i < kSample; ++i) {
            auto copy = make();
            copy->BuildSymbol();
            group->AddObject(copy.release());
        }
        const PaintCounts counts = PrintCounted(*group, QSizeF(1440, 288), 300);
        ASSERT_FALSE(counts.stopped);
        EXPECT_EQ(counts.paths, 0);
        EXPECT_GE(counts.texts, kSample);
        EXPECT_LT(counts.pageWork / kSample * admitted, LxDC::kMaxPageWork / 4)
            << admitted << " of " << counts.pageWork / kSample;
    }
}
