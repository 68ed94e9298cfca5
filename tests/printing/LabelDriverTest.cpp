// The driver layer's model: flag words, feeds and margins, special tape, resolutions,
// extents, copies, the driver's dialog and damaged descriptions.
#include "DriverFixture.h"

#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "common/TestStrings.h"
#include "printer/LXPrinter.h"
#include "printer/LxDriverPropertiesDialog.h"
#include "printer/LxLabelDriver.h"
#include "resources/CnStringIds.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The second text reappears in parentheses, directly after the queue name, in the printer names
// the tests below expect, so the two have to change together.
TestStrings::Add driverStrings{
    {CnStr::DriverDamaged, QStringLiteral("The driver is damaged. Reinstall the driver.")},
    {CnStr::SpecialTape, QStringLiteral("Special Tape")},
};

// Shared by the tests whose subject is not the tape. A model whose description has no usable tape
// does not open, so even a test of flag words needs one. The sizes are in 0.1 mm: 620 is 62 mm.
const QByteArray kTape = "[Tape 1]\nId=259\nName=62mm\nWidth=620\nLength=10000\nMargins=30,0,30,0\n";

// Opens a printer of one description with the given model and driver lines.
struct OneModel {
    // Declared before the printer, so the folder is in place when the printer opens and is removed
    // only after the printer is gone. The folder list is shared by the whole program: a second
    // fixture replaces it and the destructor of either empties it, so descriptions have to be
    // looked up while their own fixture is the latest one alive.
    DriverFixture fixture;
    CLXPrinter printer;
    // Stays false when the description could not be written or the printer did not open. A
    // constructor has no result to return, so tests look here before they use the model.
    bool opened = false;
    // The default of 99 copies matters for the flag words: with one copy the model loses the bits
    // 0x50. A null `model` leaves the [Model] section out altogether, while an empty one that is
    // not null still writes the section.
    OneModel(const QByteArray& model, const QByteArray& driver = "Resolutions=300x300\nCopies=99\n",
             const QByteArray& rest = kTape)
    {
        // The printer is opened only after the file has been written, as the lookup by name needs
        // the description on disk.
        opened = fixture.Describe(QStringLiteral("m.ini"), "Model", model, driver, rest) &&
                 printer.Open(QStringLiteral("Model"));
    }
};

// Reaches the capability reading of a printer with a driver of its own.
struct ResolutionProbe : CPrinter {
    using CPrinter::ReadCapabilities;
};

}  // namespace

