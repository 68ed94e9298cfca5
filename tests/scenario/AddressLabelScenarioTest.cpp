// The address-label scenario run in process through the program's own start-up: contacts
// imported from a CSV file through the opening dialog, backed up, the contact database
// damaged and set aside at the next start, and the backup restored field by field.
#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBFrame.h"
#include "addressbook/DBImportDlg.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/CnPrintSetupDlg.h"
#include "app/LxApp.h"
#include "app/LxTreeView.h"
#include "app/MainFrame.h"
#include "addressbook/DBViewEx.h"
#include "common/GoldenImage.h"
#include "common/ToolRun.h"
#include "LabelQueue.h"
#include "ScenarioSupport.h"
#include "common/VirtualPrinter.h"
#include "database/VSFlexGrid.h"
#include "graphics/RectObj.h"
#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "layout/DataFolders.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "layout/MediaDetect.h"
#include "printing/LxIppMediaQuery.h"
#include "printing/PrintDlgLabel.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxPrinterDescription.h"
#include "printer/PrinterList.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"
#include "text/TextObj.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/framework/LxWindowMessages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

struct Contact {
    QString values[7];
};

// Twenty contacts: accents, a company with a comma (quoted in the file) and a street on two lines.
std::vector<Contact> Contacts()
{
    const char* rows[20][7] = {
        {"Ada", "Lovelace", "Analytical Engines", "12 Turin Road", "London", "NW1 4RY", "United Kingdom"},
        {"Zoë", "Brontë", "Haworth Press", "4 Church Street", "Haworth", "BD22 8DR", "United Kingdom"},
        {"Jürgen", "Müller", "Müller, Schmidt & Söhne", "Hauptstraße 5", "München", "80331", "Deutschland"},
        {"Ana", "Núñez", "Café Niño", "Calle Mayor 7", "Málaga", "29001", "España"},
        {"François", "Dupré", "Bâtiments Réunis", "12 rue de l'Église\nBâtiment B", "Besançon", "25000", "France"},
        {"Bert", "Olsen", "Fjord Lines", "3 Fjord Lane", "Bergen", "5003", "Norge"},
        {"Cleo", "Martínez", "Lima Foods", "77 Lima Street", "Lima", "15001", "Perú"},
        {"Dana", "Ito", "Ito Trading", "1-2-3 Ginza", "Tokyo", "104-0061", "Japan"},
        {"Emil", "Åberg", "Åberg Bygg", "Storgatan 9", "Göteborg", "411 38", "Sverige"},
        {"Fiona", "O'Brien", "Green Isle", "8 Harbour Row", "Cork", "T12 X", "Ireland"},
        {"Gustav", "Łukasz", "Kraków Crafts", "ul. Floriańska 3", "Kraków", "31-019", "Polska"},
        {"Hana", "Dvořák", "Praha Prints", "Náměstí 1", "Praha", "110 00", "Česko"},
        {"Ivo", "Šimić", "Adriatic", "Obala 2", "Split", "21000", "Hrvatska"},
        {"Jana", "Horváth", "Duna Kft", "Fő utca 10", "Budapest", "1011", "Magyarország"},
        {"Karl", "Nuñez", "North Star", "5 Polar Way", "Tromsø", "9008", "Norge"},
        {"Lena", "Søndergaard", "Dansk Design", "Vestergade 4", "Århus", "8000", "Danmark"},
        {"Marta", "Gonçalves", "Porto Vinhos", "Rua Nova 6", "Porto", "4000-001", "Portugal"},
        {"Nils", "Ekström", "Ekström AB", "Kungsgatan 1", "Uppsala", "753 21", "Sverige"},
        {"Olga", "Petrović", "Beograd Books", "Knez Mihailova 8", "Beograd", "11000", "Srbija"},
        {"Paul", "Émile", "Côte Services", "2 quai Est", "Nîmes", "30000", "France"},
    };
    std::vector<Contact> contacts;
    for (const auto& row : rows) {
        Contact c;
        for (int i = 0; i < 7; ++i)
            c.values[i] = QString::fromUtf8(row[i]);
        contacts.push_back(c);
    }
    return contacts;
}

bool WriteCsv(const QString& path)
{
    std::vector<QStringList> rows;
    for (const Contact& c : Contacts())
        rows.push_back(QStringList(std::begin(c.values), std::end(c.values)));
    return WriteCsvFile(path, rows);
}

// Rows of a query on the contact database, read with the sqlite3 tool so that the check does
// not go through the code under test.
QJsonArray Query(const QString& database, const QString& sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-json"), QStringLiteral("-readonly"), database, sql});
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3 failed: " << sqlite.readAllStandardError().toStdString();
        return {};
    }
    const QByteArray out = sqlite.readAllStandardOutput().trimmed();
    return out.isEmpty() ? QJsonArray() : QJsonDocument::fromJson(out).array();
}

