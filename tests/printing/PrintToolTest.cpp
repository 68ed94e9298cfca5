// lxprint end to end: a layout of shapes on 62 x 29 mm die-cut labels printed from a CSV
// source to PDF files, directly and in bands, rasterised with pdftoppm.
#include "CsvLayoutSupport.h"
#include "PrintTestSupport.h"
#include "common/BoundPassingLines.h"
#include "common/PrinterModels.h"
#include "common/GoldenImage.h"
#include "common/SlowScheduler.h"
#include "common/ToolRun.h"
#include "common/VirtualPrinter.h"

#include "table/CableTestSupport.h"
#include "text/TextTestSupport.h"

#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeList.h"
#include "decor/MontageObj.h"
#include "graphics/GrpObj.h"
#include "graphics/PolyObj.h"
#include "graphics/RectObj.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "platform/LxMath.h"
#include "platform/db/LxColumnType.h"
#include "printer/LXPrinter.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/TextObj.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSizeF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

#ifdef LXPRINT_PATH
ToolRun Lxprint(const QStringList& args) { return RunTool(QStringLiteral(LXPRINT_PATH), args); }

class PrintToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UsePrinterModels();
        // Three contacts; the layout prints each label as the print command does.
        QFile csv(Path("contacts.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Name,City\r\nAda,Turin\r\nBert,Oslo\r\nCleo,Lima\r\n");
        csv.close();

        ASSERT_TRUE(printer.Open(kLabelPrinter));
        _MEDIA_SETTING s = printer.m_mediaSetting;
        s.mediaId = 274;
        ASSERT_TRUE(printer.SetMediaSetting(LxMediaChange::MediaId, &s));
        CLxDoc doc;
        CLayoutPage* page = LabelPage(doc);
        for (const RECT& r : {RECT(60, 60, 900, 300), RECT(200, 400, 1500, 700), RECT(1000, 100, 1600, 600)}) {
            auto* obj = new CRectObj(r);
            obj->m_clrBack = RGB(0, 0, 0);
            page->objects.AddTail(obj);
            obj->SetDocument(&doc);
        }
        ASSERT_TRUE(doc.SaveLbx(Path("label.lbx"), FALSE));
        page->sheet.printer = nullptr;
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    // A new document's page on the label printer's label; the page's printer is to be
    // cleared before the printer goes.
    CLayoutPage* LabelPage(CLxDoc& doc)
    {
        EXPECT_TRUE(doc.InitNewDocument(FALSE));
        CLayoutPage* page = doc.GetCurrentPage();
        page->sheet.printer = &printer;
        page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
        page->sheet.SyncWithPrinter(0);
        return page;
    }
    static bool WriteText(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // A layout of two text lines bound to the Name and City columns of contacts.csv, which
    // it keeps as its source.
    void SaveMergedLayout(const QString& path)
    {
        CLxDoc doc;
        CLayoutPage* page = LabelPage(doc);
        doc.SetMergeLink(std::make_unique<CDBMerge>());
        auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());
        const QString csv = Path("contacts.csv");
        CDBMergeList list;
        list.databasePath = csv;
        list.mergeTable = QFileInfo(csv).fileName();
        // The link holds the document until the open succeeds, and deletes it when it fails.
        list.document = std::make_unique<CDBDoc>().release();
        link->SetMergeList(list);
        ASSERT_TRUE(link->OpenDatabase(&csv, TRUE));
        const std::unique_ptr<CDBDoc> database(link->GetDocument());
        int line = 0;
        for (const char* column : {"Name", "City"}) {
            auto* t = new CTextObj(RECT(60, 60 + line * 200, 1500, 220 + line * 200));
            ++line;
            t->fontInfo = TestFont(u"DejaVu Sans", 120);
            t->SetTextMode(3);
            t->layoutPending = 0;
            t->m_pen.lopnStyle = PS_NULL;
            TypeText(*t, QString::fromLatin1(column));
            t->RecalcLayout(TRUE, TRUE, 0);
            page->objects.AddTail(t);
            t->SetDocument(&doc);
            CDBMergeField field;
            field.fieldName = QString::fromLatin1(column);
            ASSERT_TRUE(link->SetObjectField(t, &field));
            ASSERT_NE(t->m_pMergeField, nullptr);
        }
        ASSERT_TRUE(doc.SaveLbx(path, FALSE));
        page->sheet.printer = nullptr;
    }
    // The first page at 300 dpi.
    QImage Raster(const QString& pdf)
    {
        const ToolRun r = RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"),
                                                                QStringLiteral("-png"), QStringLiteral("-f"),
                                                                QStringLiteral("1"), QStringLiteral("-l"),
                                                                QStringLiteral("1"), pdf, pdf});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QImage image(pdf + QStringLiteral("-1.png"));
        return image.convertToFormat(QImage::Format_Grayscale8);
    }
    // The ink of a page in runs of inked columns (a gap of ten blank columns ends one),
    // each with the box of its ink.
    static std::vector<QRect> InkColumnRuns(const QImage& page)
    {
        constexpr int kGap = 10;
        std::vector<QRect> runs;
        int blank = kGap;
        for (int x = 0; x < page.width(); ++x) {
            int top = -1, bottom = -1;
            for (int y = 0; y < page.height(); ++y) {
                if (page.constScanLine(y)[x] < 128) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            }
            if (top < 0) {
                ++blank;
                continue;
            }
            if (blank >= kGap)
                runs.emplace_back(x, top, 1, bottom - top + 1);
            else
                runs.back() |= QRect(x, top, 1, bottom - top + 1);
            blank = 0;
        }
        return runs;
    }
    // Every page's size in points as pdfinfo reports it.
    static std::vector<QSizeF> PageSizesPt(const QString& pdf)
    {
        const ToolRun r = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                               QStringLiteral("-l"), QStringLiteral("999"), pdf});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        std::vector<QSizeF> sizes;
        static const QRegularExpression line(QStringLiteral("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(r.out); it.hasNext();) {
            const auto m = it.next();
            sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
        }
        return sizes;
    }
    QTemporaryDir dir;
    CLXPrinter printer;
};

