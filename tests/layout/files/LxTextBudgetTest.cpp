// The text a layout may lay out: every text is charged its characters where it is laid out,
// wherever it lies, copies of one text as much as the first; a layout or a record past the
// budget is refused with a message that names text, and what it lays out stops at the budget.
// The layouts' tests set the budget small and reach it with small layouts.
#include "layout/ObjectTestSupport.h"
#include "layout/EveryClassLayout.h"
#include "platform/LxWorkProbe.h"

#include "common/BudgetBound.h"

#include "graphics/GrpObj.h"
#include "layout/LayoutPage.h"
#include "layout/files/LxSymbolBudget.h"
#include "layout/files/HostilePackages.h"
#include "layout/files/LxTextBudget.h"
#include "layout/files/TextBudgetRead.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/TextObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A data source whose every field holds the same value.
class ValueLink : public FakeMergeLink {
public:
    int GetRecordCount() override { return 1; }
    QString GetMergeFieldText(LxMergeField*, int) override { return value; }
    QString value;
};

// The budget of the layouts' tests: a quarter of the real one.
constexpr qint64 kTextBudget = LxTextBudget::kMaxCost / 4;

class LxTextBudgetTest : public ObjectTest {
private:
    BudgetBound<LxTextBudget> m_bound{kTextBudget};
};

enum class Holder { Group, Cells };

// A layout of `count` texts of `length` letters each, all alike, in one group or in the tiny
// cells of tables of `perTable` (each letter a line of its own there).
void SaveTexts(const QString& path, Holder place, int count, int length, int perTable = 100)
{
    QString letters;
    for (int i = 0; i < length; ++i)
        letters += QLatin1Char(char('a' + i % 26));
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    std::vector<LxObjPtr> texts;
    for (int i = 0; i < count; ++i) {
        auto text = MakeLxObj<CTextObj>(RECT(100, 100, 2000, 400));
        text->SetText(letters, 0);
        texts.push_back(std::move(text));
    }
    std::vector<LxObjPtr> containers;
    if (place == Holder::Group) {
        auto group = MakeLxObj<CGrpObj>();
        for (LxObjPtr& text : texts)
            group->AddObject(text.release());
        containers.push_back(std::move(group));
    }
    for (int first = 0; place == Holder::Cells && first < count; first += perTable) {
        const int columns = std::min(count - first, perTable);
        auto table = MakeLxObj<CTableObj>(RECT(100, 100, 100 + 30 * columns, 3100));
        table->m_nColumns = columns;
        table->m_nRows = 1;
        table->InitGrid(0, 0, 0);
        table->BuildCells();
        for (int i = 0; i < columns; ++i)
            table->GetCellAt(i + 1, 1)->SetContent(std::move(texts[size_t(first) + size_t(i)]));
        containers.push_back(std::move(table));
    }
    for (LxObjPtr& container : containers) {
        container->SetDocument(&doc);
        doc.GetCurrentPage()->objects.AddTail(container.release());
    }
    WriteLayoutFile(doc, path);
}

// A length of 1/720 inch as a package writes it.
QByteArray Points(int units)
{
    return QByteArray::number(units / 10) + (units % 10 ? "." + QByteArray::number(units % 10) : "") + "pt";
}

