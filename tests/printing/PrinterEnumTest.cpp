#include "DriverFixture.h"
#include "common/LatePrinter.h"
#include "common/SettingsSandbox.h"
#include "common/VirtualPrinter.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxQueueModels.h"
#include "printer/PrinterEnum.h"

#include "platform/LxRegistry.h"

#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Puts a fixed list of queues in place of the scheduler's while it lives.
class InjectedQueues {
public:
    explicit InjectedQueues(QList<LxCupsDestination> queues)
        : m_previous(LxCupsDestinations::SetLister([queues] { return queues; }))
    {
    }
    ~InjectedQueues() { LxCupsDestinations::SetLister(std::move(m_previous)); }

private:
    LxCupsDestinations::Lister m_previous;
};

QStringList Names(const QList<_PRINTER_ITEM>& items)
{
    QStringList names;
    for (const _PRINTER_ITEM& i : items)
        names.append(i.name);
    return names;
}

const QByteArray kTapeNoMargins = "[Tape 1]\nId=259\nName=62mm\nWidth=620\nLength=10000\n";
const QByteArray kEnumTape = "[Tape 1]\nId=259\nName=62mm\nWidth=620\nLength=10000\nMargins=30,0,30,0\n";

class PrinterEnumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // LX-900 takes special tapes; LX-100 is a plain 4P bound to a queue that is there,
        // LX-200 one bound to a queue that is gone.
        ASSERT_TRUE(fixture.WriteRich());
        ASSERT_TRUE(fixture.Write(QStringLiteral("lx100.ini"),
                                  "[Printer]\nName=Quenral LX-100\nQueue=lx100\n"
                                  "[Driver]\nResolutions=300x300\n"
                                  "[Model]\nCode=4P\nInfoFlags=0x800000\n" +
                                      kTapeNoMargins));
        ASSERT_TRUE(fixture.Write(QStringLiteral("lx200.ini"),
                                  "[Printer]\nName=Quenral LX-200\nQueue=gone\n"
                                  "[Driver]\nResolutions=300x300\n"
                                  "[Model]\nCode=4Q\n" +
                                      kTapeNoMargins));
    }

    SettingsSandbox sandbox;
    DriverFixture fixture;
};

}  // namespace

TEST_F(PrinterEnumTest, ClassesOfDescriptionsAndQueues)
{
    InjectedQueues queues(
        {{QStringLiteral("Office"), QStringLiteral("ipp://office/ipp/print"), false, QString()},
         {QStringLiteral("lx100"), QStringLiteral("usb://Quenral/LX-100"), false, QString()},
         {QStringLiteral("Quenral LX-777"), QStringLiteral("usb://Quenral/LX-777"), false, QString()}});
    const QString special = AddSpecialTapeSuffix(QStringLiteral("Quenral LX-100"));
    EXPECT_EQ(special, QStringLiteral("Quenral LX-100(Special Tape)"));
    QString appended = special;
    AppendSpecialTapeSuffix(appended);
    EXPECT_EQ(appended, special);
    EXPECT_EQ(RemoveSpecialTapeSuffix(appended), QStringLiteral("Quenral LX-100"));

    const struct {
        UINT mask;
        QStringList names;
    } cases[] = {
        // The special-tape printer twice; the queue bound by LX-100 is not listed again; a
        // description bound to a missing queue and a tape-printer queue without a
        // description are in no class.
        {LxPrinterClass::Maker,
         {QStringLiteral("Quenral LX-100"), QStringLiteral("Quenral LX-900"),
          AddSpecialTapeSuffix(QStringLiteral("Quenral LX-900"))}},
        {LxPrinterClass::Other, {QStringLiteral("Office")}},
        {LxPrinterClass::Maker | LxPrinterClass::Other,
         {QStringLiteral("Quenral LX-100"), QStringLiteral("Quenral LX-900"),
          AddSpecialTapeSuffix(QStringLiteral("Quenral LX-900")), QStringLiteral("Office")}},
        {0x10000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        QList<_PRINTER_ITEM> items;
        EXPECT_EQ(EnumPrintersByClass(c.mask, nullptr), c.names.size());
        EXPECT_EQ(EnumPrintersByClass(c.mask, &items), c.names.size());
        EXPECT_EQ(Names(items), c.names);
    }
    QList<_PRINTER_ITEM> items;
    EnumPrintersByClass(LxPrinterClass::Maker, &items);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].library, fixture.Path(QStringLiteral("lx100.ini")));
    EXPECT_EQ(items[2].library, fixture.Path(QStringLiteral("lx900.ini")));

    QString library;
    EXPECT_EQ(GetInfoLibraryKind(QStringLiteral("Quenral LX-900"), &library), 2);
    EXPECT_EQ(GetInfoLibraryKind(QStringLiteral("Quenral LX-100"), &library), 1);
    EXPECT_EQ(GetInfoLibraryKind(QStringLiteral("Office"), &library), 0);
    EXPECT_EQ(GetInfoLibraryKind(QStringLiteral("EPSxxx"), &library), 0);
}