QStringList Tables(const QString& database)
{
    QStringList tables;
    for (const QJsonValue& row :
         Query(database, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")))
        tables << row.toObject().value(QStringLiteral("name")).toString();
    return tables;
}

// Every table but Business, row by row, as text.
std::map<QString, QByteArray> OtherBooks(const QString& database)
{
    std::map<QString, QByteArray> books;
    for (const QString& table : Tables(database)) {
        if (table != QLatin1String("Business"))
            books[table] = QJsonDocument(Query(database, QStringLiteral("SELECT * FROM \"%1\"").arg(table))).toJson();
    }
    return books;
}

constexpr int kDpi = 300;

// Layout units to the pixels of a page rendered at `dpi` whose corner is at `origin`.
QRect Pixels(const RECT& r, QPoint origin, int dpi = kDpi)
{
    auto px = [dpi](int v) { return int(std::lround(v * double(dpi) / 720)); };
    return QRect(QPoint(px(r.left - origin.x()), px(r.top - origin.y())),
                 QPoint(px(r.right - origin.x()) - 1, px(r.bottom - origin.y()) - 1));
}

QImage RasterPage(const QString& pdf, int page, const QString& folder, int dpi = kDpi)
{
    const QString out = folder + QStringLiteral("/page%1-%2").arg(page).arg(dpi);
    const ToolRun r =
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                             QString::number(page), QStringLiteral("-l"), QString::number(page),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Pixels darker than paper outside the rectangles.
int InkOutside(const QImage& page, const std::vector<QRect>& inside)
{
    int n = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) >= 250)
                continue;
            if (std::none_of(inside.begin(), inside.end(), [&](const QRect& r) { return r.contains(x, y); }))
                ++n;
        }
    }
    return n;
}

} // namespace

