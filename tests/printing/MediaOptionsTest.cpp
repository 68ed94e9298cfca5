// Media settings through the private block, page resets, print offsets, options, print
// length and colour tables.
#include "DriverFixture.h"

#include "common/PrinterModels.h"
#include "printer/LXPrinter.h"
#include "printer/LxPdfPrintTarget.h"
#include "printer/LxPrintTarget.h"

#include <gtest/gtest.h>

namespace {

class MediaOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.WriteRich());
        ASSERT_TRUE(printer.Open(QString::fromLatin1(DriverFixture::kRich)));
    }

    // Applies a change to a copy of the current setting.
    BOOL Apply(DWORD mask, _MEDIA_SETTING& s) { return printer.SetMediaSetting(mask, &s); }

    DriverFixture fixture;
    CLXPrinter printer;
};

// Records each page reset.
class ResetRecordingTarget : public LxPrintTarget {
public:
    bool ResetPage(const LxDevMode& devMode, DWORD pageLength, int cutCode) override
    {
        resets.push_back({devMode.block.options & 0x60000, pageLength, cutCode});
        return true;
    }
    struct Reset {
        DWORD cutBits;
        DWORD length;
        int code;
    };
    std::vector<Reset> resets;
};

}  // namespace

TEST_F(MediaOptionsTest, OpeningReadsTheBlock)
{
    const _MODEL_INFO* m = printer.GetModelInfo();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->modelFlags, 0x30000075u);
    EXPECT_EQ(m->capabilities, 0x91Fu);  // forms and colours, no length mode
    EXPECT_EQ(printer.m_dwSupportedOptions, 0x4000401u);
    const LxDevModeBlock& b = printer.m_devMode.block;
    EXPECT_TRUE(b.valid);
    EXPECT_TRUE(b.extensionValid);
    EXPECT_EQ(b.stateFlags, 0xB3);
    EXPECT_EQ(b.paper, 259);
    EXPECT_EQ(b.mediaLength, 1181u);  // 100 mm at 300 dpi
    const _MEDIA_SETTING& s = printer.m_mediaSetting;
    EXPECT_EQ(s.mediaId, 259);
    EXPECT_EQ(s.length, 1181u);
    EXPECT_EQ(s.tapeArea, RECT(35, 24, 35, 24));  // the first feed along the tape
    EXPECT_EQ(s.printOrigin, RECT(12, 24, 12, 24));
    EXPECT_EQ(s.printableArea, RECT(41, 30, 41, 30));
    EXPECT_EQ(m->minPrintLength, 11811u);
    EXPECT_EQ(m->maxPrintLength, 779528u);
}

TEST_F(MediaOptionsTest, ChangesTravelWithRequestFlags)
{
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.mediaId = 274;
    ASSERT_TRUE(Apply(LxMediaChange::MediaId, s));
    // A new media also carries the print length into the extension.
    EXPECT_EQ(printer.m_devMode.block.requestFlags, LxRequest::Paper | LxRequest::LabelsAcross | LxRequest::Extension);
    EXPECT_EQ(s.mediaId, 274);
    EXPECT_EQ(s.length, 343u);

    s.mediaId = 259;
    ASSERT_TRUE(Apply(LxMediaChange::MediaId, s));
    s.length = 800;
    ASSERT_TRUE(Apply(LxMediaChange::Length, s));
    EXPECT_EQ(printer.m_devMode.block.requestFlags, LxRequest::Length);
    EXPECT_EQ(s.length, 800u);
    EXPECT_EQ(printer.m_devMode.block.mediaLength, 800u);

    // Margins go to the block as the nearest feed's code.
    s.margins = RECT(35, 60, 35, 70);
    ASSERT_TRUE(Apply(LxMediaChange::Margins, s));
    EXPECT_EQ(printer.m_devMode.block.requestFlags, LxRequest::FeedCode);
    EXPECT_EQ(printer.m_devMode.block.feed, 2);  // 50 (0.1 mm) = 59 dots <= 60

    // A width change picks the nearest tape, leaving out type-17 tapes.
    s.width = 700;
    ASSERT_TRUE(Apply(LxMediaChange::Width, s));
    EXPECT_EQ(printer.m_devMode.block.requestFlags, LxRequest::Paper | LxRequest::LabelsAcross | LxRequest::Extension);
    EXPECT_EQ(printer.m_devMode.block.paper, 259);

    // The driver keeps lengths within its extents.
    s.length = 200000;
    ASSERT_TRUE(Apply(LxMediaChange::Length, s));
    EXPECT_EQ(s.length, 11811u);
    EXPECT_EQ(printer.m_devMode.dmPaperLength, 10000);
}