// A layout package of one table `width` x `height` (1/720 inch) of `columns` x `rows` cells,
// each holding a text of the characters `cellText` gives for the cell's index, row by row:
// written as small as the reader takes, as a large grid must be to stay within the package's
// bounds.
void SaveTable(const QString& path, int columns, int rows, int width, int height, QString (*cellText)(int))
{
    QByteArray xs, ys, cells;
    for (int i = 0; i <= columns; ++i)
        xs += (i ? " " : "") + Points(width * i / columns);
    for (int i = 0; i <= rows; ++i)
        ys += (i ? " " : "") + Points(height * i / rows);
    for (int i = 0; i < columns * rows; ++i) {
        const QByteArray text = cellText(i).toUtf8();
        cells += "<table:cell addressX=\"" + QByteArray::number(i % columns + 1) + "\" addressY=\"" +
                 QByteArray::number(i / columns + 1) + "\"><text:text><lx:data>" + text +
                 "</lx:data><text:stringItem charLen=\"" + QByteArray::number(text.size()) +
                 "\"/></text:text></table:cell>";
    }
    const QByteArray base = "http://schemas.quenral.com/lumarix/2007/lbx/";
    const QByteArray label =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lx:document xmlns:lx=\"" + base + "main\" xmlns:style=\"" + base +
        "style\" xmlns:text=\"" + base + "text\" xmlns:table=\"" + base +
        "table\" version=\"1.4\"><lx:body><style:sheet name=\"Sheet1\"><lx:objects><table:table>"
        "<lx:objectStyle x=\"2pt\" y=\"2pt\" width=\"" +
        Points(width) + "\" height=\"" + Points(height) + "\"/><table:tableStyle row=\"" + QByteArray::number(rows) +
        "\" column=\"" + QByteArray::number(columns) + "\" autoSize=\"false\" keepSize=\"true\"/>" +
        "<table:gridPosition x=\"" + xs + "\" y=\"" + ys + "\"/><table:cells>" + cells +
        "</table:cells></table:table></lx:objects></style:sheet></lx:body></lx:document>";
    ASSERT_TRUE(HostilePackages::WriteZip(path, {{"label.xml", label}}));
}

TextBudgetRead ReadLayout(const QString& path)
{
    // Every read lays its texts out anew: no layout is kept from the last one.
    CTextObj::ForgetSharedLayout();
    CLxDoc doc;
    return ReadChargingText(doc, path);
}

}  // namespace

TEST_F(LxTextBudgetTest, TheLongestTextsTheBudgetAdmitsOpenAndOneLetterMoreIsRefused)
{
    // Texts alike in one group: what a read charges grows by the same amount with each letter
    // more in every text, at least the letter of each text (copies of a layout count as much as
    // the first), at most a few layouts' worth.
    constexpr int kTexts = 100;
    const QString path = m_dir.filePath(QStringLiteral("texts.lbx"));
    SaveTexts(path, Holder::Group, kTexts, 10);
    const qint64 ten = ReadLayout(path).charged;
    SaveTexts(path, Holder::Group, kTexts, 11);
    const qint64 perLetter = ReadLayout(path).charged - ten;
    EXPECT_GE(perLetter, kTexts);
    EXPECT_LE(perLetter, 4 * kTexts);
    ASSERT_GT(perLetter, 0);

    const int longest = 10 + int((kTextBudget - ten) / perLetter);
    SaveTexts(path, Holder::Group, kTexts, longest);
    const TextBudgetRead at = ReadLayout(path);
    EXPECT_TRUE(at.opened);
    EXPECT_TRUE(at.messages.empty());
    EXPECT_EQ(at.charged, ten + (longest - 10) * perLetter);
    EXPECT_LE(at.charged, kTextBudget);

    SaveTexts(path, Holder::Group, kTexts, longest + 1);
    const TextBudgetRead over = ReadLayout(path);
    EXPECT_FALSE(over.opened);
    EXPECT_LE(over.charged, kTextBudget);
    ASSERT_EQ(over.messages.size(), 1u);
    EXPECT_EQ(over.messages[0].text, LxTextBudget::Message());
}

