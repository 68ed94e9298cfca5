// The barcode work a layout may ask for: a layout whose barcodes hold more data than the
// budget, wherever they lie, is refused with the budget's message; a package before any symbol
// is built, an older layout after building at most the budget's worth. A layout at the budget
// opens whole.
#include "layout/files/LegacyLayoutBuilder.h"
#include "layout/EveryClassLayout.h"

#include "barcode/AztecSeries.h"
#include "barcode/BcdObj.h"
#include "barcode/LxCode2D.h"
#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "graphics/GrpObj.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "layout/files/LxSymbolBudget.h"
#include "table/TableCell.h"
#include "table/TableObj.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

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
    return LxCode2D::EncoderRuns() + AztecSeries::EncoderRuns();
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

// A QR Code holding the text, not built: building it here would keep its symbol for the read.
LxObjPtr UnbuiltQrCode(const QString& text)
{
    auto obj = MakeLxObj<CBcdObj>(RECT(100, 100, 1000, 1000));
    obj->m_style.Protocol = LxBcd::QrCode;
    obj->m_qrCode.Level = 0;
    obj->m_strTextW = text;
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

// Where the copies of a symbol lie in a layout.
enum class Place { Page, EverySheet, Group, TableCells };

// A layout of `count` copies of `text` and one QR Code of `rest` further digits.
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
        symbols.push_back(UnbuiltQrCode(text));
    symbols.push_back(UnbuiltQrCode(FreshDigits(rest)));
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
    // Copies of one QR Code of 4,000 digits and one more of the rest: at the budget the layout
    // opens with every symbol built; one byte more and it is refused with the budget's message,
    // a package before any symbol is built.
    constexpr int length = 4000;
    const int copies = int(LxSymbolBudget::kMaxBytes / length);
    const int rest = int(LxSymbolBudget::kMaxBytes % length);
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
                SaveCopies(path, p.place, FreshDigits(length), copies, rest + extra);
                MessageRecorder messages;
                const int64_t before = EncoderRuns();
                CLxDoc doc;
                ASSERT_TRUE(doc.InitNewDocument(FALSE));
                const BOOL opened = doc.OnOpenDocument(path);
                const std::vector<const CBcdObj*> barcodes = Barcodes(doc);
                if (extra == 0) {
                    ASSERT_TRUE(opened);
                    EXPECT_TRUE(messages.messages.empty());
                    ASSERT_EQ(barcodes.size(), size_t(copies + 1));
                    for (const CBcdObj* barcode : barcodes)
                        EXPECT_EQ(barcode->DataState(), LxBcd::QrCode);
                    // The copies share their symbol.
                    EXPECT_EQ(EncoderRuns() - before, 2);
                    continue;
                }
                EXPECT_FALSE(opened);
                EXPECT_TRUE(barcodes.empty());
                ASSERT_EQ(messages.messages.size(), 1u);
                EXPECT_EQ(messages.messages[0].text, LxSymbolBudget::Message());
                EXPECT_TRUE(
                    messages.messages[0].text.contains(QStringLiteral(" %1 KB ").arg(LxSymbolBudget::kMaxBytes >> 10)));
                if (QLatin1String(format) == u"lbx") {
                    EXPECT_EQ(EncoderRuns() - before, 0);
                } else {
                    // Only the copies were built: the last symbol passed the budget.
                    EXPECT_EQ(EncoderRuns() - before, 1);
                }
            }
        }
    }
}

TEST_F(LxSymbolBudgetTest, OlderFormatsBuildNoMoreThanTheBudgetOfDifferentSymbols)
{
    // Twenty QR Codes of 4,000 digits each, all different: 80,000 bytes. The archive and the
    // oldest format build those that fit, 16, and refuse the layout.
    constexpr int length = 4000;
    constexpr int count = 20;
    const int64_t fit = LxSymbolBudget::kMaxBytes / length;
    ASSERT_LT(fit, count);

    CLxDoc written;
    ASSERT_TRUE(written.InitNewDocument(FALSE));
    for (int i = 0; i < count; ++i) {
        written.GetCurrentPage()->objects.AddTail(UnbuiltQrCode(FreshDigits(length)).release());
        written.GetCurrentPage()->objects.GetTail()->SetDocument(&written);
    }
    WriteLayoutFile(written, Path(QStringLiteral("different.lbl")));

    // Barcode records (type 2) of QR Codes (record type 64): the type, the 20-byte block with
    // the data's length at 10, and the data.
    std::vector<LegacyLayoutBuilder::Object> records;
    for (int i = 0; i < count; ++i) {
        LegacyLayoutBuilder::Object record;
        record.type = 2;
        record.extra = QByteArray(22, '\0') + FreshDigits(length).toLatin1();
        LegacyLayoutBuilder::Put16(record.extra, 0, 64);
        LegacyLayoutBuilder::Put16(record.extra, 2 + 10, length);
        records.push_back(record);
    }
    QFile oldest(Path(QStringLiteral("oldest.lbl")));
    ASSERT_TRUE(oldest.open(QIODevice::WriteOnly));
    oldest.write(LegacyLayoutBuilder::OnePage(records));
    oldest.close();

    for (const char* name : {"different.lbl", "oldest.lbl"}) {
        SCOPED_TRACE(name);
        MessageRecorder messages;
        const int64_t before = EncoderRuns();
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        EXPECT_FALSE(doc.OnOpenDocument(Path(QString::fromLatin1(name))));
        EXPECT_EQ(EncoderRuns() - before, fit);
        EXPECT_TRUE(Barcodes(doc).empty());
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, LxSymbolBudget::Message());
    }
}

TEST(LxSymbolBudget, EachBarcodeCountsAtLeastItsObjectsShareAndTheInnermostScopeIsCharged)
{
    EXPECT_TRUE(LxSymbolBudget::Charge(LxSymbolBudget::kMaxBytes + 1));  // outside every scope
    const LxSymbolBudget::Scope outer;
    ASSERT_TRUE(LxSymbolBudget::Charge(100));
    {
        // 2,048 barcodes of no data fill a scope of their own; one more is refused, and so is
        // every later one, however small.
        const LxSymbolBudget::Scope inner;
        const int most = int(LxSymbolBudget::kMaxBytes / LxSymbolBudget::kMinObjectBytes);
        for (int i = 0; i < most; ++i)
            ASSERT_TRUE(LxSymbolBudget::Charge(0)) << i;
        EXPECT_FALSE(inner.Exceeded());
        EXPECT_FALSE(LxSymbolBudget::Charge(0));
        EXPECT_TRUE(inner.Exceeded());
        EXPECT_EQ(inner.Charged(), LxSymbolBudget::kMaxBytes);
    }
    EXPECT_FALSE(outer.Exceeded());
    EXPECT_EQ(outer.Charged(), 100);
    EXPECT_TRUE(LxSymbolBudget::Charge(LxSymbolBudget::kMaxBytes - 100));
    EXPECT_FALSE(LxSymbolBudget::Charge(1));
    EXPECT_TRUE(outer.Exceeded());
}