TEST_F(PrinterEnumTest, DefaultClassFallsBackToTheDeviceValue)
{
    {
        InjectedQueues queues({{QStringLiteral("Office"), QStringLiteral("ipp://office/ipp/print"), false, QString()},
                               {QStringLiteral("lx100"), QStringLiteral("usb://Quenral/LX-100"), true, QString()}});
        QList<_PRINTER_ITEM> items;
        // The default queue goes by the name of the description that binds it; the other
        // classes are ignored next to the default class.
        EXPECT_EQ(EnumPrintersByClass(LxPrinterClass::Default | LxPrinterClass::Maker, &items), 1);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].name, QStringLiteral("Quenral LX-100"));
        EXPECT_EQ(items[0].port, QStringLiteral("usb://Quenral/LX-100"));
    }
    InjectedQueues none({{QStringLiteral("Office"), QString(), false, QString()}});
    QList<_PRINTER_ITEM> items;
    EXPECT_EQ(EnumPrintersByClass(LxPrinterClass::Default, &items), 0);
    const QString key = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
    ASSERT_TRUE(LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, key, QStringLiteral("Device"),
                                                   QStringLiteral("Shelf Printer,generic,usb://shelf")));
    EXPECT_EQ(EnumPrintersByClass(LxPrinterClass::Default, &items), 1);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("Shelf Printer"));
    EXPECT_EQ(items[0].port, QStringLiteral("usb://shelf"));
    ASSERT_TRUE(LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, key, QStringLiteral("Device"), QStringLiteral(",,")));
    EXPECT_FALSE(GetDefaultPrinterName(nullptr));
}

TEST_F(PrinterEnumTest, ModelCodeFindsTheNormalisedFamily)
{
    InjectedQueues queues({{QStringLiteral("lx100"), QString(), false, QString()}});
    const auto code = [](char family, char model) { return DWORD(BYTE(family)) | (DWORD(BYTE(model)) << 8); };
    EXPECT_EQ(NormalizeModelCode(code('0', 'P')), code('4', 'P'));
    EXPECT_EQ(NormalizeModelCode(code('0', 'T')), code('0', 'T'));
    QString name;
    ASSERT_TRUE(FindPrinterByModelCode(code('0', 'P'), name, nullptr));
    EXPECT_EQ(name, QStringLiteral("Quenral LX-100"));
    // Same family only: the first of the family.
    ASSERT_TRUE(FindPrinterByModelCode(code('4', 'Z'), name, nullptr));
    EXPECT_EQ(name, QStringLiteral("Quenral LX-100"));
    EXPECT_FALSE(FindPrinterByModelCode(code('7', 'Z'), name, nullptr));
    EXPECT_FALSE(FindPrinterByModelCode(0x10000, name, nullptr));
}

TEST_F(PrinterEnumTest, MissingQueueOpensNothing)
{
    InjectedQueues queues({{QStringLiteral("lx100"), QString(), false, QString()}});
    CLXPrinter bound, missing;
    EXPECT_TRUE(bound.Open(QStringLiteral("Quenral LX-100")));
    EXPECT_FALSE(missing.Open(QStringLiteral("Quenral LX-200")));
    EXPECT_FALSE(missing.IsOpened());
}