TEST_F(LxTextBudgetTest, TextsInTinyTableCellsAreChargedForEveryLineTheyMake)
{
    // The cells are narrower than a letter, so each text breaks into a line for every few
    // letters, and each line it keeps is charged: more than twice the letters, and a layout of
    // 20 texts of 250 letters is refused at a sixteenth of the real budget.
    constexpr qint64 kBudget = LxTextBudget::kMaxCost / 16;
    const BudgetBound<LxTextBudget> small(kBudget);
    constexpr int kTexts = 20;
    const QString path = m_dir.filePath(QStringLiteral("cells.lbx"));
    const struct {
        int letters;
        bool refused;
    } rows[] = {{10, false}, {250, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.letters);
        SaveTexts(path, Holder::Cells, kTexts, row.letters);
        const TextBudgetRead read = ReadLayout(path);
        EXPECT_LE(read.charged, kBudget);
        EXPECT_EQ(read.opened, !row.refused);
        if (!row.refused) {
            EXPECT_GE(read.charged, 2 * kTexts * row.letters);
            EXPECT_TRUE(read.messages.empty());
            continue;
        }
        ASSERT_EQ(read.messages.size(), 1u);
        EXPECT_EQ(read.messages[0].text, LxTextBudget::Message());
    }
}

TEST_F(LxTextBudgetTest, AReadStopsAtTheTextTheBudgetRefusesInEitherFormat)
{
    // Three tables of 20 texts of 100 letters at a sixteenth of the real budget: each text is
    // read as one line, and the first table's fitting of its texts to its tiny cells (a line a
    // letter) passes the budget. The
    // read goes no further: what the budget is still asked for after its refusal is the rest
    // of one layout of that one text (a run a line, and the empty line that ends it); no size
    // of it is searched, no later cell laid out, no later table read.
    constexpr int kLetters = 100;
    const BudgetBound<LxTextBudget> small(LxTextBudget::kMaxCost / 16);
    for (const char* suffix : {"lbx", "lbl"}) {
        SCOPED_TRACE(suffix);
        const QString path = m_dir.filePath(QStringLiteral("cells.") + QLatin1String(suffix));
        SaveTexts(path, Holder::Cells, 60, kLetters, 20);
        const qint64 refusedBefore = LxWorkProbe::Read("LxTextBudget.RefusedInAll");
        const TextBudgetRead read = ReadLayout(path);
        const qint64 refused = LxWorkProbe::Read("LxTextBudget.RefusedInAll") - refusedBefore;
        EXPECT_FALSE(read.opened);
        ASSERT_EQ(read.messages.size(), 1u);
        EXPECT_EQ(read.messages[0].text, LxTextBudget::Message());
        EXPECT_GE(refused, 1);
        EXPECT_LE(refused, kLetters + 1);
    }
}

TEST_F(LxTextBudgetTest, ATableReadStopsMakingCellsAtTheTextTheBudgetRefuses)
{
    // One table of 50 x 50 cells of 200 letters: the budget takes fewer than 1,311 such texts,
    // so the read is refused among its cells, and the cells after that are not made (the
    // contents of all 2,500 were made and dropped).
    constexpr int kSide = 50;
    constexpr int kLetters = 200;
    const QString path = m_dir.filePath(QStringLiteral("grid.lbx"));
    SaveTable(path, kSide, kSide, 5000, 5000, [](int) { return QString(kLetters, QLatin1Char('a')); });
    LxWorkProbe::Find("CTableCellList.CellsRead").Reset();
    const TextBudgetRead read = ReadLayout(path);
    EXPECT_FALSE(read.opened);
    ASSERT_EQ(read.messages.size(), 1u);
    EXPECT_EQ(read.messages[0].text, LxTextBudget::Message());
    EXPECT_LE(LxWorkProbe::Read("CTableCellList.CellsRead"), kTextBudget / kLetters + 1);
}