// The seeded home, CSV file and printer description, and the first start's steps up to the
// marked contacts.
class AddressLabelScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteCsv(csv));
        m_previousQueues = LxCupsDestinations::SetLister([] { return QList<LxCupsDestination>{}; });
    }
    void TearDown() override
    {
        LxCupsDestinations::SetLister(m_previousQueues);
        LxPrinterDescription::SetFolders({});
    }

    // The landed description of the label printer is the only one, and no queue is set up:
    // without a device address the printer prints to PDF files. `printerLines` go into its
    // [Printer] section.
    // The label printer is the only one, and no queue is set up: without a device address it
    // prints to PDF files. `printerLines` go into its description's [Printer] section.
    void UseLabelPrinter(const QByteArray& printerLines = QByteArray())
    {
        ASSERT_TRUE(SeedLabelPrinter(m_descriptions.path(), printerLines));
    }

    // The CSV file holds these contacts instead, all of which are marked.
    void UseContacts(const std::vector<QStringList>& rows)
    {
        ASSERT_TRUE(WriteCsvFile(csv, rows));
        contactCount = int(rows.size());
        markedRows.clear();
        for (int row = 1; row <= contactCount; ++row)
            markedRows.push_back(row);
    }

    // In a started program: the CSV import chosen in the opening dialog, the address layout
    // (the user's own unless `shipped` names one) selected in the tree and the contacts of
    // markedRows (2, 5 and 11) marked.
    void ImportSelectLayoutAndMark(const QString& shipped = QString())
    {
        database = GetContactDatabasePath();
        WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) {
            qobject_cast<QAbstractButton*>(d->GetDlgItem(3855))->setChecked(true);
            d->OnOK();
        });
        WhenModalShows<CDBDelimiterReplaceDlg>([](CDBDelimiterReplaceDlg* d) { d->OnOK(); });
        WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { d->OnOK(); });
        {
            FileAnswers files({csv});
            ASSERT_TRUE(Pump([&] { return QFileInfo::exists(database) && BusinessCount() >= contactCount; }))
                << "the import did not reach the Business book";
            EXPECT_EQ(files.asked, QStringList{QStringLiteral("open")});
        }

        // The address layout in the user's style folder, selected in the tree.
        QString layout = shipped;
        if (layout.isEmpty()) {
            layout = GetDataFolder(LxDataKind::LayoutStyle) + QStringLiteral("/Address 62 x 29/Name and Address.lbx");
            ASSERT_TRUE(WriteAddressLayout(layout));
        }
        SelectInTree(layout);
        if (HasFatalFailure())
            return;
        CLxDoc* doc = GetLayoutDoc();
        if (shipped.isEmpty()) {
            EXPECT_EQ(doc->GetCurrentPage()->objects.GetCount(), 2);
        }
        EXPECT_EQ(doc->GetCurrentSheet()->GetMediaName(), QStringLiteral("62mm x 29mm"));
        // The printed page is the label: its corner is the paper's corner in the layout.
        RECT paper;
        doc->GetSheetRects(&paper, nullptr, FALSE);
        const QPoint origin(paper.left, paper.top);
        // Text objects grow to the right with their text: each region runs to the paper's edge.
        nameRegion = Pixels(RECT(kNameRect.left, kNameRect.top, paper.right, kNameRect.bottom), origin);
        addressRegion = Pixels(RECT(kAddressRect.left, kAddressRect.top, paper.right, kAddressRect.bottom), origin);

        CDBViewEx* view = ContactView();
        ASSERT_NE(view, nullptr);
        int lastNameColumn = -1;
        for (int col = 0; col < view->GetGrid()->GetCols(); ++col) {
            if (view->GetGrid()->GetTextMatrix(0, col) == kColumns[1])
                lastNameColumn = col;
        }
        ASSERT_GE(lastNameColumn, 0);
        for (int row : markedRows) {
            view->SetRowMark(row, TRUE);
            marked << view->GetGrid()->GetTextMatrix(row, lastNameColumn);
        }
    }

    // Print (57607) with "Marked Contact(s)" chosen in the print dialog; `files` answers
    // the prompts, `done` tells when the job is out.
    void PrintMarked(const QStringList& files, const QStringList& expectedPrompts, const std::function<bool()>& done,
                     const std::function<void(CPrintDlgLabel*)>& look = {})
    {
        MessageRecorder messages;
        WhenModalShows<CPrintDlgLabel>([look](CPrintDlgLabel* d) {
            if (look)
                look(d);
            qobject_cast<QAbstractButton*>(d->GetDlgItem(12053))->click();
            d->OnOK();
        });
        FileAnswers answers(files);
        Command(CnCmd::PrintFirst);
        EXPECT_TRUE(Pump(done, 30000));
        EXPECT_EQ(answers.asked, expectedPrompts);
        EXPECT_TRUE(messages.messages.empty()) << (messages.messages.empty() ? 0 : messages.messages.front().id);
    }

    // The printer names Printer Setup lists.
    static QStringList PrinterSetupList()
    {
        QStringList names;
        WhenModalShows<CCnPrintSetupDlg>([&names](CCnPrintSetupDlg* d) {
            if (auto* combo = qobject_cast<QComboBox*>(d->GetDlgItem(CCnPrintSetupDlg::kPrinter))) {
                for (int i = 0; i < combo->count(); ++i)
                    names << combo->itemText(i);
            }
            d->OnCancel();
        });
        Command(CnCmd::PrintSetup);
        return names;
    }

    // The layout selected in the layout tree, which opens it as the layout document.
    static void SelectInTree(const QString& layout)
    {
        auto* tree = dynamic_cast<CLxTreeView*>(GetTreeViewPane());
        ASSERT_NE(tree, nullptr);
        tree->Populate();
        const CTreeCursor item = tree->FindItemByPath(layout);
        ASSERT_NE(item.Item(), nullptr);
        tree->setCurrentItem(item.Item());
        QApplication::processEvents();
        ASSERT_NE(GetLayoutDoc(), nullptr);
    }

    // Another landed description beside the label printer's.
    void AddPrinterDescription(const QString& file)
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(CARDENO_SOURCE_DIR "/printer/models/") + file,
                                m_descriptions.path() + QLatin1Char('/') + file));
    }

    // The printer chosen in Printer Setup.
    static void ChoosePrinter(const QString& name)
    {
        WhenModalShows<CCnPrintSetupDlg>([name](CCnPrintSetupDlg* d) {
            auto* combo = qobject_cast<QComboBox*>(d->GetDlgItem(CCnPrintSetupDlg::kPrinter));
            ASSERT_NE(combo, nullptr);
            const int index = combo->findText(name);
            ASSERT_GE(index, 0) << name.toStdString();
            combo->setCurrentIndex(index);
            d->OnOK();
        });
        Command(CnCmd::PrintSetup);
    }

    // The virtual label printer behind its queue, the landed description bound to it.
    void StartLabelQueue(VirtualPrinter& printer) { ASSERT_TRUE(::StartLabelQueue(printer, m_descriptions.path())); }

    int BusinessCount() const
    {
        return Query(database, QStringLiteral("SELECT count(*) AS n FROM Business"))[0].toObject()[QStringLiteral("n")].toInt();
    }

    std::vector<int> markedRows = {2, 5, 11};
    int contactCount = 20;
    ScenarioHome home;
    const QString csv = home.File(QStringLiteral("contacts.csv"));
    QString database;
    QStringList marked;  // the marked contacts' last names
    QRect nameRegion, addressRegion;