TEST_F(PrintToolTest, DirectAndBandedAgree)
{
    const QStringList common = {Path("label.lbx"), QStringLiteral("--source"), Path("contacts.csv"),
                                QStringLiteral("--printer"), kLabelPrinter, QStringLiteral("--out")};
    const ToolRun direct = Lxprint(common + QStringList{Path("direct.pdf")});
    ASSERT_EQ(direct.exitCode, 0) << direct.err.toStdString();
    const ToolRun banded = Lxprint(common + QStringList{Path("banded.pdf"), QStringLiteral("--banded")});
    ASSERT_EQ(banded.exitCode, 0) << banded.err.toStdString();
    const QImage a = Raster(Path("direct.pdf")), b = Raster(Path("banded.pdf"));
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    int black = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            black += qGray(a.pixel(x, y)) < 64;
    EXPECT_GT(black, 1000);
    EXPECT_EQ(DifferentPixels(a, b), 0);
}

TEST_F(PrintToolTest, EveryPageIsTheDieCutLabel)
{
    // 62 x 29 mm in points; the shapes span about 1.5 x 0.9 inches from the label's corner.
    const QSizeF label(62 / 25.4 * 72, 29 / 25.4 * 72);
    // The layout's own printer, then the same printer named.
    const struct {
        const char* name;
        bool named, banded;
    } cases[] = {{"own printer", false, false}, {"direct", true, false}, {"banded", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = Path(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        QStringList args = {Path("label.lbx"), QStringLiteral("--source"), Path("contacts.csv"), QStringLiteral("--out"),
                            out};
        if (c.named)
            args << QStringLiteral("--printer") << kLabelPrinter;
        if (c.banded)
            args << QStringLiteral("--banded");
        const ToolRun run = Lxprint(args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::vector<QSizeF> sizes = PageSizesPt(out);
        ASSERT_FALSE(sizes.empty());
        for (const QSizeF& s : sizes) {
            EXPECT_NEAR(s.width(), label.width(), 0.5);
            EXPECT_NEAR(s.height(), label.height(), 0.5);
        }
        // The ink lies inside the page and fills its height as the layout does: the lowest
        // shape ends 700 / 720 inch down, less the printer's feed offset.
        const QImage image = Raster(out);
        ASSERT_FALSE(image.isNull());
        int top = image.height(), bottom = -1, left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 64) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        ASSERT_GE(bottom, 0);
        EXPECT_GT(left, 0);
        EXPECT_GT(top, 0);
        EXPECT_LT(right, image.width() - 1);
        EXPECT_LT(bottom, image.height() - 1);
        EXPECT_GT(bottom, image.height() / 2);
        EXPECT_GT(right, image.width() / 2);
    }
}

TEST_F(PrintToolTest, ThePdfHoldsEachLabelsMergedValuesAsText)
{
    // Two lines in a face that has only Latin, Greek and Cyrillic, bound to the source's
    // columns; the Japanese and Arabic values come from the faces linked to it.
    const QStringList names = {QStringLiteral("Ada Lovelace"), QStringLiteral("山田 太郎"),
                               QStringLiteral("ليلى حداد")};
    const QStringList cities = {QStringLiteral("Turin"), QStringLiteral("東京"), QStringLiteral("Αθήνα")};
    QFile csv(Path("contacts.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Name,City\r\n");
    for (int i = 0; i < 3; ++i)
        csv.write((names[i] + u',' + cities[i] + QStringLiteral("\r\n")).toUtf8());
    csv.close();
    {
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        CLayoutPage* page = doc.GetCurrentPage();
        page->sheet.printer = &printer;
        page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
        page->sheet.SyncWithPrinter(0);
        CTextObj* lines[2];
        for (int line = 0; line < 2; ++line) {
            auto* t = new CTextObj(RECT(60, 60 + line * 200, 1600, 220 + line * 200));
            t->fontInfo.SetFaceName(u"DejaVu Serif");
            t->fontInfo.logFont.lfWeight = FW_NORMAL;
            t->fontInfo.logFont.lfCharSet = ANSI_CHARSET;
            t->fontInfo.SetSize(120);
            t->fontInfo.Resolve();
            t->SetTextMode(3);
            t->layoutPending = 0;
            page->objects.AddTail(t);
            t->SetDocument(&doc);
            t->SetText(line == 0 ? QStringLiteral("Name") : QStringLiteral("City"), 0);
            lines[line] = t;
        }
        doc.SetMergeLink(std::make_unique<CDBMerge>());
        auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());
        const QString source = Path("contacts.csv");
        CDBMergeList list;
        list.databasePath = source;
        list.mergeTable = QStringLiteral("contacts.csv");
        list.document = new CDBDoc;  // NOLINT(cppcoreguidelines-owning-memory): the link takes it over
        link->SetMergeList(list);
        ASSERT_TRUE(link->OpenDatabase(&source, TRUE));
        const std::unique_ptr<CDBDoc> database(link->GetDocument());
        for (int line = 0; line < 2; ++line) {
            CDBMergeField column;
            column.fieldName = line == 0 ? QStringLiteral("Name") : QStringLiteral("City");
            column.fieldPosition = int16_t(line);
            column.fieldType = adVarWChar;
            CDBMergeField* field = link->AddMergeField(&column);
            ASSERT_NE(field, nullptr);
            lines[line]->SetMergeField(field, 0);
        }
        ASSERT_TRUE(doc.SaveLbx(Path("merged.lbx"), FALSE));
        page->sheet.printer = nullptr;
    }
    const ToolRun print =
        Lxprint({Path("merged.lbx"), QStringLiteral("--source"), Path("contacts.csv"), QStringLiteral("--printer"),
                 kLabelPrinter, QStringLiteral("--out"), Path("merged.pdf")});
    ASSERT_EQ(print.exitCode, 0) << print.err.toStdString();
    const ToolRun text = RunTool(QStringLiteral("pdftotext"), {Path("merged.pdf"), QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // Arabic letters come out in their presentation forms; spaces as the layout of the page has them.
    const auto comparable = [](const QString& t) {
        return t.normalized(QString::NormalizationForm_KC).remove(QRegularExpression(QStringLiteral("\\s")));
    };
    const QString found = comparable(text.out);
    for (const QString& value : names + cities)
        EXPECT_TRUE(found.contains(comparable(value))) << value.toStdString() << " not in " << text.out.toStdString();
}

// A queue made as the README makes it names a generic model; its printer says which it is and
// what it holds. The 62 x 29 mm layout goes to the queue whose printer holds those labels and
// is refused by the one that holds 62 mm tape, and by the one that holds 29 x 29 mm labels,
// which the model does not list.
TEST_F(PrintToolTest, ANamedQueuePrintsTheLabelsItsPrinterHolds)
{
    SKIP_WITHOUT_PRINTER();
    SaveMergedLayout(Path("merged.lbx"));
    const QByteArray pdf = "\"application/pdf\"";
    const struct {
        const char* loaded;
        QByteArray conf;
        QString refusal;
    } cases[] = {
        {"labels", VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), pdf), QString()},
        {"tape", VirtualPrinter::LabelConf(VirtualPrinter::Continuous62(), pdf),
         QStringLiteral("the layout is for 62 x 29 mm labels, but the printer has 62 mm tape")},
        {"narrow labels", VirtualPrinter::Narrow29Conf(),
         QStringLiteral("the layout is for 62 x 29 mm labels, but the printer has 29 x 29 mm labels")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        VirtualPrinter queue;
        ASSERT_TRUE(queue.Start(QStringLiteral("Shelf"), c.conf)) << queue.Error().toStdString();
        if (!queue.StartScheduler(QStringLiteral("LX620")))
            GTEST_SKIP() << "cupsd cannot run here: " << queue.Error().toStdString();
        const ToolRun run = Lxprint({Path("merged.lbx"), QStringLiteral("--source"), Path("contacts.csv"),
                                     QStringLiteral("--printer"), QStringLiteral("LX620")});
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains(c.refusal)) << run.err.toStdString();
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), QStringLiteral("3 pages"));
        ASSERT_TRUE(queue.WaitForSpooled(1, 60000));
        EXPECT_EQ(PageSizesPt(queue.SpooledFiles().back()).size(), 3u);
    }
}