TEST_F(LxTextBudgetTest, ARecordStopsAtTheTextTheBudgetRefuses)
{
    // 80 texts in the tiny cells of one table, each bound to a field: at a sixteenth of the real
    // budget a record of 250 letters a value (a line a letter in each cell) is refused in one
    // of the first cells, and the rest of the record is not applied.
    constexpr int kLetters = 250;
    constexpr int kCells = 80;
    const BudgetBound<LxTextBudget> small(LxTextBudget::kMaxCost / 16);
    ValueLink link;
    link.value = QString(kLetters, QLatin1Char('w'));
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    doc.SetMergeLink(&link);
    auto* table = new CTableObj(RECT(100, 100, 100 + 30 * kCells, 3100));
    table->m_nColumns = kCells;
    table->m_nRows = 1;
    table->InitGrid(0, 0, 0);
    table->BuildCells();
    doc.AddObject(table, FALSE);
    for (int i = 0; i < kCells; ++i) {
        auto text = MakeLxObj<CTextObj>(RECT(100, 100, 2000, 400));
        text->SetMergeField(link.GetMergeField(0), 0);
        table->GetCellAt(i + 1, 1)->SetContent(std::move(text));
    }
    const qint64 refusedBefore = LxWorkProbe::Read("LxTextBudget.RefusedInAll");
    doc.ApplyMergeToObjects(TRUE, TRUE);
    const qint64 refused = LxWorkProbe::Read("LxTextBudget.RefusedInAll") - refusedBefore;
    EXPECT_EQ(doc.m_recordOverBudget.excess, LxSymbolBudget::TextTooLong);
    EXPECT_GE(refused, 1);
    EXPECT_LE(refused, kLetters + 1);
    doc.SetMergeLink(nullptr);
}

TEST_F(LxTextBudgetTest, ARecordOfLongValuesIsRefusedNamingTextAndEachRecordIsCountedOnItsOwn)
{
    // 100 texts bound to a field: values of 6,000 letters lay out 600,000 together; values of
    // 200 letters lay out far within the budget, record after record.
    ValueLink link;
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    doc.SetMergeLink(&link);
    std::vector<CTextObj*> texts;
    for (int i = 0; i < 100; ++i) {
        auto* text = new CTextObj(RECT(0, 0, 3000, 400));
        doc.AddObject(text, FALSE);
        text->SetMergeField(link.GetMergeField(0), 0);
        texts.push_back(text);
    }
    const struct {
        int letters;
        bool refused;
    } rows[] = {{200, false}, {200, false}, {6000, true}, {200, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.letters);
        link.value = QString(row.letters, QLatin1Char('w'));
        const qint64 before = LxTextBudget::ChargedInAll();
        doc.ApplyMergeToObjects(TRUE, TRUE);
        const qint64 charged = LxTextBudget::ChargedInAll() - before;
        EXPECT_LE(charged, kTextBudget);
        if (!row.refused) {
            EXPECT_FALSE(doc.m_recordOverBudget);
            EXPECT_GE(charged, 100 * 200);
            continue;
        }
        EXPECT_EQ(doc.m_recordOverBudget.excess, LxSymbolBudget::TextTooLong);
        const QString message = LxSymbolBudget::Message(doc.m_recordOverBudget);
        EXPECT_EQ(message, LxTextBudget::Message());
        EXPECT_TRUE(message.contains(QStringLiteral("text"))) << message.toStdString();
    }
    doc.SetMergeLink(nullptr);
}

TEST(LxTextBudget, TheInnermostScopeIsChargedAndARefusalIsTheTexts)
{
    // Outside every scope text is always laid out.
    EXPECT_TRUE(LxTextBudget::ChargeRun(LxTextBudget::kMaxCost + 1));
    EXPECT_FALSE(LxTextBudget::Exceeded());
    const LxSymbolBudget::Scope outer;
    ASSERT_TRUE(LxTextBudget::ChargeRun(10));
    {
        const LxSymbolBudget::Scope inner;
        const qint64 run = LxTextBudget::kRunCost + 100;
        for (qint64 i = 0; i < LxTextBudget::kMaxCost / run; ++i)
            ASSERT_TRUE(LxTextBudget::ChargeRun(100)) << i;
        EXPECT_FALSE(inner.Refusal());
        EXPECT_FALSE(LxTextBudget::ChargeRun(100));
        // Once refused, so is every later run, however short.
        EXPECT_FALSE(LxTextBudget::ChargeRun(0));
        EXPECT_TRUE(LxTextBudget::Exceeded());
        EXPECT_EQ(inner.Refusal().excess, LxSymbolBudget::TextTooLong);
        // Barcodes and pictures of the same operation are bounded on their own.
        EXPECT_TRUE(LxSymbolBudget::ChargeObject());
        EXPECT_TRUE(LxPictureBudget::Charge(1));
    }
    EXPECT_FALSE(outer.Refusal());
    EXPECT_FALSE(LxTextBudget::Exceeded());
    EXPECT_TRUE(LxTextBudget::ChargeRun(10));
}