TEST(MediaMarginsTest, MarginsBeyondTheLengthShrinkByHalfTheOvershoot)
{
    DriverFixture f;
    ASSERT_TRUE(f.Describe(QStringLiteral("s.ini"), "Short", "Code=4P\nInfoFlags=0x800000\n",
                           "Resolutions=254x254\nMinExtent=10,10\nMaxExtent=100,1000\n",
                           "[Tape 1]\nId=1\nWidth=100\nLength=1000\n"));
    CLXPrinter p;
    ASSERT_TRUE(p.Open(QStringLiteral("Short")));
    _MEDIA_SETTING s = p.m_mediaSetting;
    s.margins = RECT(0, 0, 0, 0);
    s.length = 60;
    ASSERT_TRUE(p.SetMediaSetting(LxMediaChange::Length | LxMediaChange::Margins, &s));
    ASSERT_EQ(s.length, 60u);
    s.margins = RECT(0, 40, 0, 40);
    ASSERT_TRUE(p.SetMediaSetting(LxMediaChange::Margins, &s));
    EXPECT_EQ(s.margins, RECT(0, 28, 0, 28));
    // A length change alone keeps room for the current margins.
    s.length = 20;
    ASSERT_TRUE(p.SetMediaSetting(LxMediaChange::Length, &s));
    EXPECT_EQ(s.length, 60u);
}

TEST(MediaMarginsTest, FixedLengthMarginsExactOrAtLeastTheOffsets)
{
    for (const char* ext : {"0x0", "0x2"}) {
        DriverFixture f;
        ASSERT_TRUE(f.Describe(QStringLiteral("x.ini"), "Fixed", QByteArray("Code=4P\nInfoFlags=0x800000\nExtFlags=") + ext,
                               "Resolutions=254x254\n",
                               "[Media]\nId=1\n[Tape 1]\nId=1\nWidth=200\nLength=300\nMargins=30,40,10,20\nFlags=0x10\n"));
        CLXPrinter p;
        ASSERT_TRUE(p.Open(QStringLiteral("Fixed")));
        _MEDIA_SETTING s;
        ASSERT_TRUE(p.GetMediaSetting(&s));
        const bool exact = QByteArray(ext) == "0x2";
        EXPECT_EQ(s.tapeArea, exact ? RECT(30, 40, 10, 20) : RECT(30, 40, 30, 40)) << ext;
        EXPECT_EQ(s.margins, s.tapeArea) << ext;
        EXPECT_EQ(s.minimumLength, 300u);
    }
}

TEST_F(MediaOptionsTest, ANonSelectableTapeGivesWayToTheFirstSelectable)
{
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.mediaId = 274;
    ASSERT_TRUE(Apply(LxMediaChange::MediaId, s));
    s.mediaId = 256;
    ASSERT_TRUE(Apply(LxMediaChange::MediaId, s));
    EXPECT_EQ(s.mediaId, 259);
    EXPECT_EQ(printer.m_devMode.dmPaperSize, 259);
    EXPECT_EQ(printer.m_devMode.block.paper, 259);
}