// Queues of any name bind to the description their make and model names; a description that
// names its queue keeps it, and a model without a queue prints to a file.
TEST_F(PrinterEnumTest, QueuesBindToTheModelTheirMakeAndModelNames)
{
    ASSERT_TRUE(fixture.Write(QStringLiteral("lx300.ini"),
                              "[Printer]\nName=Quenral LX-300\n"
                              "[Driver]\nResolutions=300x300\n"
                              "[Model]\nCode=4R\nInfoFlags=0x800000\n" +
                                  kEnumTape));
    InjectedQueues queues(
        {{QStringLiteral("Office"), QStringLiteral("ipp://office/ipp/print"), false, QStringLiteral("Ricoh Aficio")},
         {QStringLiteral("LX900-Desk"), QStringLiteral("ipp://desk/ipp/print"), false,
          QStringLiteral("Quenral LX-900 - IPP Everywhere")},
         {QStringLiteral("LX900-Shelf"), QStringLiteral("usb://Quenral/LX-900"), true,
          QStringLiteral("quenral lx-900")},
         // The description that names this queue wins over the make and model.
         {QStringLiteral("lx100"), QStringLiteral("usb://Quenral/LX-100"), false, QStringLiteral("Quenral LX-900")},
         {QStringLiteral("Wide"), QStringLiteral("usb://Quenral/LX-9000"), false, QStringLiteral("Quenral LX-9000")}});
    QList<_PRINTER_ITEM> items;
    EnumPrintersByClass(LxPrinterClass::Maker, &items);
    EXPECT_EQ(Names(items),
              (QStringList{QStringLiteral("Quenral LX-100"), QStringLiteral("Quenral LX-300"),
                           QStringLiteral("LX900-Desk"), AddSpecialTapeSuffix(QStringLiteral("LX900-Desk")),
                           QStringLiteral("LX900-Shelf"), AddSpecialTapeSuffix(QStringLiteral("LX900-Shelf"))}));
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[2].port, QStringLiteral("ipp://desk/ipp/print"));
    EXPECT_EQ(items[2].library, fixture.Path(QStringLiteral("lx900.ini")));
    items.clear();
    EnumPrintersByClass(LxPrinterClass::Other, &items);
    EXPECT_EQ(Names(items), (QStringList{QStringLiteral("Office"), QStringLiteral("Wide")}));
    items.clear();
    EnumPrintersByClass(LxPrinterClass::Default, &items);
    EXPECT_EQ(Names(items), QStringList{QStringLiteral("LX900-Shelf")});

    QString library;
    EXPECT_EQ(GetInfoLibraryKind(QStringLiteral("LX900-Desk"), &library), 2);
    EXPECT_EQ(library, fixture.Path(QStringLiteral("lx900.ini")));
    const auto bound = LxCupsDestinations::PrinterDescription(QStringLiteral("LX900-Desk"));
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->PrinterName(), QStringLiteral("LX900-Desk"));
    EXPECT_EQ(bound->Queue(), QStringLiteral("LX900-Desk"));
    EXPECT_EQ(bound->DriverName(), QStringLiteral("Quenral LX-900"));
    EXPECT_FALSE(bound->PrintsToFile());

    // The queue's printer goes to the queue; the model without one shows the file port.
    CLXPrinter desk, file;
    ASSERT_TRUE(desk.Open(QStringLiteral("LX900-Desk")));
    EXPECT_EQ(desk.GetPrinterName(), QStringLiteral("LX900-Desk"));
    EXPECT_EQ(desk.m_strPortName, QStringLiteral("ipp://desk/ipp/print"));
    ASSERT_NE(desk.GetModelInfo(), nullptr);
    EXPECT_EQ(desk.GetModelInfo()->tapes.size(), 4u);
    ASSERT_TRUE(file.Open(QStringLiteral("Quenral LX-300")));
    EXPECT_EQ(file.m_strPortName, QStringLiteral("FILE:"));

    // The port as the print loop reads it: refreshed, cut to the capacity less the terminator
    // and one more, and nothing from a printer that is not open.
    QString port;
    desk.m_strPortName.clear();
    EXPECT_TRUE(desk.GetPortName(port, 260));
    EXPECT_EQ(port, QStringLiteral("ipp://desk/ipp/print"));
    EXPECT_TRUE(desk.GetPortName(port, 10));
    EXPECT_EQ(port, QStringLiteral("ipp://de"));
    CLXPrinter closed;
    port = QStringLiteral("kept");
    EXPECT_FALSE(closed.GetPortName(port, 260));
    EXPECT_EQ(port, QStringLiteral("kept"));
}