// A queue's printer that refuses the job: the queue takes it and passes it on, the printer
// (which now takes only 29 mm wide media) says no, and the run fails with the reason the job
// carries instead of reporting pages it did not print.
TEST_F(PrintToolTest, AJobTheQueuesPrinterRefusesFailsWithItsReason)
{
    SKIP_WITHOUT_PRINTER();
    SaveMergedLayout(Path("merged.lbx"));
    VirtualPrinter queue;
    ASSERT_TRUE(queue.Start(QStringLiteral("Shelf"),
                            VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << queue.Error().toStdString();
    if (!queue.StartScheduler(QStringLiteral("LX620")))
        GTEST_SKIP() << "cupsd cannot run here: " << queue.Error().toStdString();
    ASSERT_TRUE(queue.LoadMedia(VirtualPrinter::Narrow29Conf())) << queue.Error().toStdString();
    const ToolRun run = Lxprint({Path("merged.lbx"), QStringLiteral("--source"), Path("contacts.csv"),
                                 QStringLiteral("--printer"), QStringLiteral("LX620"), QStringLiteral("--force")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("The printer LX620 did not print the job."))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Printer cannot print with supplied options.")))
        << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("pages"))) << run.out.toStdString();
}

// A shipped address layout holds the address book's field markers, not merge fields of its
// own: they read the source's columns of the names the program's CSV export writes, one label
// for each record with that contact's values. A layout none of whose fields is a column of
// the source prints nothing and says so; the usage names the fields.
TEST_F(PrintToolTest, AShippedAddressLayoutPrintsEachContact)
{
    const QString shipped = QFileInfo(QStringLiteral(LXPRINT_PATH)).absolutePath() +
                            QStringLiteral("/LayoutStyle/Roll/Address 62mm x 29mm/Name and Address.lbx");
    ASSERT_TRUE(QFileInfo::exists(shipped)) << shipped.toStdString();
    ASSERT_TRUE(WriteText(Path("book.csv"),
                          "\"Title\",\"First Name\",\"Last Name\",\"Street\",\"City\",\"Post Code\",\"Country\"\r\n"
                          "\"\",\"Ada\",\"Lovelace\",\"12 Turin Road\",\"London\",\"NW1 4RY\",\"United Kingdom\"\r\n"
                          "\"Dr\",\"Bert\",\"Olsen\",\"3 Fjord Lane\",\"Oslo\",\"0150\",\"Norway\"\r\n"));
    const ToolRun run = Lxprint({shipped, QStringLiteral("--source"), Path("book.csv"), QStringLiteral("--printer"),
                                 kLabelPrinter, QStringLiteral("--out"), Path("book.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("2 pages"));
    EXPECT_EQ(PageSizesPt(Path("book.pdf")).size(), 2u);
    for (const auto& [page, values] : std::vector<std::pair<int, QStringList>>{
             {1, {"Ada", "Lovelace", "12 Turin Road", "NW1 4RY", "London", "United Kingdom"}},
             {2, {"Bert", "Olsen", "3 Fjord Lane", "0150", "Oslo", "Norway"}}}) {
        const ToolRun text =
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                  QString::number(page), Path("book.pdf"), QStringLiteral("-")});
        for (const QString& value : values)
            EXPECT_TRUE(text.out.contains(value)) << value.toStdString() << " not in " << text.out.toStdString();
        // No caption of a field is left.
        EXPECT_FALSE(text.out.contains(QStringLiteral("Street"))) << text.out.toStdString();
        EXPECT_FALSE(text.out.contains(QStringLiteral("Name"))) << text.out.toStdString();
    }

    ASSERT_TRUE(WriteText(Path("other.csv"), "Name,Town\r\nAda,Turin\r\n"));
    const ToolRun refused =
        Lxprint({shipped, QStringLiteral("--source"), Path("other.csv"), QStringLiteral("--printer"), kLabelPrinter,
                 QStringLiteral("--out"), Path("other.pdf")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(
        refused.err.contains(QStringLiteral("none of the layout's fields (First Name, Last Name, Street, Post Code, "
                                            "City, Country) is a column of other.csv")))
        << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("other.pdf")));

    const ToolRun usage = Lxprint({});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(
        usage.err.contains(QStringLiteral("address-book fields (Title, First Name, Middle Name, Last Name, "
                                          "Suffix, Company, Department, Office, Job Title, Street, City, "
                                          "County, Post Code, Country,")))
        << usage.err.toStdString();
}

// A source of another name than the layout keeps is a new table for the merge link: the
// text objects keep their fields and print each file's values.
TEST_F(PrintToolTest, OneLayoutPrintsFromCsvFilesOfOtherNames)
{
    SaveMergedLayout(Path("merged.lbx"));
    ASSERT_TRUE(WriteText(Path("first.csv"), "Name,City\r\nAda,Turin\r\nBert,Oslo\r\nCleo,Lima\r\n"));
    ASSERT_TRUE(WriteText(Path("second list.csv"), "City,Name\r\nKyoto,Wolfgang Amadeus\r\nRio,Xu\r\n"));
    std::vector<QImage> firstPages;
    for (const char* source : {"first.csv", "second list.csv"}) {
        SCOPED_TRACE(source);
        const QString out = Path(QString::fromLatin1(source) + QStringLiteral(".pdf"));
        const ToolRun run = Lxprint({Path("merged.lbx"), QStringLiteral("--source"), Path(QString::fromLatin1(source)),
                                     QStringLiteral("--printer"), kLabelPrinter, QStringLiteral("--out"), out});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const bool first = source[0] == 'f';
        EXPECT_EQ(run.out.trimmed(), first ? QStringLiteral("3 pages") : QStringLiteral("2 pages"));
        EXPECT_EQ(PageSizesPt(out).size(), first ? 3u : 2u);
        firstPages.push_back(Raster(out));
        ASSERT_FALSE(firstPages.back().isNull());
    }
    // The first label of each file carries that file's values: the second's name is longer.
    EXPECT_GT(DifferentPixels(firstPages[0], firstPages[1]), 100);
    const auto inkRight = [](const QImage& image) {
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    right = std::max(right, x);
        return right;
    };
    EXPECT_GT(inkRight(firstPages[1]), inkRight(firstPages[0]) + 50);
}

// A 3 x 4 table whose cells hold merge fields, with a cell spanning two columns, a pattern
// cell and a pen 5 units wide, printed from the CSV source: the first label as rasterised at
// 300 dpi keeps its golden picture.
TEST_F(PrintToolTest, ATableOfMergeFieldsPrintsAsItsGolden)
{
    ASSERT_TRUE(WriteText(Path("contacts.csv"), "Name,City,Phone\r\nAda,Turin,0171\r\nBert,Oslo,2210\r\n"));
    {
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        CLayoutPage* page = doc.GetCurrentPage();
        page->sheet.printer = &printer;
        page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
        page->sheet.SyncWithPrinter(0);
        auto* table = new CTableObj(RECT(120, 120, 1620, 700));
        table->m_pen = LOGPEN{PS_SOLID, {5, 0}, 0};
        table->m_nColumns = 3;
        table->m_nRows = 4;
        table->InitGrid(0, 0, 0);
        table->BuildCells();
        table->GetCellAt(1, 1)->m_nColumnSpan = 2;
        table->BuildCells();
        CTableCell* pattern = table->GetCellAt(3, 4);
        pattern->m_brush = LOGBRUSH{BS_PATTERN, 0x000000, 4};
        pattern->m_clrBack = 0xFFFFFF;
        page->objects.AddTail(table);
        table->SetDocument(&doc);

        doc.SetMergeLink(std::make_unique<CDBMerge>());
        auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());
        const QString source = Path("contacts.csv");
        CDBMergeList list;
        list.databasePath = source;
        list.mergeTable = QStringLiteral("contacts.csv");
        list.document = std::make_unique<CDBDoc>().release();
        link->SetMergeList(list);
        ASSERT_TRUE(link->OpenDatabase(&source, TRUE));
        const std::unique_ptr<CDBDoc> database(link->GetDocument());
        const char* const columns[] = {"Name", "City", "Phone"};
        std::vector<CDBMergeField*> fields;
        for (int16_t i = 0; i < 3; ++i) {
            CDBMergeField column;
            column.fieldName = QString::fromLatin1(columns[i]);
            column.fieldPosition = i;
            column.fieldType = adVarWChar;
            fields.push_back(link->AddMergeField(&column));
            ASSERT_NE(fields.back(), nullptr);
        }
        for (const auto& cell : table->m_cells) {
            if (cell.get() == pattern)
                continue;
            auto* text = static_cast<CTextObj*>(CTableCell::CreateTextContent(cell.get()));
            ASSERT_NE(text, nullptr);
            text->fontInfo = TestFont(u"DejaVu Sans", 60);
            const int column = (cell->m_nColumn + cell->m_nRow) % 3;
            TypeText(*text, QString::fromLatin1(columns[column]));
            text->SetMergeField(fields[size_t(column)], 0);
        }
        table->Relayout(0);
        ASSERT_TRUE(doc.SaveLbx(Path("table.lbx"), FALSE));
        page->sheet.printer = nullptr;
    }
    const ToolRun print =
        Lxprint({Path("table.lbx"), QStringLiteral("--source"), Path("contacts.csv"), QStringLiteral("--printer"),
                 kLabelPrinter, QStringLiteral("--out"), Path("out.pdf")});
    ASSERT_EQ(print.exitCode, 0) << print.err.toStdString();
    EXPECT_EQ(print.out.trimmed(), QStringLiteral("2 pages"));
    EXPECT_TRUE(GoldenImage::Matches(Raster(Path("out.pdf")), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("merged_table_300dpi"), {8, 0.002}));
}

// A tape runs along the page's x when the page is turned: the printer's finer feed resolution
// counts along it, so the margin the printer cannot print is the tape's own (2 mm), and a bar
// at the label's leading edge prints whole, where the layout shows it.
TEST_F(PrintToolTest, ATurnedTapePageKeepsItsMarginsAlongTheFeed)
{
    CLXPrinter tape;
    ASSERT_TRUE(tape.Open(kTapePrinter));
    ASSERT_EQ(tape.m_resolution, SIZE(180, 360));
    RECT label;
    {
        CLxDoc doc;
        ASSERT_TRUE(NewLayoutOnPrinter(doc, tape));
        CLayoutPage* page = doc.GetCurrentPage();
        ASSERT_EQ(page->sheet.orientation, 0) << "the tape's page is turned";
        doc.GetSheetRects(nullptr, &label, FALSE);
        // Frames 10 pt long at the label's leading edge and 30 pt on.
        for (const int left : {int(label.left), int(label.left) + 300}) {
            auto* bar = new CRectObj(RECT(left, label.top, left + 100, label.bottom));
            bar->m_clrBack = RGB(0, 0, 0);
            page->objects.AddTail(bar);
            bar->SetDocument(&doc);
        }
        ASSERT_TRUE(doc.SaveLbx(Path("tape.lbx"), FALSE));
        page->sheet.printer = nullptr;
    }
    EXPECT_EQ(label.left, 56);  // 2 mm
    const ToolRun r = Lxprint({Path("tape.lbx"), QStringLiteral("--source"), Path("contacts.csv"),
                               QStringLiteral("--out"), Path("tape.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage page = Raster(Path("tape.pdf"));
    ASSERT_FALSE(page.isNull());
    // The inked columns along the middle row, in layout units (0.1 pt); a bar's two edges are
    // closer than the bars are to each other.
    std::vector<std::pair<int, int>> bars;
    const uchar* row = page.constScanLine(page.height() / 2);
    for (int x = 0; x < page.width(); ++x) {
        if (row[x] >= 128)
            continue;
        const int at = MulDiv(x, 720, 300);
        if (bars.empty() || at > bars.back().second + 150)
            bars.emplace_back(at, at);
        bars.back().second = MulDiv(x + 1, 720, 300);
    }
    ASSERT_EQ(bars.size(), 2u);
    for (size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(bars[i].first, label.left + LONG(300 * i), 5);
        EXPECT_NEAR(bars[i].second, label.left + LONG(300 * i) + 100, 5);
    }
}

#ifdef LXDOC_PATH
// Text on a turned tape page prints as the layout draws it at the same resolution, whichever
// way it is turned: each copy where the layout has it, in a box of the same size, none lost
// at the leading edge. The page's axes have the printer's two resolutions, the finer along x.
TEST_F(PrintToolTest, TextOnATurnedTapePagePrintsAsTheLayoutDrawsIt)
{
    CLXPrinter tape;
    ASSERT_TRUE(tape.Open(kTapePrinter));
    ASSERT_EQ(tape.m_resolution, SIZE(180, 360));
    const struct {
        const char* name;
        int angle;
        size_t copies;
    } cases[] = {{"wrap", 270, 13}, {"upright", 0, 3}, {"turned", 90, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString lbx = Path(QLatin1String(c.name) + QStringLiteral(".lbx"));
        {
            CLxDoc doc;
            ASSERT_TRUE(NewLayoutOnPrinter(doc, tape));
            CLayoutPage* page = doc.GetCurrentPage();
            ASSERT_EQ(page->sheet.orientation, 0) << "the tape's page is turned";
            if (c.angle == 270) {
                // A cable wrap from the tape's leading edge: its copies of the text stand turned
                // in their cells.
                CablePtr wrap = MakeCable(CCableObj::CABLEWRAP, RECT(0, 0, 1404, 400), 0,
                                          [](CCableObj& o) { o.m_wrap.FontSize = 100; });
                wrap->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("SRV-01"))));
                wrap->SetDocument(&doc);
                CCableObj* raw = wrap.get();
                page->objects.AddTail(wrap.release());
                raw->SetWrapRepeat(TRUE);
                ASSERT_EQ(raw->m_nColumns, int(c.copies));
            } else {
                for (size_t k = 0; k < c.copies; ++k) {
                    const int left = int(k) * (c.angle == 0 ? 450 : 250);
                    auto* t = new CTextObj(RECT(left, 40, left + 400, 200));
                    t->fontInfo = TestFont(u"DejaVu Sans", 100);
                    t->SetTextMode(3);
                    t->layoutPending = 0;
                    t->m_pen.lopnStyle = PS_NULL;
                    TypeText(*t, QStringLiteral("SRV-01"));
                    t->RecalcLayout(TRUE, TRUE, 0);
                    if (c.angle != 0) {
                        ASSERT_TRUE(t->Rotate(c.angle));
                    }
                    page->objects.AddTail(t);
                    t->SetDocument(&doc);
                }
            }
            ASSERT_TRUE(doc.SaveLbx(lbx, FALSE));
            page->sheet.printer = nullptr;
        }
        const QString pdf = Path(QLatin1String(c.name) + QStringLiteral(".pdf"));
        const QString png = Path(QLatin1String(c.name) + QStringLiteral(".png"));
        const ToolRun print =
            Lxprint({lbx, QStringLiteral("--source"), Path("contacts.csv"), QStringLiteral("--out"), pdf});
        ASSERT_EQ(print.exitCode, 0) << print.err.toStdString();
        const ToolRun render =
            RunTool(QStringLiteral(LXDOC_PATH), {QStringLiteral("render"), lbx, png, QStringLiteral("--dpi"),
                                                 QStringLiteral("300"), QStringLiteral("--print")});
        ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
        const std::vector<QRect> printed = InkColumnRuns(Raster(pdf));
        const std::vector<QRect> drawn = InkColumnRuns(QImage(png).convertToFormat(QImage::Format_Grayscale8));
        ASSERT_EQ(drawn.size(), c.copies);
        ASSERT_EQ(printed.size(), drawn.size());
        for (size_t k = 0; k < drawn.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(printed[k].left(), drawn[k].left(), 2);
            EXPECT_NEAR(printed[k].right(), drawn[k].right(), 2);
            EXPECT_NEAR(printed[k].top(), drawn[k].top(), 2);
            EXPECT_NEAR(printed[k].bottom(), drawn[k].bottom(), 2);
        }
    }
}
#endif

TEST_F(PrintToolTest, APrinterWithOtherMediaPrintsOnlyWhenForced)
{
    // The 62 x 29 mm layout named to the tape printer and to the round-label printer: each
    // names the media the layout goes onto on that printer, which the forced print is on.
    const struct {
        QString printer;
        const char* loaded;
        double acrossMm;  // the page's shorter side: the tape's width, the round labels' carrier
    } cases[] = {{kTapePrinter, "24 mm tape", 24}, {kRoundPrinter, "58 mm round labels", 62}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer.toStdString());
        const QStringList args = {
            Path("label.lbx"), QStringLiteral("--source"), Path("contacts.csv"), QStringLiteral("--printer"),
            c.printer,         QStringLiteral("--out"),    Path("other.pdf")};
        const ToolRun refused = Lxprint(args);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("the layout is for 62 x 29 mm labels, but the printer has ") +
                                         QString::fromLatin1(c.loaded)))
            << refused.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("other.pdf")));
        const ToolRun forced = Lxprint(args + QStringList{QStringLiteral("--force")});
        EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
        const std::vector<QSizeF> pages = PageSizesPt(Path("other.pdf"));
        ASSERT_FALSE(pages.empty());
        EXPECT_NEAR(std::min(pages[0].width(), pages[0].height()) * 25.4 / 72, c.acrossMm, 0.5);
        QFile::remove(Path("other.pdf"));
    }
}