TEST_F(MediaOptionsTest, TapeLookups)
{
    struct Id {
        int width, length, type;
        WORD id;
    };
    for (const Id& c : {Id{62, 0, 0, 259}, Id{62, 29, 0, 274}, Id{62, 0, 16, 260}, Id{12, 0, 0, 0}})
        EXPECT_EQ(printer.FindTapeId(c.width, c.length, c.type), c.id) << c.width << "x" << c.length << " " << c.type;

    // Mode 2 counts length only for die-cut tapes; mode 4 always; ties go to the earlier.
    struct Near {
        LONG width, length;
        DWORD mode, excluded;
        int across;
        WORD id;
    };
    const Near rows[] = {
        {732, 340, 2, 0, 0, 259},       // continuous tapes are at width distance 0
        {732, 340, 4, 0, 0, 274},       // by width and length: the label
        {732, 340, 2, 0x20, 0, 259},
        {732, 340, 4, 0x10, 0, 259},    // the label excluded
        {732, 0, 2, 0, 0, 259},         // width alone: the first of three at distance 0
        {732, 0, 2, 0x20, 2, 0},        // nothing with two labels across
    };
    for (const Near& r : rows) {
        _TAPELIST t;
        const BOOL found = printer.FindClosestTape(r.width, r.length, r.mode, &t, r.across, r.excluded);
        EXPECT_EQ(found ? t.id : 0, r.id) << r.width << "x" << r.length << " mode " << r.mode;
    }
    EXPECT_EQ(printer.FindFeedByMargin(60, 200).code, 2);
    EXPECT_EQ(printer.FindFeedByMargin(10, 200).code, 0);
    EXPECT_EQ(printer.FindFeedByCode(5).code, 3);
    EXPECT_EQ(printer.FindFeedByCode(0).code, 0);
    EXPECT_EQ(printer.FindTapeByPaper(274, 1).id, 274);
    EXPECT_EQ(printer.FindTapeByPaper(999, 1).id, 259);  // the first tape

    // An empty table answers 0 or an all-zero record.
    CLXPrinter empty;
    EXPECT_EQ(empty.FindTapeId(62, 0, 0), 0);
    EXPECT_EQ(empty.FindTapeOrFirst(259).id, 0);
    EXPECT_EQ(empty.FindTapeByPaper(259, 1).id, 0);
    EXPECT_EQ(empty.FindTapeIdBySize(1, 1), 0);
    EXPECT_EQ(empty.FirstVisibleTape().id, 0);
}

TEST_F(MediaOptionsTest, PageResetsCarryLengthAndCutCode)
{
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.mediaId = 260;  // the tape for detected type 16
    ASSERT_TRUE(Apply(LxMediaChange::MediaId, s));
    const DWORD length = printer.m_mediaSetting.length;
    // The shortest length of this tape is the driver's answer: 1 mm along the feed.
    EXPECT_EQ(printer.m_mediaSetting.minimumLength, 12u);
    ResetRecordingTarget target;
    // The same length with code 1: nothing to reset.
    EXPECT_EQ(printer.ResetPageDC(&target, length, 1), nullptr);
    EXPECT_TRUE(target.resets.empty());
    EXPECT_EQ(printer.m_dwContextReset, 0u);

    struct Row {
        DWORD length;
        int code;
        DWORD bits;
    };
    for (const Row& r : {Row{length, 2, 0x60000}, Row{length, 3, 0x40000}, Row{900, 1, 0x20000}, Row{900, 2, 0x60000},
                         Row{1000, 3, 0x40000}}) {
        target.resets.clear();
        ASSERT_EQ(printer.ResetPageDC(&target, r.length, r.code), &target) << r.code;
        ASSERT_EQ(target.resets.size(), 1u);
        EXPECT_EQ(target.resets[0].cutBits, r.bits) << r.code;
        EXPECT_EQ(target.resets[0].length, r.length);
        EXPECT_EQ(printer.m_mediaSetting.length, r.length);
        EXPECT_EQ(printer.m_dwContextReset, 1u);
    }
    // A tape of another kind leaves the cut bits alone.
    s = printer.m_mediaSetting;
    s.mediaId = 259;
    ASSERT_TRUE(Apply(LxMediaChange::MediaId, s));
    printer.m_devMode.block.options &= ~DWORD(0x60000);
    target.resets.clear();
    ASSERT_EQ(printer.ResetPageDC(&target, 700, 1), &target);
    EXPECT_EQ(target.resets[0].cutBits, 0u);
    EXPECT_EQ(printer.ResetPageDC(nullptr, 600, 1), nullptr);
}

