#include "DriverFixture.h"
#include "common/SettingsSandbox.h"
#include "common/VirtualPrinter.h"
#include "printing/model/LXPrinter.h"
#include "printing/model/LxCupsDestinations.h"
#include "printing/model/PrinterEnum.h"

#include "platform/LxRegistry.h"

#include <gtest/gtest.h>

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
const QByteArray kQueueTape = "[Tape 1]\nId=259\nName=62mm\nWidth=620\nLength=10000\nMargins=30,0,30,0\n";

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
                                  kQueueTape));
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
}

TEST(PpdNickNameTest, TheQuotedNickName)
{
    const struct {
        const char* ppd;
        const char* nick;
    } cases[] = {
        {"*PPD-Adobe: \"4.3\"\n*ModelName: \"LX\"\n*NickName: \"Quenral LX-620, 1.0\"\n", "Quenral LX-620, 1.0"},
        {"*NickName:\"Quenral LX-620\"\r\n*ShortNickName: \"x\"\n", "Quenral LX-620"},
        {"*NickName: Quenral LX-620\n", ""},
        {"*ShortNickName: \"Quenral\"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LxCupsDestinations::PpdNickName(c.ppd), QString::fromLatin1(c.nick)) << c.ppd;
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
    }
}