// Each row sets one or a few flags in a description and compares three results of opening it.
// Without information flags the model flags are 0x75. Flag 0x10000000 alone lowers them to 0x20,
// which lets the rows built on it show what a further bit brings: 0x10000002 gives 0x30, so it
// adds 0x10, and 0x10000020 gives 0x60, so it adds 0x40.
TEST(LabelDriverTest, FlagWordsGiveModelFlagsOptionsAndMediaKind)
{
    struct Row {
        const char* model;
        const char* driver;
        // Options are reported apart from the model flags, so a row that expects an option also
        // pins that the model flags stay at their base value.
        DWORD modelFlags, options;
        WORD kind;
    };
    const char* const copies = "Resolutions=300x300\nCopies=99\n";
    // Some bits have more than one effect: 0x80000000 turns 0x75 into 0x1875, which is two flags,
    // and 0x4000000 gives the two options 0x4000000 and 0x400. The media kind follows the first
    // character of the code, with '1' giving 10 and '2', '6' and 'A' giving 2, but information
    // flag 0x20000 gives 10 for family '4' as well.
    const Row rows[] = {
        {"Code=4P\nInfoFlags=0\n", copies, 0x75, 0, 0},
        {"Code=4P\nInfoFlags=0\n", "Resolutions=300x300\nCopies=1\n", 0x05, 0, 0},  // one copy drops 0x50
        {"Code=4P\nInfoFlags=0x8\n", copies, 0x20, 0, 0},
        {"Code=4P\nInfoFlags=0x10000000\n", copies, 0x20, 0, 0},
        {"Code=4P\nInfoFlags=0x10000001\n", copies, 0x75, 0, 0},
        {"Code=4P\nInfoFlags=0x10000009\n", copies, 0x71, 0, 0},
        {"Code=4P\nInfoFlags=0x10000002\n", copies, 0x30, 0, 0},
        {"Code=4P\nInfoFlags=0x10000020\n", copies, 0x60, 0, 0},
        {"Code=4P\nInfoFlags=0x20000000\n", copies, 0x275, 0, 0},
        {"Code=4P\nInfoFlags=0x40000000\n", copies, 0x475, 0, 0},
        {"Code=4P\nInfoFlags=0x80000000\n", copies, 0x1875, 0, 0},
        {"Code=4P\nInfoFlags=0x10002000\n", copies, 0x4020, 0, 0},
        {"Code=4P\nInfoFlags=0x10200000\n", copies, 0x8020, 0, 0},
        {"Code=4P\nInfoFlags=0x10010000\n", copies, 0x10020, 0, 0},
        {"Code=4P\nInfoFlags=0x10000004\n", copies, 0x20020, 0, 0},
        {"Code=4P\nInfoFlags=0x02000000\n", copies, 0x2000075, 0, 0},
        {"Code=4P\nExtFlags=0x1\n", copies, 0x100075, 0, 0},
        {"Code=4P\nExtFlags=0x2\n", copies, 0x200075, 0, 0},
        {"Code=4P\nExtFlags=0x4\n", copies, 0x4000075, 0, 0},
        {"Code=4P\nExtFlags=0x8\n", copies, 0x8000075, 0, 0},
        {"Code=4P\nExtFlags=0x10\n", copies, 0x10000075, 0, 0},
        {"Code=4P\nExtFlags=0x20\n", copies, 0x20000075, 0, 0},
        {"Code=4P\nInfoFlags=0x10\n", copies, 0x75, 0x1, 0},
        {"Code=4P\nInfoFlags=0x8000000\n", copies, 0x75, 0x2, 0},
        {"Code=4P\nInfoFlags=0x40\n", copies, 0x75, 0x4, 0},
        {"Code=4P\n", "Resolutions=300x300\nCopies=99\nColor=1\n", 0x75, 0x8, 0},
        {"Code=4P\nInfoFlags=0x1000000\n", copies, 0x75, 0x40, 0},
        {"Code=4P\nInfoFlags=0x400\n", copies, 0x75, 0x80, 0},
        {"Code=4P\nInfoFlags=0x800\n", copies, 0x75, 0x100, 0},
        {"Code=4P\nInfoFlags=0x8000\n", copies, 0x75, 0x200, 0},
        {"Code=4P\nInfoFlags=0x10001000\n", copies, 0x20, 0x400, 0},
        {"Code=4P\nInfoFlags=0x4000000\n", copies, 0x75, 0x4000400, 0},
        {"Code=4P\nInfoFlags=0x80\n", copies, 0x75, 0x10000, 0},
        {"Code=4P\nInfoFlags=0x10000200\n", copies, 0x20, 0x80000, 0},
        {"Code=4P\nExtFlags=0x40\n", copies, 0x75, 0x10000, 0},
        {"Code=4P\nInfoFlags=0x20000\n", copies, 0x75, 0, 10},
        {"Code=1P\nInfoFlags=0x10000000\n", copies, 0x20, 0, 10},
        {"Code=2P\nInfoFlags=0x10000000\n", copies, 0x20, 0, 2},
        {"Code=6P\nInfoFlags=0x10000000\n", copies, 0x20, 0, 2},
        {"Code=AP\nInfoFlags=0x10000000\n", copies, 0x20, 0, 2},
        {"Code=1P\nInfoFlags=0x20000\nExtFlags=0x80000000\n", copies, 0x75, 0, 10},
    };
    for (const Row& r : rows) {
        // A new folder and printer for each row, so nothing set by one row can reach the next,
        // although all use the same file and printer name.
        OneModel m(r.model, r.driver);
        ASSERT_TRUE(m.opened) << r.model;
        const _MODEL_INFO* info = m.printer.GetModelInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->modelFlags, r.modelFlags) << r.model << r.driver;
        EXPECT_EQ(m.printer.m_dwSupportedOptions, r.options) << r.model << r.driver;
        EXPECT_EQ(info->defaultMediaKind, r.kind) << r.model;
        // The printer keeps the kind a second time beside the model table, and the two must agree.
        EXPECT_EQ(m.printer.m_wDefaultMediaKind, r.kind) << r.model;
    }
    // The ink count is asked only with information flag 0x1000000.
    EXPECT_EQ(OneModel("Code=4P\nInkCount=5\n").printer.GetModelInfo()->inkCount, 1u);
    // The same InkCount line as in the check before it: without the flag the count stays 1, with
    // it the 5 is taken.
    EXPECT_EQ(OneModel("Code=4P\nInfoFlags=0x1000000\nInkCount=5\n").printer.GetModelInfo()->inkCount, 5u);
    // A printer of another maker gets the generic model.
    OneModel generic(QByteArray(), "Resolutions=300x300\nCopies=99\nColor=1\n");
    ASSERT_TRUE(generic.opened);
    // 0x71 is the usual 0x75 without bit 0x4.
    EXPECT_EQ(generic.printer.GetModelInfo()->modelFlags, 0x71u);
    EXPECT_EQ(generic.printer.GetModelInfo()->inkCount, 0xFFFFFFu);
    EXPECT_EQ(generic.printer.GetModelInfo()->defaultMediaKind, 2);
    // Without a [Model] section the device mode has no private block, so its fields must not be
    // relied on for such a printer.
    EXPECT_FALSE(generic.printer.m_devMode.block.valid);
}