#ifdef LXDOC_PATH
TEST_F(PrintToolTest, AFaceMontageHasInkThroughBothTools)
{
    // A montage filling the label but for a margin, without a frame: only its face draws ink.
    const RECT frame(100, 60, 1600, 760);
    {
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        CLayoutPage* page = doc.GetCurrentPage();
        page->sheet.printer = &printer;
        page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
        page->sheet.SyncWithPrinter(0);
        auto* montage = new CMontageObj(frame);  // NOLINT(cppcoreguidelines-owning-memory)
        montage->m_pen.lopnStyle = PS_NULL;
        montage->face.SetDefaultRects();
        page->objects.AddTail(montage);
        montage->SetDocument(&doc);
        ASSERT_TRUE(doc.SaveLbx(Path("face.lbx"), FALSE));
        page->sheet.printer = nullptr;
    }
    const ToolRun print =
        Lxprint({Path("face.lbx"), QStringLiteral("--source"), Path("contacts.csv"), QStringLiteral("--printer"),
                 kLabelPrinter, QStringLiteral("--out"), Path("face.pdf")});
    ASSERT_EQ(print.exitCode, 0) << print.err.toStdString();
    const ToolRun render = RunTool(QStringLiteral(LXDOC_PATH),
                                   {QStringLiteral("render"), Path("face.lbx"), Path("face.png"),
                                    QStringLiteral("--dpi"), QStringLiteral("300"), QStringLiteral("--print")});
    ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
    const struct {
        const char* tool;
        QImage image;
    } results[] = {{"lxprint", Raster(Path("face.pdf"))},
                   {"lxdoc render", QImage(Path("face.png")).convertToFormat(QImage::Format_Grayscale8)}};
    for (const auto& r : results) {
        SCOPED_TRACE(r.tool);
        ASSERT_FALSE(r.image.isNull());
        int ink = 0;
        for (int y = 0; y < r.image.height(); ++y)
            for (int x = 0; x < r.image.width(); ++x)
                ink += qGray(r.image.pixel(x, y)) < 128;
        // The default face's outlines, eyes and mouth: thousands of pixels at 300 dpi.
        EXPECT_GT(ink, 2000);
    }
}
#endif

