// The database grid printed through its view onto the current printer, a label printer bound to
// no queue, whose pages go into a PDF file; pdftotext reads the pages back.
#include "ViewFixture.h"
#include "common/PrinterModels.h"
#include "platform/LxFilePrompt.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/PrinterList.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

class DBGridPrintTest : public DBViewTest {
protected:
    void SetUp() override
    {
        DBViewTest::SetUp();
        UsePrinterModels();
        m_previousLister = LxCupsDestinations::SetLister([] { return QList<LxCupsDestination>(); });
        m_pdf = m_dir.filePath(QStringLiteral("grid.pdf"));
        m_previousPrompt = LxFilePrompt::SetHandler([this](LxFileRequest& request) {
            m_proposed << request.fileName;
            request.fileName = m_pdf;
            return true;
        });
        CPrinterList& printers = CPrinterList::Instance();
        CLXPrinter* printer = printers.GetPrinter(kLabelPrinter, 0, FALSE);
        ASSERT_NE(printer, nullptr);
        printers.SetCurrentPrinter(printer);
    }

    void TearDown() override
    {
        LxFilePrompt::SetHandler(std::move(m_previousPrompt));
        LxCupsDestinations::SetLister(std::move(m_previousLister));
        DBViewTest::TearDown();
    }

    // The text of each page, as pdftotext lays it out.
    QStringList Pages() const
    {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {m_pdf});
        EXPECT_TRUE(info.waitForFinished());
        const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                                  .match(QString::fromUtf8(info.readAllStandardOutput()));
        QStringList pages;
        for (int page = 1; count.hasMatch() && page <= count.captured(1).toInt(); ++page) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"),
                       {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                        QString::number(page), m_pdf, QStringLiteral("-")});
            EXPECT_TRUE(text.waitForFinished());
            pages << QString::fromUtf8(text.readAllStandardOutput());
        }
        return pages;
    }

    // The words stand on their own in the text, whatever space lies between them.
    static bool Holds(const QString& text, const QString& words)
    {
        QStringList escaped;
        for (const QString& word : words.split(QLatin1Char(' ')))
            escaped << QRegularExpression::escape(word);
        return text.contains(
            QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(escaped.join(QStringLiteral("\\s+")))));
    }

    QString m_pdf;
    QStringList m_proposed;
    LxFilePrompt::Handler m_previousPrompt;
    LxCupsDestinations::Lister m_previousLister;
};

// Twenty rows and three shown field columns, each too wide to share the 62 mm page with another
// beside the fixed columns: each band of rows comes once per column, every page headed by the
// title and the header row; the hidden column is not printed.
TEST_F(DBGridPrintTest, RowsAndShownColumnsGoOnPagesEachHeadedByTheTitle)
{
    Show(QStringLiteral("Book"));
    m_grid->SetColWidths(1, {512, 2000, 2000, 2000, 2000});
    m_grid->SetColHidden(4, TRUE);  // Age
    m_view->SetRowMark(3, TRUE);
    m_view->PrintGrid(QStringLiteral("Customers"), 0);

    const QStringList pages = Pages();
    ASSERT_FALSE(pages.isEmpty()) << "no PDF written";
    EXPECT_EQ(m_proposed, QStringList{QStringLiteral("Customers.pdf")});
    const QString columns[] = {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Phone")};
    int rowPages = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString& page = pages[p];
        EXPECT_TRUE(Holds(page, QStringLiteral("Customers"))) << p;
        EXPECT_FALSE(Holds(page, QStringLiteral("Age"))) << p;
        // One field column a page, in the grid's order, the row bands following each other.
        int shown = 0;
        for (int c = 0; c < 3; ++c) {
            if (Holds(page, columns[c])) {
                ++shown;
                EXPECT_EQ(p % 3, c) << page.toStdString();
            }
        }
        EXPECT_EQ(shown, 1) << page.toStdString();
        rowPages += Holds(page, QStringLiteral("Name")) ? 1 : 0;
    }
    EXPECT_GE(rowPages, 2);
    EXPECT_EQ(pages.size(), rowPages * 3);
    // Every cell of the shown columns on its column's page of its row band, on its row's line.
    const char* cities[] = {"Leeds", "Cork", "Derry", "York", "Bath"};
    int lastBand = 0;
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0'));
        int band = -1, line = -1;
        for (int p = 0; p < pages.size(); p += 3) {
            const QStringList lines = pages[p].split(QLatin1Char('\n'));
            for (int l = 0; l < lines.size(); ++l) {
                if (Holds(lines[l], name)) {
                    band = p / 3;
                    line = l;
                }
            }
        }
        ASSERT_GE(band, lastBand) << name.toStdString();
        lastBand = band;
        EXPECT_TRUE(Holds(pages[band * 3 + 1].split(QLatin1Char('\n')).value(line), QLatin1String(cities[i % 5])))
            << name.toStdString();
        EXPECT_TRUE(
            Holds(pages[band * 3 + 2].split(QLatin1Char('\n')).value(line), QStringLiteral("0%1").arg(1000 + i)))
            << name.toStdString();
    }
    EXPECT_EQ(lastBand, rowPages - 1);
}

TEST_F(DBGridPrintTest, AnEmptyTitleBecomesTheProgramsOwn)
{
    Show(QStringLiteral("Book"));
    m_view->PrintGrid(QString(), 0);
    const QStringList pages = Pages();
    ASSERT_FALSE(pages.isEmpty()) << "no PDF written";
    EXPECT_EQ(m_proposed, QStringList{QStringLiteral("Lumarix Database.pdf")});
    for (const QString& page : pages)
        EXPECT_TRUE(Holds(page, QStringLiteral("Lumarix Database"))) << page.toStdString();
}

}  // namespace