// Each side starts as the smallest margin of that side over the tapes, so the four values may come
// from different tapes: left 6 from tape 2, top 10 from tape 1, bottom 15 from tape 2. A first
// feed below that top margin then replaces top and bottom together.
TEST(LabelDriverTest, MinimumMarginsTakeTheFirstFeedWhenItIsSmaller)
{
    // Top offsets 10 and 20 (0.1 mm) at 254 dpi are 10 and 20 dots.
    const QByteArray tapes = "[Tape 1]\nId=1\nWidth=100\nLength=1000\nMargins=8,10,8,30\n"
                             "[Tape 2]\nId=2\nWidth=100\nLength=1000\nMargins=6,20,6,15\n";
    struct Row {
        const char* feeds;
        RECT margins;
        BYTE lastCode;
    };
    // Feed 4 is less than the top margin 10, so top and bottom both become 4. Feed 12 is not, and
    // the second feed of 2 changes nothing although it is smaller still. The last feed is recorded
    // in either case, hence code 2 in both rows.
    const Row rows[] = {
        {"", RECT(6, 10, 6, 15), 0},
        {"Feeds=1:4,2:40\n", RECT(6, 4, 6, 4), 2},   // the first feed is below the top margin
        {"Feeds=1:12,2:2\n", RECT(6, 10, 6, 15), 2},  // only the first feed counts
    };
    for (const Row& r : rows) {
        OneModel m(QByteArray("Code=4P\n") + r.feeds, "Resolutions=254x254\n", tapes);
        ASSERT_TRUE(m.opened) << r.feeds;
        EXPECT_EQ(m.printer.GetModelInfo()->minMargins, r.margins) << r.feeds;
        EXPECT_EQ(m.printer.GetModelInfo()->lastFeed.code, r.lastCode) << r.feeds;
    }
    // A zero top margin stays.
    OneModel zero("Code=4P\nFeeds=1:4\n", "Resolutions=254x254\n",
                  "[Tape 1]\nId=1\nWidth=100\nLength=1000\nMargins=8,0,8,0\n");
    // The feed of 4 is not smaller than 0, so it replaces neither the top nor the bottom margin.
    EXPECT_EQ(zero.printer.GetModelInfo()->minMargins, RECT(8, 0, 8, 0));
}