// The dialogs and the printer list show where the jobs go, never the description's own port:
// where the queue the description names or is bound to prints as the scheduler tells (its
// device, else its URI on the scheduler, else its name), else its IPP printer, else a PDF file.
TEST_F(PrinterEnumTest, ThePortShownIsWhereTheJobsGo)
{
    const QByteArray rest = "[Driver]\nResolutions=300x300\n[Model]\nCode=4P\nInfoFlags=0x800000\n" + kEnumTape;
    const auto describe = [&](const char* model, const QByteArray& lines) {
        return fixture.Write(
            QString::fromLatin1(model) + QStringLiteral(".ini"),
            "[Printer]\nName=Quenral " + QByteArray(model) + "\nPort=usb://Quenral/" + model + "\n" + lines + rest);
    };
    ASSERT_TRUE(describe("LX-610", "Queue=Shelf\n"));
    ASSERT_TRUE(describe("LX-620", "Uri=ipp://printer.local/ipp/print\n"));
    ASSERT_TRUE(describe("LX-630", ""));
    ASSERT_TRUE(describe("LX-640", ""));
    ASSERT_TRUE(describe("LX-650", "Queue=Bare\n"));
    ASSERT_TRUE(describe("LX-660", ""));
    const auto queue = [](const char* name, const char* device, const char* model, const char* uri) {
        return LxCupsDestination{QString::fromLatin1(name),
                                 QString::fromLatin1(device),
                                 false,
                                 QString::fromLatin1(model),
                                 QString(),
                                 QString(),
                                 QString::fromLatin1(uri)};
    };
    InjectedQueues queues({queue("Shelf", "socket://shelf:9100", "", "ipp://localhost/printers/Shelf"),
                           queue("Desk", "ipp://desk/ipp/print", "Quenral LX-640", ""),
                           // Queues that give no device.
                           queue("Bare", "", "", "ipp://localhost:631/printers/Bare"),
                           queue("Plain", "", "Quenral LX-660", "")});
    const struct {
        const char* printer;
        const char* port;
        bool queue;  // the printer list shows it the same
    } cases[] = {
        {"Quenral LX-610", "socket://shelf:9100", true},                // names its queue
        {"Desk", "ipp://desk/ipp/print", true},                         // its queue is bound by its make and model
        {"Quenral LX-650", "ipp://localhost:631/printers/Bare", true},  // names a queue without a device
        {"Plain", "Plain", true},                                       // bound to a queue that gives neither
        {"Quenral LX-620", "ipp://printer.local/ipp/print", false},     // an IPP printer
        {"Quenral LX-630", "FILE:", false},                             // neither
    };
    QList<_PRINTER_ITEM> items;
    EnumPrintersByClass(LxPrinterClass::Maker, &items);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        CLXPrinter p;
        ASSERT_TRUE(p.Open(QString::fromLatin1(c.printer)));
        EXPECT_EQ(p.m_strPortName, QString::fromLatin1(c.port));
        p.m_strPortName.clear();
        QString port;
        EXPECT_TRUE(p.GetPortName(port, 260));
        EXPECT_EQ(port, QString::fromLatin1(c.port));
        if (c.queue) {
            const auto item = std::find_if(items.begin(), items.end(),
                                           [&](const _PRINTER_ITEM& i) { return i.name == QLatin1String(c.printer); });
            ASSERT_NE(item, items.end());
            EXPECT_EQ(item->port, QString::fromLatin1(c.port));
        }
    }
}