// A label whose drawing passes the page's bound is not printed in part: the tool fails with the
// cause and leaves no file, directly and in bands.
TEST_F(PrintToolTest, ALabelThatPassesItsDrawingBoundIsNotPrinted)
{
    CLxDoc doc;
    CLayoutPage* page = LabelPage(doc);
    // A square, then wide lines of as many points as a line may hold zigzagging over the label,
    // in a group: their joins alone pass the bound.
    auto group = MakeLxObj<CGrpObj>();
    auto* square = new CRectObj(RECT(60, 60, 900, 300));  // NOLINT(cppcoreguidelines-owning-memory)
    square->m_pen = LOGPEN{PS_SOLID, {10, 10}, RGB(0, 0, 0)};
    group->AddObject(square);
    for (CPolyObj* line : BoundPassingLines(60, 800, 100, 200, RGB(0, 0, 0)))
        group->AddObject(line);
    group->SetDocument(&doc);
    page->objects.AddTail(group.release());
    ASSERT_TRUE(doc.SaveLbx(Path("stop.lbx"), FALSE));
    page->sheet.printer = nullptr;
    for (const bool banded : {false, true}) {
        SCOPED_TRACE(banded);
        QStringList args{Path("stop.lbx"), QStringLiteral("--source"), Path("contacts.csv"), QStringLiteral("--out"),
                         Path("stop.pdf")};
        if (banded)
            args << QStringLiteral("--banded");
        const ToolRun r = Lxprint(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.trimmed(),
                  QStringLiteral("lxprint: This layout has more to draw than one page can take, so it is shown only "
                                 "in part and cannot be printed. Remove some objects or make them simpler, or spread "
                                 "them over several layouts."));
        EXPECT_FALSE(QFile::exists(Path("stop.pdf")));
    }
}