// Special tape is a mode of the same queue, not a second printer: the suffix is cut off to find
// the queue and put back on the name the printer reports.
TEST(LabelDriverTest, SpecialTapeOpensThePlainQueueInSpecialMode)
{
    DriverFixture f;
    ASSERT_TRUE(f.WriteRich());
    CLXPrinter plain;
    ASSERT_TRUE(plain.Open(QString::fromLatin1(DriverFixture::kRich)));
    EXPECT_EQ(plain.GetPrinterName(), QStringLiteral("Quenral LX-900"));
    EXPECT_EQ(plain.m_devMode.block.specialTape, 0);
    // The code's characters lie low byte first: '4' is 0x34 and 'X' is 0x58, which gives 0x5834.
    EXPECT_EQ(plain.GetModelInfo()->modelCode, 0x5834u);

    CLXPrinter special;
    ASSERT_TRUE(special.Open(QStringLiteral("Quenral LX-900(Special Tape)")));
    EXPECT_EQ(special.m_strQueueName, QStringLiteral("Quenral LX-900"));
    EXPECT_EQ(special.GetPrinterName(), QStringLiteral("Quenral LX-900(Special Tape)"));
    EXPECT_EQ(special.m_devMode.block.specialTape, 4);
    // The mode is held in specialTape; the bit that requests it must not remain set once the
    // printer is open.
    EXPECT_EQ(special.m_devMode.block.requestFlags & LxRequest::SpecialTape, 0);
    // Bit 16 marks the mode and the lower 16 bits stay the plain code, so code that compares
    // models has to mask it.
    EXPECT_EQ(special.GetModelInfo()->modelCode, 0x15834u);

    // A model hint with bit 16 asks for special tape too.
    CLXPrinter hinted;
    // With an empty name the printer is found by the model code alone, here 4X in the lower 16
    // bits.
    ASSERT_TRUE(hinted.Open(QString(), 0x15834));
    EXPECT_EQ(hinted.GetPrinterName(), QStringLiteral("Quenral LX-900(Special Tape)"));
    EXPECT_EQ(hinted.m_devMode.block.specialTape, 4);

    // A driver without special tape ignores the suffix.
    UsePrinterModels();
    // From here the lookup uses the shared test models instead of this fixture's folder.
    CLXPrinter other;
    ASSERT_TRUE(other.Open(kTapePrinter + QStringLiteral("(Special Tape)")));
    EXPECT_EQ(other.m_strQueueName, kTapePrinter);
    EXPECT_EQ(other.m_devMode.block.specialTape, 0);
    EXPECT_EQ(other.GetModelInfo()->modelCode & 0x10000, 0u);
}

// A negative quality picks an entry of the list. Resolution=180x360 stands in every description
// but is taken only by the row with quality 0, which leaves the default device mode as it is.
TEST(LabelDriverTest, ResolutionFromTheListAndTheQuality)
{
    DriverFixture f;
    struct Row {
        const char* list;
        int quality;  // 0: the description's default resolution
        SIZE expected;
    };
    const Row rows[] = {
        {"180x180", -4, SIZE(180, 180)},
        {"360x360,180x180,180x360", -4, SIZE(360, 360)},
        {"360x360,180x180,180x360", -1, SIZE(180, 180)},
        {"360x360,180x180,180x360", -3, SIZE(180, 180)},  // three entries: open, the first listed
        {"360x360,180x180,180x360", -2, SIZE(180, 180)},
        {"360x720,360x360,180x180,180x360", -3, SIZE(180, 360)},
        {"360x720,360x360,180x180,180x360", -2, SIZE(360, 360)},
        {"180x360,180x180", -3, SIZE(180, 180)},
        {"180x360,180x180", -2, SIZE(180, 180)},
        {"180x360,180x180", 0, SIZE(180, 360)},
    };
    for (const Row& r : rows) {
        // The same file is overwritten for each row, so Find has to read it again and may not
        // answer from an earlier row.
        ASSERT_TRUE(f.Describe(QStringLiteral("r.ini"), "R", "Code=4P\n",
                               QByteArray("Resolutions=") + r.list + "\nResolution=180x360\n", kTape));
        const auto d = LxPrinterDescription::Find(QStringLiteral("R"));
        ASSERT_TRUE(d);
        ResolutionProbe p;
        // The driver and its default device mode are set by hand, without Open, so that the
        // quality can be put in before the capabilities are read.
        p.m_driver = std::make_shared<const LxLabelDriver>(*d);
        p.m_devMode = p.m_driver->DefaultDevMode();
        if (r.quality < 0) {
            // In a device mode with DM_YRESOLUTION the print quality is a number of dots per inch
            // across. The field has to be cleared for a negative value to count as a quality
            // grade.
            p.m_devMode.dmFields = (p.m_devMode.dmFields | DM_PRINTQUALITY) & ~DM_YRESOLUTION;
            p.m_devMode.dmPrintQuality = int16_t(r.quality);
        }
        EXPECT_TRUE(p.ReadCapabilities()) << r.list << " " << r.quality;
        EXPECT_EQ(p.m_resolution, r.expected) << r.list << " " << r.quality;
    }
}