private:
    QTemporaryDir m_descriptions;
    LxCupsDestinations::Lister m_previousQueues;
};

TEST_F(AddressLabelScenario, MarkedContactsPrintToPdfAndImportedOnesSurviveDamageAndRestore)
{
    UseLabelPrinter();
    const QString backup = home.File(QStringLiteral("contacts-backup"));
    std::map<QString, QByteArray> otherBooks;

    // First start: import, layout, marks, print to PDF, back up.
    {
        CLxApp app;
        ASSERT_TRUE(app.InitInstance());
        ImportSelectLayoutAndMark();
        const QString pdf = home.File(QStringLiteral("marked.pdf"));
        PrintMarked({pdf}, {QStringLiteral("save")}, [&] { return ReadPdfInfo(pdf).pages > 0; });
        const PdfInfo info = ReadPdfInfo(pdf);
        EXPECT_EQ(info.pages, 3);
        ASSERT_EQ(info.sizes.size(), 3u);
        for (const QSizeF& size : info.sizes) {
            EXPECT_NEAR(size.width() * 25.4 / 72, 62, 0.5);
            EXPECT_NEAR(size.height() * 25.4 / 72, 29, 0.5);
        }
        ASSERT_EQ(marked.size(), 3);
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE(page);
            const QImage raster = RasterPage(pdf, page, home.File(QString()));
            ASSERT_FALSE(raster.isNull());
            EXPECT_TRUE(GoldenImage::Matches(raster.copy(nameRegion), QStringLiteral(CARDENO_TEST_DATA),
                                             QStringLiteral("name-line-contact-%1").arg(markedRows[size_t(page - 1)]),
                                             {64, 0.005}))
                << marked[page - 1].toStdString();
            EXPECT_EQ(InkOutside(raster, {nameRegion, addressRegion}), 0);
        }

        FileAnswers backupFile({backup});
        Command(CnCmd::BackupContacts);
        QApplication::processEvents();
        EXPECT_TRUE(QFileInfo(backup).size() > 0 || !QDir(home.File(QString())).entryList({QStringLiteral("contacts-backup*")}).isEmpty());
        otherBooks = OtherBooks(database);
        EndProgram(app);
    }
    ASSERT_FALSE(database.isEmpty());
    const QJsonArray imported =
        Query(database, QStringLiteral("SELECT \"%1\" FROM Business").arg(kColumns.join(QStringLiteral("\", \""))));
    ASSERT_EQ(imported.size(), 20);

    // The first 4 KiB of the contact database overwritten.
    {
        QFile f(database);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(QByteArray(4096, 'X')), 4096);
    }

    // Second start: the damaged file is set aside with a message and an empty database opens;
    // the backup is restored.
    {
        MessageRecorder messages(IDYES);
        CLxApp app;
        ASSERT_TRUE(app.InitInstance());
        WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) { d->OnCancel(); });
        Pump([] { return false; }, 500);
        EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::ContactFileDamaged});
        const QStringList aside =
            QFileInfo(database).dir().entryList({QFileInfo(database).completeBaseName() + QStringLiteral("*")}, QDir::Files);
        EXPECT_GE(aside.size(), 2) << aside.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(BusinessCount(), 0);

        messages.messages.clear();
        FileAnswers files({backup});
        Command(CnCmd::RestoreContacts);
        QApplication::processEvents();
        EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::RestoreWarning});
        EndProgram(app);
    }

    const QJsonArray restored =
        Query(database, QStringLiteral("SELECT \"%1\" FROM Business").arg(kColumns.join(QStringLiteral("\", \""))));
    ASSERT_EQ(restored.size(), 20);
    const std::vector<Contact> contacts = Contacts();
    for (int i = 0; i < 20; ++i) {
        const QJsonObject row = restored[i].toObject();
        bool found = false;
        for (const Contact& c : contacts) {
            if (c.values[1] != row.value(kColumns[1]).toString())
                continue;
            found = true;
            for (int k = 0; k < kColumns.size(); ++k)
                EXPECT_EQ(row.value(kColumns[k]).toString(), c.values[k]) << kColumns[k].toStdString();
        }
        EXPECT_TRUE(found) << row.value(kColumns[1]).toString().toStdString();
    }
    EXPECT_EQ(OtherBooks(database), otherBooks);
}