TEST_F(PrintToolTest, FailuresLeaveNoFile)
{
    // The second contact's city is longer than a merged value may be: the first label is not
    // kept either.
    SaveMergedLayout(Path("merged.lbx"));
    ASSERT_TRUE(WriteText(Path("long.csv"), "Name,City\r\nAda,Turin\r\nBert," + QByteArray(65537, 'o') + "\r\n"));
    struct Case {
        QStringList args;
        const char* message;
        bool out = true;
    } cases[] = {
        {{Path("missing.lbx"), QStringLiteral("--source"), Path("contacts.csv")}, ""},
        {{Path("label.lbx"), QStringLiteral("--source"), Path("missing.csv"), QStringLiteral("--printer"),
          kLabelPrinter},
         "could not be opened"},
        {{Path("label.lbx"), QStringLiteral("--source"), Path("contacts.csv"), QStringLiteral("--printer"),
          QStringLiteral("No Such Printer")},
         "no printer \"No Such Printer\""},
        {{Path("merged.lbx"), QStringLiteral("--source"), Path("long.csv"), QStringLiteral("--printer"), kLabelPrinter},
         "The value of the field \"City\" is too long to print"},
        // A printer bound to no queue prints to a file, which only --out names here.
        {{Path("label.lbx"), QStringLiteral("--source"), Path("contacts.csv"), QStringLiteral("--printer"),
          kLabelPrinter},
         "name it with --out",
         false},
    };
    // A scheduler that answers and has no queues: a printer it does not list is not there.
    SlowScheduler scheduler(SlowScheduler::Kind::Trickle, 0);
    ASSERT_TRUE(scheduler.Ok());
    const SchedulerAt at(scheduler.Server());
    for (Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        if (c.out)
            c.args << QStringLiteral("--out") << Path("out.pdf");
        const ToolRun r = Lxprint(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("out.pdf")));
    }
    // A file that was there before is left as it was.
    ASSERT_TRUE(WriteText(Path("keep.pdf"), "the user's own file"));
    const ToolRun refused =
        Lxprint({Path("merged.lbx"), QStringLiteral("--source"), Path("long.csv"), QStringLiteral("--printer"),
                 kLabelPrinter, QStringLiteral("--out"), Path("keep.pdf")});
    EXPECT_EQ(refused.exitCode, 1);
    QFile kept(Path("keep.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's own file"));
}
#endif

}  // namespace