// No printer is opened: the tape and the list are set directly. Dots and 0.1 mm of the first tape
// give the resolution to look for, here 450 * 254 / 254 = 450 dpi both ways.
TEST(LabelDriverTest, ResolutionFromTheFirstTape)
{
    CLXPrinter p;
    _TAPELIST t;
    t.width = 450;      // 450 dots on 25.4 mm
    t.width01mm = 254;
    t.length = 450;
    t.length01mm = 254;
    p.m_modelInfo.tapes = {t};
    // Three at the same distance: the later one.
    p.m_resolutions = {SIZE(300, 300), SIZE(300, 600), SIZE(600, 300)};
    // Each entry is 150 dpi away from 450 in both directions, so only the order in the list
    // decides.
    p.ChooseResolutionFromTapes();
    EXPECT_EQ(p.m_resolution, SIZE(600, 300));
    p.m_resolutions = {SIZE(300, 300), SIZE(600, 600), SIZE(400, 500)};
    // 400x500 is off by 50 each way and the others by 150, so the nearest wins, though neither of
    // its values occurs elsewhere in the list.
    p.ChooseResolutionFromTapes();
    EXPECT_EQ(p.m_resolution, SIZE(400, 500));
    // Without a list: rounded to tens.
    p.m_resolutions.clear();
    // The size in 0.1 mm stays 254, so these are 181 and 364 dpi, rounded to 180 and 360.
    p.m_modelInfo.tapes[0].width = 181;
    p.m_modelInfo.tapes[0].length = 364;
    p.ChooseResolutionFromTapes();
    EXPECT_EQ(p.m_resolution, SIZE(180, 360));
}

// At 254 dpi 0.1 mm is one dot, so the expected numbers can be compared with the description
// directly. Values taken from the tapes are the smallest width and length for the minimum and the
// largest for the maximum.
TEST(LabelDriverTest, ExtentsFromTheDriverOrTheTapes)
{
    const QByteArray tapes = "[Tape 1]\nId=1\nWidth=100\nLength=500\n[Tape 2]\nId=2\nWidth=240\nLength=2000\n";
    struct Row {
        const char* code;
        const char* extents;
        RECT expected;
    };
    // The extra dot on the minimum width appears only where the description gives both extents: 50
    // becomes 51 in the first two rows but stays 50 when the maximum is missing. Model '2' of
    // family '4' has a minimum length of 127 dots, 12.7 mm, whatever smaller value the description
    // states.
    const Row rows[] = {
        // 0.1 mm / 254 * 254 dpi: the minimum width one more, the minimum length at least 4.
        {"4P", "MinExtent=50,2\nMaxExtent=300,9000\n", RECT(51, 4, 300, 9000)},
        {"42", "MinExtent=50,20\nMaxExtent=300,9000\n", RECT(51, 127, 300, 9000)},
        // Missing values come from the tapes.
        {"4P", "MaxExtent=300,9000\n", RECT(100, 500, 300, 9000)},
        {"4P", "MinExtent=50,20\n", RECT(50, 20, 240, 2000)},
        {"4P", "MinExtent=0,20\nMaxExtent=300,9000\n", RECT(100, 500, 300, 9000)},  // x 0, y not: both cleared
    };
    for (const Row& r : rows) {
        OneModel m(QByteArray("Code=") + r.code + "\n", QByteArray("Resolutions=254x254\n") + r.extents, tapes);
        ASSERT_TRUE(m.opened) << r.extents;
        EXPECT_EQ(m.printer.GetModelInfo()->extents, r.expected) << r.code << " " << r.extents;
    }
}