TEST_F(MediaOptionsTest, PrintOffsetsPortraitAndLandscape)
{
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.margins = RECT(35, 60, 50, 60);
    ASSERT_TRUE(Apply(LxMediaChange::Margins, s));
    // Continuous tape: the tape area's side and the margin of the nearest feed.
    printer.m_mediaSetting.tapeArea = RECT(35, 24, 47, 24);
    EXPECT_EQ(printer.GetPrintOffsets(), std::make_pair(DWORD(35), DWORD(59)));
    s.orientation = 2;
    ASSERT_TRUE(Apply(LxMediaChange::Orientation, s));
    printer.m_mediaSetting.tapeArea = RECT(35, 24, 47, 24);
    EXPECT_EQ(printer.GetPrintOffsets(), std::make_pair(DWORD(47), DWORD(59)));
    // A die-cut label: its own offsets.
    s.mediaId = 274;
    ASSERT_TRUE(Apply(LxMediaChange::MediaId, s));
    EXPECT_EQ(printer.GetPrintOffsets(), std::make_pair(DWORD(18), DWORD(18)));
}

TEST_F(MediaOptionsTest, OptionsCopiesAndPrintLength)
{
    // "Cut at end" is stored as chain printing off.
    EXPECT_TRUE(printer.SetOptions(0x4000000));
    EXPECT_EQ(printer.m_dwChosenOptions & 0x4000400, 0u);
    EXPECT_TRUE(printer.SetOptions(0));
    EXPECT_EQ(printer.m_dwChosenOptions, 0x400u);
    EXPECT_TRUE(printer.SetOptions(0x1 | 0x4 | 0x400));
    EXPECT_EQ(printer.m_dwChosenOptions, 0x401u);

    printer.WriteOptionsToDevMode();
    EXPECT_EQ(printer.m_devMode.block.options & 0x401, 0x401u);
    EXPECT_TRUE(printer.m_devMode.block.requestFlags & LxRequest::Options);
    printer.m_dwChosenOptions = 0;
    EXPECT_EQ(printer.ReadOptionsFromDevMode(), 0x401u);
    EXPECT_EQ(printer.m_dwDevModeOptions, 0x401u);

    // Stamp document types in the option word offer all four.
    printer.m_devMode.block.options |= 0x6000;
    EXPECT_EQ(printer.ReadOptionsFromDevMode() & 0xF000, 0x2000u);
    EXPECT_EQ(printer.m_dwSupportedOptions & 0xF000, 0xF000u);
    EXPECT_TRUE(printer.GetModelInfo()->modelFlags & 0x2000);

    EXPECT_TRUE(printer.SetCopies(50));
    EXPECT_EQ(printer.m_devMode.dmCopies, 50);
    EXPECT_FALSE(printer.SetCopies(51));
    EXPECT_FALSE(printer.SetCopies(0));

    EXPECT_TRUE(printer.SetPrintLength(5000));
    EXPECT_EQ(printer.m_dwPrintLength, 11811u);
    EXPECT_TRUE(printer.SetPrintLength(900000));
    EXPECT_EQ(printer.m_dwPrintLength, 779528u);
    EXPECT_TRUE(printer.WritePrintLength());
    EXPECT_EQ(printer.m_devMode.block.printLength, 779528u);

    UsePrinterModels();
    CLXPrinter stamp;
    ASSERT_TRUE(stamp.Open(kStampPrinter));
    EXPECT_FALSE(stamp.SetCopies(2));
    EXPECT_TRUE(stamp.SetCopies(1));
    EXPECT_FALSE(stamp.WritePrintLength());
}