TEST_F(AddressLabelScenario, MarkedContactsReachAVirtualPrinterAsOneJobOfThreePages)
{
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    VirtualPrinter printer;
    ASSERT_TRUE(printer.Start(QStringLiteral("Labels"),
                              VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"")))
        << printer.Error().toStdString();
    UseLabelPrinter("Uri=" + printer.Uri().toLatin1() + "\n");
    CLxApp app;
    ASSERT_TRUE(app.InitInstance());
    ImportSelectLayoutAndMark();
    PrintMarked({}, {}, [&] { return !printer.SpooledFiles().isEmpty(); });
    ASSERT_TRUE(printer.WaitForSpooled(1, 20000));
    const QStringList jobs = printer.SpooledFiles();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(ReadPdfInfo(jobs.front()).pages, 3);
    EndProgram(app);
}

namespace {

// Three contacts in three scripts.
const std::vector<QStringList> kScriptContacts = {
    {QStringLiteral("Ada"), QStringLiteral("Lovelace"), QStringLiteral("Analytical Engines"),
     QStringLiteral("12 Turin Road"), QStringLiteral("London"), QStringLiteral("NW1 4RY"),
     QStringLiteral("United Kingdom")},
    {QString::fromUtf8("花子"), QString::fromUtf8("山田"), QString::fromUtf8("山田商事"),
     QString::fromUtf8("銀座1-2-3"), QString::fromUtf8("東京"), QStringLiteral("104-0061"), QString::fromUtf8("日本")},
    {QString::fromUtf8("ليلى"), QString::fromUtf8("حداد"), QString::fromUtf8("شركة حداد"),
     QString::fromUtf8("شارع النيل 5"), QString::fromUtf8("القاهرة"), QStringLiteral("11511"),
     QString::fromUtf8("مصر")},
};

}  // namespace

// The queue is found by its make and model: listed under its name, the marked contacts go to
// it as one job of three 62 x 29 mm labels, and the media it has loaded is detected.
TEST_F(AddressLabelScenario, MarkedContactsInThreeScriptsPrintOnAQueueOfAnotherName)
{
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    VirtualPrinter printer;
    StartLabelQueue(printer);
    if (HasFatalFailure())
        return;
    UseContacts(kScriptContacts);
    CLxApp app;
    ASSERT_TRUE(app.InitInstance());
    ImportSelectLayoutAndMark();
    EXPECT_EQ(PrinterSetupList(), QStringList{kLabelQueue});
    CLXPrinter* sheetPrinter = GetLayoutDoc()->GetCurrentSheet()->printer;
    ASSERT_NE(sheetPrinter, nullptr);
    EXPECT_EQ(sheetPrinter->GetPrinterName(), kLabelQueue);

    // The loaded labels, as Check Media finds them.
    CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());
    WORD detected = 0;
    EXPECT_TRUE(CMediaDetect::CheckNow(sheetPrinter, [&](WORD id) { detected = id; }));
    CMediaDetect::SetMediaQuery(nullptr);
    EXPECT_EQ(detected, kDieCut62x29);

    // The printer line names the queue's device, not a file.
    QString port;
    PrintMarked(
        {}, {}, [&] { return !printer.SpooledFiles().isEmpty(); },
        [&](CPrintDlgLabel* d) { port = qobject_cast<QLabel*>(d->GetDlgItem(12013))->text(); });
    EXPECT_EQ(port, printer.Uri());
    ASSERT_TRUE(printer.WaitForSpooled(1, 30000));
    const QStringList jobs = printer.SpooledFiles();
    ASSERT_EQ(jobs.size(), 1);
    const PdfInfo info = ReadPdfInfo(jobs.front());
    EXPECT_EQ(info.pages, 3);
    ASSERT_EQ(info.sizes.size(), 3u);
    for (const QSizeF& size : info.sizes) {
        EXPECT_NEAR(size.width() * 25.4 / 72, 62, 0.5);
        EXPECT_NEAR(size.height() * 25.4 / 72, 29, 0.5);
    }
    ASSERT_EQ(marked.size(), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QImage raster = RasterPage(jobs.front(), page, home.File(QString()));
        ASSERT_FALSE(raster.isNull());
        EXPECT_TRUE(GoldenImage::Matches(raster.copy(nameRegion), QStringLiteral(CARDENO_TEST_DATA),
                                         QStringLiteral("queue-name-line-%1").arg(page), {64, 0.005}))
            << marked[page - 1].toStdString();
        EXPECT_TRUE(GoldenImage::Matches(raster.copy(addressRegion), QStringLiteral(CARDENO_TEST_DATA),
                                         QStringLiteral("queue-address-%1").arg(page), {64, 0.005}))
            << marked[page - 1].toStdString();
        EXPECT_EQ(InkOutside(raster, {nameRegion, addressRegion}), 0);
    }
    // The job holds its text as text: fonts are embedded and every marked contact's last name
    // can be found (Arabic letters come out in their presentation forms).
    const ToolRun fonts = RunTool(QStringLiteral("pdffonts"), {jobs.front()});
    EXPECT_GT(fonts.out.count(QLatin1Char('\n')), 2) << fonts.out.toStdString();
    const ToolRun text = RunTool(QStringLiteral("pdftotext"), {jobs.front(), QStringLiteral("-")});
    const QString found = text.out.normalized(QString::NormalizationForm_KC);
    for (const QString& name : marked)
        EXPECT_TRUE(found.contains(name.normalized(QString::NormalizationForm_KC)))
            << name.toStdString() << " not in " << text.out.toStdString();
    EndProgram(app);
}