// The fields are first set to values other than their defaults, as a field that was copied by
// mistake could not be told from a fresh one otherwise.
TEST(LabelDriverTest, CloneStartsWithoutItsFourOwnFields)
{
    DriverFixture f;
    ASSERT_TRUE(f.WriteRich());
    CLXPrinter p;
    ASSERT_TRUE(p.Open(QString::fromLatin1(DriverFixture::kRich)));
    p.m_dwDriverValue = 7;
    p.m_dwLengthAdjust = 20;
    p.m_dwAutoSpecialTape = 0;
    COLORREF ink = 1, paper = 1;
    p.GetColorsByIndex(0, 0, &ink, &paper);
    // The active table is a pointer into the printer itself. Copied as it is, it would lead the
    // clone into the original's table and dangle once the original is gone.
    ASSERT_EQ(p.m_pActiveColorTable, &p.m_colorTable);
    std::unique_ptr<CLXPrinter> c = p.Clone();
    EXPECT_EQ(c->m_dwDriverValue, 0u);
    EXPECT_EQ(c->m_pActiveColorTable, nullptr);
    EXPECT_TRUE(c->m_colorTable.IsEmpty());
    EXPECT_EQ(c->m_dwLengthAdjust, 0u);
    EXPECT_EQ(c->m_dwAutoSpecialTape, 1u);
    EXPECT_EQ(c->m_devMode, p.m_devMode);
    // The model table, forms included, does go along with the clone.
    EXPECT_EQ(c->GetModelInfo()->forms.size(), 1u);
    // The copy reads its own table again.
    ink = 1;
    c->GetColorsByIndex(3, 0, &ink, &paper);
    // Ink 3 is in two sections of the colour file. The one named after the model code, 5834, wins
    // with 0 0 255 over 0 0 200 of the general section.
    EXPECT_EQ(ink, RGB(0, 0, 255));
    EXPECT_EQ(c->m_pActiveColorTable, &c->m_colorTable);
}

TEST(LabelDriverTest, DriverDialogOkWithAnotherResolutionRebuildsTheTables)
{
    UsePrinterModels();
    CLXPrinter p;
    ASSERT_TRUE(p.Open(kTapePrinter));
    const LxDevMode devMode = p.m_devMode;
    const _MEDIA_SETTING setting = p.m_mediaSetting;
    // A copy of the table, not the pointer, because the accepted dialog below rebuilds the table
    // in place.
    const _MODEL_INFO model = *p.GetModelInfo();

    // The hook takes the place of the user. It selects another resolution and still cancels, so
    // the selection must not reach the printer.
    auto previous = LxDriverPropertiesDialog::SetHook([](LxDriverPropertiesDialog& d) {
        EXPECT_TRUE(d.SelectResolution(SIZE(180, 180)));
        return IDCANCEL;
    });
    EXPECT_EQ(p.EditProperties(nullptr), IDCANCEL);
    // The options were written for the dialog; nothing else changed.
    LxDevMode after = p.m_devMode;
    after.block.requestFlags &= ~LxRequest::Options;
    EXPECT_EQ(after, devMode);
    EXPECT_EQ(p.m_mediaSetting, setting);
    EXPECT_EQ(p.m_resolution, SIZE(180, 360));

    // The hook this call returns is the cancelling one above, so it is dropped; `previous` still
    // holds the one from before the test.
    LxDriverPropertiesDialog::SetHook([](LxDriverPropertiesDialog& d) {
        EXPECT_TRUE(d.SelectResolution(SIZE(180, 180)));
        // A resolution the driver does not list is refused and must leave the earlier choice of
        // 180x180 standing.
        EXPECT_FALSE(d.SelectResolution(SIZE(999, 999)));
        return IDOK;
    });
    EXPECT_EQ(p.EditProperties(nullptr), IDOK);
    LxDriverPropertiesDialog::SetHook(std::move(previous));
    EXPECT_EQ(p.m_resolution, SIZE(180, 180));
    ASSERT_NE(p.GetModelInfo(), nullptr);
    EXPECT_EQ(p.GetModelInfo()->resolution, SIZE(180, 180));
    // 10000 * 180 / 254 is 7086.6: the tape length is rounded to 7087, while the extent below is
    // cut to 7086.
    EXPECT_EQ(p.FindTape(261).length, 7087);  // 1 m at 180 dpi
    EXPECT_EQ(p.GetModelInfo()->extents.bottom, 7086);  // truncated
    EXPECT_EQ(p.GetModelInfo()->tapes.size(), model.tapes.size());
    EXPECT_EQ(p.m_mediaSetting.length, 496u);  // 70 mm
    EXPECT_EQ(p.m_mediaSetting.mediaId, 261);
}