TEST(PpdTextTest, TheQuotedValueOfTheKeyword)
{
    const QByteArray everywhere =
        "*PPD-Adobe: \"4.3\"\n*Manufacturer: \"Quenral\"\n*ModelName: \"Printer\"\n"
        "*NickName: \"Printer - IPP Everywhere\"\n";
    const struct {
        QByteArray ppd;
        const char* keyword;
        const char* value;
    } cases[] = {
        {"*PPD-Adobe: \"4.3\"\n*ModelName: \"LX\"\n*NickName: \"Quenral LX-620, 1.0\"\n", "NickName",
         "Quenral LX-620, 1.0"},
        {"*NickName:\"Quenral LX-620\"\r\n*ShortNickName: \"x\"\n", "NickName", "Quenral LX-620"},
        {"*NickName: Quenral LX-620\n", "NickName", ""},
        {"*ShortNickName: \"Quenral\"\n", "NickName", ""},
        {"", "NickName", ""},
        {everywhere, "Manufacturer", "Quenral"},
        {everywhere, "ModelName", "Printer"},
        {everywhere, "NickName", "Printer - IPP Everywhere"},
        {everywhere, "Product", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LxCupsDestinations::PpdText(c.ppd, c.keyword), QString::fromLatin1(c.value)) << c.ppd.constData();
}

// A queue made with a generic model binds by its PPD's maker and model, or by a NickName that
// lacks the maker; queues whose printers cannot be asked (not ipp or ipps) bind by nothing
// else.
TEST_F(PrinterEnumTest, QueuesBindByTheirPpdsMakerAndModel)
{
    const QString usb = QStringLiteral("usb://Quenral/LX-900");
    InjectedQueues queues({
        {QStringLiteral("ByModelName"), usb, false, QStringLiteral("Printer - IPP Everywhere"),
         QStringLiteral("Quenral"), QStringLiteral("LX-900")},
        {QStringLiteral("ByNickName"), usb, false, QStringLiteral("LX-900 - IPP Everywhere"), QStringLiteral("Quenral"),
         QStringLiteral("Printer")},
        {QStringLiteral("Generic"), usb, false, QStringLiteral("Printer - IPP Everywhere"), QStringLiteral("Quenral"),
         QStringLiteral("Printer")},
        {QStringLiteral("NoMaker"), usb, false, QStringLiteral("LX-900 - IPP Everywhere"), QString(), QString()},
        {QStringLiteral("OtherMaker"), usb, false, QStringLiteral("LX-900"), QStringLiteral("Ricoh"), QString()},
    });
    QList<_PRINTER_ITEM> items;
    EnumPrintersByClass(LxPrinterClass::Maker, &items);
    EXPECT_EQ(Names(items),
              (QStringList{QStringLiteral("ByModelName"), AddSpecialTapeSuffix(QStringLiteral("ByModelName")),
                           QStringLiteral("ByNickName"), AddSpecialTapeSuffix(QStringLiteral("ByNickName"))}));
    items.clear();
    EnumPrintersByClass(LxPrinterClass::Other, &items);
    EXPECT_EQ(Names(items),
              (QStringList{QStringLiteral("Generic"), QStringLiteral("NoMaker"), QStringLiteral("OtherMaker")}));
    const auto bound = LxCupsDestinations::PrinterDescription(QStringLiteral("ByNickName"));
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->Queue(), QStringLiteral("ByNickName"));
    EXPECT_EQ(bound->DriverName(), QStringLiteral("Quenral LX-900"));
}

namespace {

// The virtual label printer answering with another make and model and device id.
QByteArray ConfAs(const QByteArray& makeAndModel, const QByteArray& deviceId)
{
    QByteArray conf = VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"");
    conf.replace("printer-make-and-model \"Quenral LX-620\"", "printer-make-and-model \"" + makeAndModel + '"');
    conf.replace("printer-device-id \"MFG:Quenral;MDL:LX-620;\"", "printer-device-id \"" + deviceId + '"');
    return conf;
}

}  // namespace