// Start-up asks the printer of the page which media it holds, and Check Media follows a media
// loaded later.
TEST_F(AddressLabelScenario, StartUpDetectsTheLoadedMediaAndCheckMediaFollowsAnother)
{
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    VirtualPrinter printer;
    StartLabelQueue(printer);
    if (HasFatalFailure())
        return;
    // As the program's entry point does.
    CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());
    {
        CLxApp app;
        WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) { d->OnCancel(); });
        ASSERT_TRUE(app.InitInstance());
        CLxDoc* doc = GetLayoutDoc();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetCurrentSheet()->GetPrinterName(), kLabelQueue);
        // The description's default is the 62 mm roll; the printer holds 62 x 29 mm labels.
        EXPECT_TRUE(Pump([&] { return doc->GetCurrentSheet()->format == DWORD(kDieCut62x29); }, 10000))
            << doc->GetCurrentSheet()->format;

        ASSERT_TRUE(printer.LoadMedia(VirtualPrinter::LabelConf(VirtualPrinter::Continuous62(), "\"application/pdf\"")))
            << printer.Error().toStdString();
        Command(CnCmd::CheckMedia);
        EXPECT_TRUE(Pump([&] { return doc->GetCurrentSheet()->format == 259u; }, 5000))
            << doc->GetCurrentSheet()->format;
        EXPECT_EQ(doc->GetCurrentSheet()->GetMediaName(), QStringLiteral("62mm"));
        CMediaDetect::Wait();
        EndProgram(app);
    }
    CMediaDetect::SetMediaQuery(nullptr);
}

// A fresh installation's layout tree offers the shipped address layouts of every media of the
// label printer; without a queue the printer prints to a PDF file and its print dialog says so.
TEST_F(AddressLabelScenario, AFreshInstallationOffersAnAddressLayoutForEachMedia)
{
    UseLabelPrinter();
    UseContacts({kScriptContacts[0]});
    CLxApp app;
    ASSERT_TRUE(app.InitInstance());
    const QString shipped = GetDataFolder(LxDataKind::ProgramLayoutStyle);
    for (const char* media : {"62mm", "29mm", "62mm x 29mm", "29mm x 90mm", "17mm x 54mm"})
        EXPECT_TRUE(
            QFileInfo::exists(shipped + QStringLiteral("/Address %1/Name and Address.lbx").arg(QLatin1String(media))))
            << media;
    EXPECT_FALSE(QFileInfo::exists(shipped + QStringLiteral("/Address Cleaning sheet")));
    auto* tree = dynamic_cast<CLxTreeView*>(GetTreeViewPane());
    ASSERT_NE(tree, nullptr);
    tree->Populate();
    const CTreeCursor layout =
        tree->FindItemByPath(shipped + QStringLiteral("/Address 62mm x 29mm/Name and Address.lbx"));
    ASSERT_NE(layout.Item(), nullptr);
    EXPECT_EQ(layout.GetParentItem().GetText(), QStringLiteral("Address 62mm x 29mm"));

    ImportSelectLayoutAndMark(shipped + QStringLiteral("/Address 62mm x 29mm/Name and Address.lbx"));
    EXPECT_EQ(PrinterSetupList(), QStringList{QStringLiteral("Quenral LX-620")});
    const QString pdf = home.File(QStringLiteral("shipped.pdf"));
    QString port;
    PrintMarked(
        {pdf}, {QStringLiteral("save")}, [&] { return ReadPdfInfo(pdf).pages > 0; },
        [&](CPrintDlgLabel* d) { port = qobject_cast<QLabel*>(d->GetDlgItem(12013))->text(); });
    EXPECT_EQ(port, QStringLiteral("FILE:"));
    const PdfInfo info = ReadPdfInfo(pdf);
    ASSERT_EQ(info.pages, 1);
    ASSERT_EQ(info.sizes.size(), 1u);
    EXPECT_NEAR(info.sizes[0].width() * 25.4 / 72, 62, 0.5);
    EXPECT_NEAR(info.sizes[0].height() * 25.4 / 72, 29, 0.5);
    EXPECT_GT(InkOutside(RasterPage(pdf, 1, home.File(QString())), {}), 100);
    // Fields side by side print as words of their own.
    const ToolRun text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* line : {"Ada Lovelace", "12 Turin Road", "NW1 4RY London", "United Kingdom"})
        EXPECT_TRUE(text.out.contains(QLatin1String(line))) << line << " not in " << text.out.toStdString();
    EndProgram(app);
}