TEST(ColorTableTest, SectionNamesAndEntries)
{
    const DWORD code = DWORD('4') | (DWORD('X') << 8);
    EXPECT_EQ(LxColorTable::SectionName(true, 0, code), QStringLiteral("Ink****"));
    EXPECT_EQ(LxColorTable::SectionName(true, 1, code), QStringLiteral("Ink**34"));
    EXPECT_EQ(LxColorTable::SectionName(false, 2, code), QStringLiteral("Paper5834"));
    EXPECT_EQ(LxColorTable::SectionName(false, 1, 0x0A), QStringLiteral("Paper** A"));

    struct Row {
        const char* value;
        bool ok;
        COLORREF color;
        DWORD kind;
        const char* name;
        const char* label;
    };
    const Row rows[] = {
        {"255,128,0, 1A 0 0 Orange 0 ;Bright orange; rest", true, RGB(255, 128, 0), 0x1A, "Orange", "Bright orange"},
        {"1\t2\t3\t0", true, RGB(1, 2, 3), 0, "", ""},
        {"1 2 3 0 0 0 AVeryLongColourNameOfMoreThan32Chars 0", true, RGB(1, 2, 3), 0,
         "AVeryLongColourNameOfMoreThan32C", ""},
        {"256 0 0 0", false, 0, 0, "", ""},
        {"-1 0 0 0", false, 0, 0, "", ""},
        {"0x10 0 0 0", false, 0, 0, "", ""},
        {"1 2 3 G", false, 0, 0, "", ""},
        {"1 2 3", false, 0, 0, "", ""},
        {";label only;", false, 0, 0, "", ""},
    };
    for (const Row& r : rows) {
        _MEDIA_COLOR_ITEM item;
        EXPECT_EQ(LxColorTable::ParseEntry(QString::fromLatin1(r.value), item), r.ok) << r.value;
        if (!r.ok)
            continue;
        EXPECT_EQ(item.color, r.color) << r.value;
        EXPECT_EQ(item.kind, r.kind) << r.value;
        EXPECT_EQ(item.Name(), QString::fromLatin1(r.name)) << r.value;
        EXPECT_EQ(item.Label(), QString::fromLatin1(r.label)) << r.value;
    }
}

TEST_F(MediaOptionsTest, ColourLookups)
{
    // By index: the model section beats the general one.
    COLORREF ink = 1, paper = 1;
    printer.GetColorsByIndex(3, 2, &ink, &paper);
    EXPECT_EQ(ink, RGB(0, 0, 255));
    EXPECT_EQ(paper, RGB(255, 255, 0));
    // An entry without a label is not found by index: nothing is returned.
    ink = paper = 1;
    printer.GetColorsByIndex(7, 2, &ink, &paper);
    EXPECT_EQ(ink, 1u);
    EXPECT_EQ(paper, 1u);
    // ... but by colour it is.
    BYTE inkIndex = 99, paperIndex = 99;
    printer.GetColorIndexes(RGB(10, 20, 30), RGB(255, 255, 255), &inkIndex, &paperIndex);
    EXPECT_EQ(inkIndex, 7);
    EXPECT_EQ(paperIndex, 0);
    // Nearest colours: kinds above 1 take no part, the first of equals wins.
    printer.GetColorIndexes(RGB(20, 20, 20), RGB(210, 0, 0), &inkIndex, &paperIndex);
    EXPECT_EQ(inkIndex, 7);
    EXPECT_EQ(paperIndex, 4);
    printer.GetColorIndexes(RGB(0, 0, 0), RGB(100, 100, 100), &inkIndex, &paperIndex);
    EXPECT_EQ(inkIndex, 0);
    EXPECT_EQ(paperIndex, 4);  // the grey entry is of kind 2; of the two reds the first

    _MEDIA_COLOR_ITEM item;
    item.index = 3;
    EXPECT_TRUE(printer.LookupMediaColors(&item, nullptr, 0));
    EXPECT_EQ(item.Name(), QStringLiteral("DeepBlue"));
    EXPECT_EQ(item.Label(), QStringLiteral("Deep blue"));
    item.index = 200;
    EXPECT_FALSE(printer.LookupMediaColors(&item, nullptr, 0));

    // Colours travel through the extension and come back with the setting.
    _MEDIA_SETTING s = printer.m_mediaSetting;
    s.inkColor = RGB(0, 0, 250);
    s.paperColor = RGB(250, 250, 10);
    ASSERT_TRUE(Apply(LxMediaChange::Colors, s));
    EXPECT_EQ(printer.m_devMode.block.inkColorIndex, 3);
    EXPECT_EQ(printer.m_devMode.block.paperColorIndex, 2);
    EXPECT_TRUE(printer.m_devMode.block.requestFlags & LxRequest::Extension);
    EXPECT_EQ(s.inkColor, RGB(0, 0, 255));
    EXPECT_EQ(s.paperColor, RGB(255, 255, 0));
}