// Where nothing the queue says names a model, its printer is asked off the caller's thread:
// the queue is listed as another printer until the printer has answered with its make and
// model, or else the maker and model of its device id.
TEST_F(PrinterEnumTest, AGenericQueueBindsByWhatItsPrinterAnswers)
{
    SKIP_WITHOUT_PRINTER();
    const struct {
        const char* what;
        QByteArray makeAndModel;
        QByteArray deviceId;
        bool binds;
    } cases[] = {
        {"make and model", "Quenral LX-900", "MFG:Generic;MDL:Label;", true},
        {"device id", "Label Printer", "MFG:Quenral;MDL:LX-900;", true},
        {"device id with the long keys", "Label Printer", "MANUFACTURER:Quenral;MODEL:Quenral LX-900;", true},
        {"neither", "Label Printer", "MFG:Quenral;MDL:LX-9000;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualPrinter printer;
        ASSERT_TRUE(printer.Start(QStringLiteral("Labels"), ConfAs(c.makeAndModel, c.deviceId)))
            << printer.Error().toStdString();
        // A queue of its own per case: answers are kept per queue.
        const QString queue = QString::fromLatin1(c.what);
        InjectedQueues queues({{queue, printer.Uri(), false, QStringLiteral("Printer - IPP Everywhere"),
                                QStringLiteral("Quenral"), QStringLiteral("Printer")}});
        EXPECT_EQ(GetInfoLibraryKind(queue, nullptr), 0);
        ASSERT_TRUE(LxQueueModels::Wait(10000));
        QList<_PRINTER_ITEM> items;
        EnumPrintersByClass(LxPrinterClass::Maker, &items);
        EXPECT_EQ(Names(items).contains(queue), c.binds) << Names(items).join(u',').toStdString();
        // The answer is kept: a printer that is gone binds as it answered.
        printer.Stop();
        EXPECT_EQ(GetInfoLibraryKind(queue, nullptr), c.binds ? 2 : 0);
    }
}

// A printer that takes the connection and never answers holds up no caller: the listing is
// back while the ask still waits for the answer on its connection.
TEST_F(PrinterEnumTest, APrinterThatDoesNotAnswerHoldsUpNoCaller)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const QString uri = QStringLiteral("ipp://127.0.0.1:%1/ipp/print").arg(ntohs(addr.sin_port));
    InjectedQueues queues({{QStringLiteral("Silent"), uri, false, QStringLiteral("Printer - IPP Everywhere"),
                            QStringLiteral("Quenral"), QStringLiteral("Printer")}});
    QList<_PRINTER_ITEM> items;
    EnumPrintersByClass(LxPrinterClass::Other, &items);
    EXPECT_TRUE(Names(items).contains(QStringLiteral("Silent")));

    // The request arrives on a connection that stays open: nobody has given up on it.
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 10000), 1);
    const int connection = accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    qint64 received = 0;
    bool closed = false;
    pollfd request{connection, POLLIN, 0};
    while (!closed && poll(&request, 1, received ? 500 : 10000) == 1) {
        char buffer[4096];
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        closed = n <= 0;
        received += std::max<ssize_t>(n, 0);
    }
    EXPECT_GT(received, 0);
    EXPECT_FALSE(closed);
    close(connection);
    close(listener);
    EXPECT_TRUE(LxQueueModels::Wait(20000));
    EXPECT_EQ(GetInfoLibraryKind(QStringLiteral("Silent"), nullptr), 0);
}