// A shipped address layout keeps each field in its band: a street far longer than the label
// shrinks into its own frame, in Latin and in Arabic letters, whatever the resolution it is
// printed at; what does not fit at the smallest size is cut at the frame. The other fields are
// empty, so that all ink is the street's.
TEST_F(AddressLabelScenario, AShippedAddressLayoutPrintsALongStreetInsideItsFrame)
{
    UseLabelPrinter();
    const QStringList streets = {QStringLiteral("Long Street 1234567890 ").repeated(14).left(300),
                                 QString::fromUtf8("شارع النيل الطويل 1234567890 ").repeated(11).left(300)};
    std::vector<QStringList> rows;
    for (const QString& street : streets)
        rows.push_back({QString(), QString(), QString(), street, QString(), QString(), QString()});
    UseContacts(rows);
    CLxApp app;
    ASSERT_TRUE(app.InitInstance());
    const QString shipped = GetDataFolder(LxDataKind::ProgramLayoutStyle);
    ImportSelectLayoutAndMark(shipped + QStringLiteral("/Address 62mm x 29mm/Name and Address.lbx"));
    CLxDoc* doc = GetLayoutDoc();
    RECT paper, label;
    doc->GetSheetRects(&paper, &label, FALSE);
    const QPoint origin(paper.left, paper.top);
    RECT street{0, 0, 0, 0};
    for (CLxObj* obj : doc->GetCurrentPage()->objects) {
        const RECT r = obj->m_rect.Normalized();
        EXPECT_TRUE(r.left >= label.left && r.top >= label.top && r.right <= label.right && r.bottom <= label.bottom)
            << obj->GetTemplateMergeName().toStdString() << " " << r.left << "," << r.top << "," << r.right << ","
            << r.bottom;
        QString text;
        obj->GetText(text);
        if (text == streets[0])
            street = r;
    }
    ASSERT_FALSE(street.IsRectEmpty());
    // The street's band runs across the block of fields: most of the label's width.
    EXPECT_GT(street.Width(), label.Width() * 3 / 4);
    const QString pdf = home.File(QStringLiteral("long.pdf"));
    PrintMarked({pdf}, {QStringLiteral("save")}, [&] { return ReadPdfInfo(pdf).pages > 0; });
    ASSERT_EQ(ReadPdfInfo(pdf).pages, 2);
    for (int page = 1; page <= 2; ++page) {
        for (int dpi : {96, 300}) {
            SCOPED_TRACE(testing::Message() << "page " << page << " at " << dpi << " dpi");
            const QImage raster = RasterPage(pdf, page, home.File(QString()), dpi);
            ASSERT_FALSE(raster.isNull());
            // Text that overflows is cut two device pixels past its frame, and a pixel more is
            // the antialiased edge of the glyphs cut there.
            const QRect frame = Pixels(street, origin, dpi).adjusted(-3, -3, 3, 3);
            EXPECT_EQ(InkOutside(raster, {frame}), 0);
            // The street is there, across its band.
            EXPECT_GT(InkOutside(raster.copy(frame.adjusted(0, 0, -frame.width() * 3 / 4, 0)), {}), 0);
            EXPECT_GT(InkOutside(raster.copy(frame.adjusted(frame.width() * 3 / 4, 0, 0, 0)), {}), 0);
        }
    }
    EndProgram(app);
}

// A queue that refuses jobs: the print loop's message, and nothing reaches the printer.
TEST_F(AddressLabelScenario, AQueueThatRefusesTheJobGivesThePrintLoopsMessage)
{
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    VirtualPrinter printer;
    StartLabelQueue(printer);
    if (HasFatalFailure())
        return;
    const ToolRun reject = RunTool(QStringLiteral("/usr/sbin/cupsreject"), {kLabelQueue});
    ASSERT_EQ(reject.exitCode, 0) << reject.err.toStdString();
    UseContacts({kScriptContacts[0]});
    CLxApp app;
    ASSERT_TRUE(app.InitInstance());
    ImportSelectLayoutAndMark();
    MessageRecorder messages;
    WhenModalShows<CPrintDlgLabel>([](CPrintDlgLabel* d) {
        qobject_cast<QAbstractButton*>(d->GetDlgItem(12053))->click();
        d->OnOK();
    });
    Command(CnCmd::PrintFirst);
    EXPECT_TRUE(Pump([&] { return !messages.messages.empty(); }, 30000));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{61702});
    Pump([] { return false; }, 1000);
    EXPECT_TRUE(printer.SpooledFiles().isEmpty());
    EndProgram(app);
}

