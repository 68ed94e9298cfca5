// The address-label scenario run in process through the program's own start-up: contacts
// imported from a CSV file through the opening dialog, backed up, the contact database
// damaged and set aside at the next start, and the backup restored field by field.
#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBFrame.h"
#include "addressbook/DBImportDlg.h"
#include "app/CnOpeningDlg.h"
#include "app/LxApp.h"
#include "app/MainFrame.h"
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

// The contact columns the CSV file holds, named as the contact table's header names them.
const QStringList kColumns = {QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Company"),
                              QStringLiteral("Street"),     QStringLiteral("City"),      QStringLiteral("Post Code"),
                              QStringLiteral("Country")};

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

QString CsvField(const QString& value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool WriteCsv(const QString& path)
{
    QStringList lines{kColumns.join(QLatin1Char(','))};
    for (const Contact& c : Contacts()) {
        QStringList fields;
        for (const QString& v : c.values)
            fields << CsvField(v);
        lines << fields.join(QLatin1Char(','));
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) > 0;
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

bool Pump(const std::function<bool()>& done, int msecs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > msecs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// A home of the test's own for the program: settings, data, runtime and cache folders, with
// the settings singletons started afresh. Everything is put back when it goes.
class ScenarioHome {
public:
    ScenarioHome()
    {
        for (const char* name : kVariables)
            m_saved.emplace_back(name, qgetenv(name));
        const QString root = m_dir.path();
        for (const char* sub : {"config", "data", "cache", "run", "tmp", "files"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", QFile::encodeName(root));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/etc")));
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
    }
    ~ScenarioHome()
    {
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QString File(const QString& name) const { return m_dir.path() + QStringLiteral("/files/") + name; }

private:
    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                 "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS"};
    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

// Answers every file prompt with the next path of the list and notes what was asked.
class FileAnswers {
public:
    explicit FileAnswers(QStringList answers)
        : m_answers(std::move(answers)), m_previous(LxFilePrompt::SetHandler([this](LxFileRequest& request) {
              asked << (request.open ? QStringLiteral("open") : QStringLiteral("save"));
              if (m_answers.isEmpty())
                  return false;
              request.fileName = m_answers.takeFirst();
              return true;
          }))
    {
    }
    ~FileAnswers() { LxFilePrompt::SetHandler(std::move(m_previous)); }
    QStringList asked;

private:
    QStringList m_answers;
    LxFilePrompt::Handler m_previous;
};

void Command(UINT id)
{
    CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetApp()->GetMainWnd());
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_COMMAND, id, 0);
}

// Ends the program as main() does, then closes what the end of the process would take along,
// so that the next start in this process begins afresh.
void EndProgram(CLxApp& app)
{
    // The contact document has no owner but its views (the contact pane's grid).
    CDocument* contacts = nullptr;
    if (auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWnd())) {
        if (auto* pane = dynamic_cast<CDBFrame*>(frame->GetContactPane()); pane && pane->GetContactView())
            contacts = pane->GetContactView()->GetDocument();
    }
    app.ExitInstance();
    if (CDocManager* documents = app.GetDocManager())
        documents->CloseAllDocuments(TRUE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (contacts && contacts->GetViewList().empty())
        delete contacts;
}

constexpr UINT kBackup = 40203, kRestore = 40204;
constexpr UINT kRestoreWarning = 40430, kContactFileDamaged = 17821;

} // namespace

TEST(AddressLabelScenario, ImportedContactsSurviveBackupDamageAndRestore)
{
    ScenarioHome home;
    const QString csv = home.File(QStringLiteral("contacts.csv"));
    const QString backup = home.File(QStringLiteral("contacts-backup"));
    ASSERT_TRUE(WriteCsv(csv));
    QString database;
    std::map<QString, QByteArray> otherBooks;

    // First start: the opening dialog's CSV choice imports the file, taken as proposed.
    {
        CLxApp app;
        ASSERT_TRUE(app.InitInstance());
        database = GetContactDatabasePath();
        WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) {
            qobject_cast<QAbstractButton*>(d->GetDlgItem(3855))->setChecked(true);
            d->OnOK();
        });
        WhenModalShows<CDBDelimiterReplaceDlg>([](CDBDelimiterReplaceDlg* d) { d->OnOK(); });
        WhenModalShows<CDBImportDlg>([](CDBImportDlg* d) { d->OnOK(); });
        FileAnswers files({csv});
        EXPECT_TRUE(Pump([&] {
            return QFileInfo::exists(database) &&
                   Query(database, QStringLiteral("SELECT count(*) AS n FROM Business"))[0].toObject()[QStringLiteral("n")].toInt() >= 20;
        })) << "the import did not reach the Business book";
        EXPECT_EQ(files.asked, QStringList{QStringLiteral("open")});

        FileAnswers backupFile({backup});
        Command(kBackup);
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
        EXPECT_EQ(messages.ids(), std::vector<UINT>{kContactFileDamaged});
        const QStringList aside =
            QFileInfo(database).dir().entryList({QFileInfo(database).completeBaseName() + QStringLiteral("*")}, QDir::Files);
        EXPECT_GE(aside.size(), 2) << aside.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(Query(database, QStringLiteral("SELECT count(*) AS n FROM Business"))[0].toObject()[QStringLiteral("n")].toInt(), 0);

        messages.messages.clear();
        FileAnswers files({backup});
        Command(kRestore);
        QApplication::processEvents();
        EXPECT_EQ(messages.ids(), std::vector<UINT>{kRestoreWarning});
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