TEST(LabelDriverTest, DriverDialogChangesOptionsAndSpecialTape)
{
    DriverFixture f;
    ASSERT_TRUE(f.WriteRich());
    CLXPrinter p;
    ASSERT_TRUE(p.Open(QString::fromLatin1(DriverFixture::kRich)));
    // Option 0x1 is switched on first, so that its absence afterwards shows the dialog's answer
    // was taken over.
    p.SetOptions(0x1);
    auto previous = LxDriverPropertiesDialog::SetHook([](LxDriverPropertiesDialog& d) {
        EXPECT_TRUE(d.SetOption(0x1, false));
        // The rich description has information flag 0x10, which offers option 0x1, but not 0x40,
        // which would offer 0x4.
        EXPECT_FALSE(d.SetOption(0x4, true));  // not offered
        EXPECT_TRUE(d.SetSpecialTape(true));
        EXPECT_TRUE(d.SelectTape(274));
        return IDOK;
    });
    EXPECT_EQ(p.EditProperties(nullptr), IDOK);
    LxDriverPropertiesDialog::SetHook(std::move(previous));
    EXPECT_EQ(p.m_dwChosenOptions & 0x1, 0u);
    EXPECT_EQ(p.m_devMode.block.specialTape, 4);
    // The name follows the mode without the printer being opened again.
    EXPECT_EQ(p.GetPrinterName(), QStringLiteral("Quenral LX-900(Special Tape)"));
    EXPECT_EQ(p.m_mediaSetting.mediaId, 274);
}

// A value that cannot be read counts as absent rather than being cut to fit, and the printer still
// opens with what is left.
TEST(LabelDriverTest, DamagedValuesCountAsMissing)
{
    DriverFixture f;
    ASSERT_TRUE(f.Describe(QStringLiteral("d.ini"), "Damaged",
                           "Code=4P\nInfoFlags=0x1FFFFFFFF\nExtFlags=abc\nColorTable=../colors-35013.ini\n",
                           "Resolutions=254x254\nCopies=-3\n",
                           "[Tape 1]\nId=1\nWidth=100\nLength=500\nFlags=0x10\nExtraFlags=0x400\nLabelRect=1,2,3\n"
                           "[Tape 2]\nId=2\nWidth=100\nLength=500\nExtraFlags=-1\nLabelRect=1,2,3,4\n"
                           "[Form 1]\nId=0\nPaperId=1\n[Form 2]\nId=9\n[Form 3]\nId=10\nPaperId=1\nLength=99999\n"));
    CLXPrinter p;
    ASSERT_TRUE(p.Open(QStringLiteral("Damaged")));
    const _MODEL_INFO* m = p.GetModelInfo();
    ASSERT_NE(m, nullptr);
    // 0x1FFFFFFFF needs 33 bits. It becomes 0, not its lower 32 bits, which would switch on every
    // flag.
    EXPECT_EQ(p.m_dwInfoFlags, 0u);
    EXPECT_EQ(p.m_dwExtFlags, 0u);
    EXPECT_FALSE(p.m_devMode.block.valid);
    EXPECT_EQ(p.m_dwCopiesLimit, 0u);
    // Extras flags apply; a rectangle of three numbers does not.
    EXPECT_EQ(p.FindTape(1).flags, 0x410u);
    EXPECT_TRUE(p.FindTape(1).extras.IsRectNull());
    EXPECT_EQ(p.FindTape(2).flags, 0u);
    // This rectangle has its four numbers, but the extra flags of -1 beside it are unreadable, so
    // it is not applied either.
    EXPECT_TRUE(p.FindTape(2).extras.IsRectNull());
    // No private block, no forms; a colour table outside the folder is not read.
    EXPECT_TRUE(m->forms.empty());
    COLORREF ink = 5, paper = 5;
    p.GetColorsByIndex(0, 0, &ink, &paper);
    // The printer falls back to the built-in colours instead of being left without a table.
    EXPECT_EQ(p.m_pActiveColorTable, &LxColorTable::BuiltIn());
}