// A 62 x 29 mm layout opened while the printer holds 58 mm round labels keeps its label and its
// object as they are; printing it, with the dialog or without, asks first with Cancel as the
// default, Cancel prints nothing and OK prints.
TEST_F(AddressLabelScenario, ALayoutForOtherMediaAsksBeforeItPrints)
{
    UseLabelPrinter();
    AddPrinterDescription(QStringLiteral("quenral-lx580r.ini"));
    CLxApp app;
    WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) { d->OnCancel(); });
    ASSERT_TRUE(app.InitInstance());

    // A frame on the 62 x 29 mm label, made while the label printer is chosen.
    ChoosePrinter(QStringLiteral("Quenral LX-620"));
    const QString layout = GetDataFolder(LxDataKind::LayoutStyle) + QStringLiteral("/Frames/Frame.lbx");
    const RECT frame(60, 60, 1600, 700);
    RECT savedLabel;
    {
        CLxDoc made;
        ASSERT_TRUE(made.InitNewDocument(FALSE));
        CLayoutSheet& sheet = made.GetCurrentPage()->sheet;
        sheet.SyncWithPrinter(sheet.SetAttribute(LxSheetAttr::Media, kDieCut62x29, TRUE, nullptr));
        made.GetSheetRects(nullptr, &savedLabel, FALSE);
        auto* shape = new CRectObj(frame);  // NOLINT(cppcoreguidelines-owning-memory)
        made.GetCurrentPage()->objects.AddTail(shape);
        shape->SetDocument(&made);
        QDir().mkpath(QFileInfo(layout).absolutePath());
        ASSERT_TRUE(made.SaveLbx(layout, FALSE));
    }

    // The round-label printer chosen, then the layout opened from the tree.
    ChoosePrinter(QStringLiteral("Quenral LX-580R"));
    SelectInTree(layout);
    if (HasFatalFailure())
        return;
    CLxDoc* doc = GetLayoutDoc();
    ASSERT_EQ(doc->GetCurrentSheet()->GetPrinterName(), QStringLiteral("Quenral LX-580R"));
    const auto shapes = [doc] {
        std::vector<LxRect> r;
        for (CLxObj* obj : doc->GetCurrentPage()->objects)
            r.push_back(obj->m_rect);
        return r;
    };
    const auto label = [doc] {
        RECT r;
        doc->GetSheetRects(nullptr, &r, FALSE);
        return r;
    };
    EXPECT_EQ(shapes(), std::vector<LxRect>{frame});
    EXPECT_EQ(label(), savedLabel);

    const QString question =
        QStringLiteral("This layout is for 62 x 29 mm labels, but the printer has 58 mm round labels. Print anyway?");
    const QString pdf = home.File(QStringLiteral("anyway.pdf"));
    const struct {
        const char* name;
        UINT command;
        int answer;
    } cases[] = {
        {"print, cancel", CnCmd::PrintFirst, IDCANCEL},
        {"quick print, cancel", CnCmd::PrintDirect, IDCANCEL},
        {"print, OK", CnCmd::PrintFirst, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.command == CnCmd::PrintFirst)
            WhenModalShows<CPrintDlgLabel>([](CPrintDlgLabel* d) { d->OnOK(); });
        MessageRecorder messages(c.answer);
        FileAnswers files({pdf});
        Command(c.command);
        EXPECT_TRUE(Pump([&] { return !messages.messages.empty(); }, 10000));
        ASSERT_EQ(messages.messages.size(), 1u);
        const LxMessage& m = messages.messages.front();
        EXPECT_EQ(m.text, question);
        EXPECT_EQ(m.type & MB_DEFMASK, MB_DEFBUTTON2);
        if (c.answer == IDOK) {
            EXPECT_TRUE(Pump([&] { return ReadPdfInfo(pdf).pages > 0; }, 30000));
            EXPECT_EQ(files.asked, QStringList{QStringLiteral("save")});
        } else {
            Pump([] { return false; }, 500);
            EXPECT_TRUE(files.asked.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }
        EXPECT_EQ(shapes(), std::vector<LxRect>{frame});
        EXPECT_EQ(label(), savedLabel);
    }
    EndProgram(app);
}