TEST_F(LxTextBudgetTest, OrdinaryTablesAreChargedEachTextOnceAndOpen)
{
    // Each cell's text is fitted to its cell by trials at sizes it does not keep, and laid out
    // again as the table fits its cells: it is charged once, its characters, its run and the
    // lines it keeps, not at every shaping. A 24 mm tape of 13 x 20 cells of 100 letters
    // (26,000 letters) and an A4 sheet of 80 x 100 cells numbered 1 to 8,000 both open, at the
    // real budget.
    const BudgetBound<LxTextBudget> real(LxTextBudget::kMaxCost);
    const struct {
        const char* name;
        int columns, rows, width, height;  // 1/720 inch
        QString (*cellText)(int);
        int linesEach;  // the most lines a cell's text keeps
    } tables[] = {
        {"tape of 100-letter cells", 20, 13, 5670, 568,
         [](int) {
             QString letters;
             for (int i = 0; i < 100; ++i)
                 letters += QLatin1Char(char('a' + i % 26));
             return letters;
         },
         4},
        {"A4 numbered grid", 80, 100, 5953, 8419, [](int i) { return QString::number(i + 1); }, 3},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const QString path = m_dir.filePath(QStringLiteral("table.lbx"));
        SaveTable(path, t.columns, t.rows, t.width, t.height, t.cellText);
        const TextBudgetRead read = ReadLayout(path);
        EXPECT_TRUE(read.opened);
        EXPECT_TRUE(read.messages.empty());
        const qint64 cells = qint64(t.columns) * t.rows;
        qint64 characters = 0;
        for (int i = 0; i < cells; ++i)
            characters += t.cellText(i).size();
        EXPECT_GE(read.charged, characters + cells * LxTextBudget::kRunCost);
        EXPECT_LE(read.charged,
                  characters + cells * (LxTextBudget::kRunCost + (t.linesEach - 1) * LxTextBudget::kLineCost));
    }
}

TEST_F(LxTextBudgetTest, ATableSavedByTheProgramIsChargedAsTheOneItWasReadFrom)
{
    // The program writes each cell's text whole (its frame, font, fitting and run), where a
    // table can be written with the text alone: read again, it is the same table, and it is
    // charged what the short form is.
    const struct {
        const char* name;
        int columns, rows, width, height;  // 1/720 inch: cells of the real grids' size
        QString (*cellText)(int);
    } tables[] = {
        {"numbered grid", 8, 10, 595, 842, [](int i) { return QString::number(i + 1); }},
        {"cells of 100 letters", 4, 3, 1134, 131,
         [](int) {
             QString letters;
             for (int i = 0; i < 100; ++i)
                 letters += QLatin1Char(char('a' + i % 26));
             return letters;
         }},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const QString compact = m_dir.filePath(QStringLiteral("compact.lbx"));
        const QString saved = m_dir.filePath(QStringLiteral("saved.lbx"));
        SaveTable(compact, t.columns, t.rows, t.width, t.height, t.cellText);
        const TextBudgetRead first = ReadLayout(compact);
        ASSERT_TRUE(first.opened);
        {
            CTextObj::ForgetSharedLayout();
            CLxDoc doc;
            ASSERT_TRUE(doc.InitNewDocument(FALSE));
            ASSERT_TRUE(doc.OnOpenDocument(compact));
            ASSERT_TRUE(doc.OnSaveDocument(saved));
        }
        const TextBudgetRead again = ReadLayout(saved);
        EXPECT_TRUE(again.opened);
        EXPECT_EQ(again.charged, first.charged);
    }
}