// A form names its tape by PaperId and may give its own size; what it leaves out comes from that
// tape.
TEST(LabelDriverTest, FormsOfTheBlockWithTheirTapes)
{
    DriverFixture f;
    ASSERT_TRUE(f.Describe(QStringLiteral("f.ini"), "Forms", "Code=4P\nInfoFlags=0x800000\n", "Resolutions=254x254\n",
                           "[Tape 1]\nId=259\nWidth=620\nLength=10000\n[Tape 2]\nId=261\nWidth=300\nLength=10000\n"
                           "[Form 1]\nId=0\nPaperId=259\n[Form 2]\nId=9\n"
                           "[Form 3]\nId=400\nName=Shelf\nPaperId=259\nLength=500\n"
                           "[Form 4]\nId=401\nName=Three\nPaperId=257\nLabelsAcross=4\nLength=300\nWidth=90\n"));
    CLXPrinter p;
    ASSERT_TRUE(p.Open(QStringLiteral("Forms")));
    const _MODEL_INFO* m = p.GetModelInfo();
    ASSERT_EQ(m->forms.size(), 2u);  // forms without id or paper are left out
    EXPECT_TRUE(m->capabilities & LxMediaChange::Form);
    const _FORM shelf = p.FindForm(400);
    EXPECT_EQ(shelf.mediaId, 259);
    EXPECT_EQ(shelf.labelsAcross, 1);
    EXPECT_EQ(shelf.width, 620);   // the tape's width
    EXPECT_EQ(shelf.length, 500);
    EXPECT_EQ(p.FindForm(401).mediaId, 261);  // 257 with four across stands for 261
    // The form's own width of 90 goes before the 300 of tape 261.
    EXPECT_EQ(p.FindForm(401).width, 90);
    // An unknown form is answered with a record whose id is 0, so callers test the id.
    EXPECT_EQ(p.FindForm(402).id, 0);

    _MEDIA_SETTING s = p.m_mediaSetting;
    // With the Form change the media id field carries the form's id, not that of a tape.
    s.mediaId = 400;
    ASSERT_TRUE(p.SetMediaSetting(LxMediaChange::Form, &s));
    EXPECT_EQ(s.mediaId, 400);
    EXPECT_EQ(s.length, 500u);
    EXPECT_EQ(p.m_dwMediaFromForm, 1u);
    EXPECT_EQ(p.m_devMode.block.requestFlags, 0x23);
    s.mediaId = 402;
    EXPECT_FALSE(p.SetMediaSetting(LxMediaChange::Form, &s));
}

// Switching the resolution reads the description again. When the file is gone the user gets one
// message, and the printer keeps a usable model instead of losing its tables.
TEST(LabelDriverTest, AnUnreadableDescriptionShowsTheDriverMessageOnce)
{
    DriverFixture f;
    ASSERT_TRUE(f.Describe(QStringLiteral("g.ini"), "Gone", "Code=4P\n", "Resolutions=254x254,254x508\n", kTape));
    CLXPrinter p;
    ASSERT_TRUE(p.Open(QStringLiteral("Gone")));
    const size_t tapes = p.GetModelInfo()->tapes.size();
    ASSERT_TRUE(QFile::remove(f.Path(QStringLiteral("g.ini"))));
    // Has to exist before the switch, as the message comes up during that call.
    MessageRecorder messages;
    EXPECT_TRUE(p.SetResolution(SIZE(254, 508)));
    // Comparing the whole list checks the count as well as the id: a second message would fail
    // here.
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::DriverDamaged});
    ASSERT_NE(p.GetModelInfo(), nullptr);
    EXPECT_EQ(p.GetModelInfo()->tapes.size(), tapes);
}