// A printer that answers after its query's deadline is asked again after the pause and bound
// when it answers; one that never answers is asked again and again. The deadline and the pause
// are made short here.
TEST_F(PrinterEnumTest, APrinterThatDidNotAnswerIsAskedAgainUntilItAnswers)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter printer;
    ASSERT_TRUE(printer.Start(QStringLiteral("Labels"), ConfAs("Quenral LX-900", "MFG:Quenral;MDL:LX-900;")))
        << printer.Error().toStdString();
    const LxQueueModels::Timing previous = LxQueueModels::SetTiming({600, 300});
    const struct {
        const char* what;
        bool answers;
    } cases[] = {{"late", true}, {"silent", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LatePrinter late(c.answers ? printer.Port() : 0);
        ASSERT_TRUE(late.Ok());
        const QString queue = QStringLiteral("Asked again ") + QString::fromLatin1(c.what);
        InjectedQueues queues({{queue, late.Uri(), false, QStringLiteral("Printer - IPP Everywhere"),
                                QStringLiteral("Quenral"), QStringLiteral("Printer")}});
        EXPECT_FALSE(LxQueueModels::Answer(queue, late.Uri()).has_value());
        ASSERT_TRUE(late.WaitForRequest(5000));
        // The first query gives up at its deadline: the answer comes after it.
        for (int i = 0; i < 500 && late.Held() > 0; ++i)
            QThread::msleep(10);
        ASSERT_EQ(late.Held(), 0);
        EXPECT_TRUE(LxQueueModels::Awaited(queue, late.Uri()));
        late.Release();
        std::optional<QStringList> answer;
        for (int i = 0; i < 600 && !answer && late.Requests() < 4; ++i) {
            QThread::msleep(10);
            answer = LxQueueModels::Answer(queue, late.Uri());
        }
        if (c.answers) {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, QStringList{QStringLiteral("Quenral LX-900")});
            EXPECT_EQ(late.Requests(), 2);
            EXPECT_FALSE(LxQueueModels::Awaited(queue, late.Uri()));
            QList<_PRINTER_ITEM> items;
            EnumPrintersByClass(LxPrinterClass::Maker, &items);
            EXPECT_TRUE(Names(items).contains(queue));
        } else {
            EXPECT_FALSE(answer.has_value());
            EXPECT_GE(late.Requests(), 4);
            EXPECT_TRUE(LxQueueModels::Awaited(queue, late.Uri()));
        }
    }
    LxQueueModels::SetTiming(previous);
}

// Against a scheduler of our own: the queue made on the virtual printer is an other
// printer and the default one, and opens with the generic model its destination reports.
TEST(PrinterQueueTest, SchedulerQueuesAreOtherPrinters)
{
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    SettingsSandbox sandbox;
    DriverFixture fixture;  // no descriptions
    VirtualPrinter printer;
    ASSERT_TRUE(printer.Start(QStringLiteral("Shelf"), VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(),
                                                                                 "\"application/pdf\"")))
        << printer.Error().toStdString();
    std::unique_ptr<InjectedQueues> injected;
    if (!printer.StartScheduler(QStringLiteral("ShelfQueue"))) {
        std::printf("cupsd cannot run here, class 1 comes from an injected list: %s\n", qPrintable(printer.Error()));
        injected = std::make_unique<InjectedQueues>(
            QList<LxCupsDestination>{{QStringLiteral("ShelfQueue"), printer.Uri(), true, QString()}});
    }
    QList<_PRINTER_ITEM> items;
    EXPECT_EQ(EnumPrintersByClass(LxPrinterClass::Other, &items), 1);
    ASSERT_EQ(Names(items), QStringList{QStringLiteral("ShelfQueue")});
    items.clear();
    EXPECT_EQ(EnumPrintersByClass(LxPrinterClass::Default, &items), 1);
    ASSERT_EQ(Names(items), QStringList{QStringLiteral("ShelfQueue")});

    CLXPrinter queue;
    ASSERT_TRUE(queue.Open(QStringLiteral("ShelfQueue")));
    const _MODEL_INFO* m = queue.GetModelInfo();
    ASSERT_NE(m, nullptr);
    if (!injected) {
        // What the printer reports through the queue: 300 dpi, copies, its media.
        EXPECT_EQ(queue.m_resolution.cx, 300);
        EXPECT_EQ(queue.m_resolution.cy, 300);
        EXPECT_GT(m->copiesLimit, 1);
        bool hasLabel = false;
        for (const _TAPELIST& t : m->tapes)
            hasLabel = hasLabel || (t.width01mm == 620 && t.length01mm == 290);
        EXPECT_TRUE(hasLabel);
        // Its papers are named for people, as libcups names them, not by their keywords.
        ASSERT_FALSE(m->tapes.empty());
        EXPECT_EQ(m->tapes.front().MetricName(), QStringLiteral("62 x 29 mm (Borderless)"));
        for (const _TAPELIST& t : m->tapes) {
            EXPECT_FALSE(t.MetricName().contains(QLatin1Char('_'))) << t.MetricName().toStdString();
            EXPECT_FALSE(t.MetricName().isEmpty());
        }
    }
}