TEST(ColorTableTest, BuiltInTableServesPrintersWithoutOne)
{
    UsePrinterModels();
    CLXPrinter p;
    ASSERT_TRUE(p.Open(kLabelPrinter));
    COLORREF ink = 1, paper = 1;
    p.GetColorsByIndex(2, 2, &ink, &paper);
    EXPECT_EQ(p.m_pActiveColorTable, &LxColorTable::BuiltIn());
    EXPECT_EQ(ink, RGB(204, 0, 0));
    EXPECT_EQ(paper, RGB(255, 255, 0));
}

TEST_F(MediaOptionsTest, PrintDialogTargetGetsOptionsFirst)
{
    const LxDevMode* seen = nullptr;
    LxDevMode copy;
    auto previous = LxPrintTarget::SetFactory([&](const QString& queue, const LxDevMode* devMode) {
        EXPECT_EQ(queue, QStringLiteral("Quenral LX-900"));
        seen = devMode;
        if (devMode)
            copy = *devMode;
        return std::make_unique<ResetRecordingTarget>();
    });
    printer.SetOptions(0x1);
    printer.m_dwContextReset = 1;
    printer.m_devMode.block.requestFlags = 0;
    const std::unique_ptr<LxPrintTarget> target = printer.CreatePrintDialogDC();
    LxPrintTarget::SetFactory(std::move(previous));
    EXPECT_NE(target, nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(copy.block.options & 0x401, 0x401u);
    EXPECT_EQ(copy.block.requestFlags, LxRequest::Options | LxRequest::Extension);
    EXPECT_EQ(printer.m_dwContextReset, 0u);
    // Without a factory a printer bound to nothing prints into a PDF file.
    const std::unique_ptr<LxPrintTarget> file = printer.CreatePrintDialogDC();
    EXPECT_NE(dynamic_cast<LxPdfPrintTarget*>(file.get()), nullptr);
}

TEST(MediaMarginsTest, DriverMinimumLengthAlongTheFeed)
{
    DriverFixture f;
    ASSERT_TRUE(f.Describe(QStringLiteral("t.ini"), "Tall", "Code=4P\nInfoFlags=0x800000\n",
                           "Resolutions=180x360\nMinExtent=35,254\nMaxExtent=240,10000\n",
                           "[Tape 1]\nId=1\nWidth=240\nLength=10000\nFlags=0x20\n"));
    CLXPrinter p;
    ASSERT_TRUE(p.Open(QStringLiteral("Tall")));
    // 25.4 mm at 360 dpi along the feed.
    EXPECT_EQ(p.m_mediaSetting.minimumLength, 360u);
}

TEST(MediaMarginsTest, DetectedTapeSizesFindTheirKind)
{
    DriverFixture f;
    // The die-cut 12 mm label comes first: a continuous request must pass it by.
    ASSERT_TRUE(f.Describe(QStringLiteral("k.ini"), "Kinds", "Code=4P\nInfoFlags=0x800000\n", "Resolutions=300x300\n",
                           "[Tape 1]\nId=301\nWidth=120\nLength=290\nFlags=0x10\n"
                           "[Tape 2]\nId=302\nWidth=120\nLength=10000\n"
                           "[Tape 3]\nId=303\nWidth=620\nLength=290\nFlags=0x10\n"
                           "[Tape 4]\nId=304\nWidth=624\nLength=10000\nFlags=0x10000\n"));
    CLXPrinter p;
    ASSERT_TRUE(p.Open(QStringLiteral("Kinds")));
    struct Row {
        int width, length, type;
        WORD id;
    };
    const Row rows[] = {
        {12, 0, 0, 302},   // continuous
        {62, 29, 0, 303},  // die-cut
        {12, 29, 0, 301},  // die-cut, passing the continuous tape of that width
        {62, 0, 17, 304},  // type 17 wants its own tapes (62.4 mm rounds to 62)
        {62, 0, 16, 301},  // no tape for type 16: the first tape
        {30, 0, 0, 0},     // nothing of that width: no tape
    };
    for (const Row& r : rows)
        EXPECT_EQ(p.FindTapeId(r.width, r.length, r.type), r.id) << r.width << "x" << r.length << " " << r.type;
}
