#include "common/PrinterModels.h"
#include "printer/LXPrinter.h"
#include "printer/PrinterEnum.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class LXPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { UsePrinterModels(); }
    void TearDown() override { LxPrinterDescription::SetFolders({}); }

    static CLXPrinter* Open(CLXPrinter& p, const QString& name)
    {
        EXPECT_TRUE(p.Open(name)) << qPrintable(name);
        return &p;
    }
};

bool WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

}  // namespace

TEST_F(LXPrinterTest, TapeModelTablesAt180x360)
{
    CLXPrinter p;
    Open(p, kTapePrinter);
    const _MODEL_INFO* m = p.GetModelInfo();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(p.GetPrinterName(), kTapePrinter);
    EXPECT_EQ(p.m_resolution, SIZE(180, 360));
    EXPECT_EQ(m->resolution, SIZE(180, 360));
    EXPECT_EQ(m->FamilyChar(), '0');
    EXPECT_EQ(m->ModelChar(), 'Z');
    EXPECT_EQ(m->defaultMediaKind, 0);
    // Flags derived from the information and extended flags, plus copies; the capabilities
    // the model accepts.
    EXPECT_EQ(m->modelFlags, 0x00100075u);
    EXPECT_EQ(m->capabilities, 0x41Fu);
    EXPECT_EQ(m->copiesLimit, 99);
    // Extents: 0.1 mm / 254 * dpi truncated, the minimum width one dot more.
    EXPECT_EQ(m->extents, RECT(25, 360, 170, 14173));
    ASSERT_EQ(m->tapes.size(), 6u);
    const _TAPELIST t = p.FindTape(261);
    EXPECT_EQ(t.width, 170);
    EXPECT_EQ(t.width01mm, 240);
    EXPECT_EQ(t.leftOffset, 21);
    EXPECT_EQ(t.RightMargin(), 21);
    EXPECT_EQ(t.length, 14173);
    EXPECT_EQ(t.MetricName(), QStringLiteral("24mm"));
    EXPECT_EQ(t.InchName(), QStringLiteral("1\""));
    // The last feed is the model's minimum length (25.4 mm).
    EXPECT_TRUE(m->HasMinLength());
    EXPECT_EQ(m->MinLength(), 360);

    // The driver's initial setting: the 24 mm tape, 70 mm long, feed margins along the tape.
    const _MEDIA_SETTING& s = p.m_mediaSetting;
    EXPECT_EQ(s.mediaId, 261);
    EXPECT_EQ(s.orientation, 2);
    EXPECT_EQ(s.width, 170u);
    EXPECT_EQ(s.length, 992u);
    EXPECT_EQ(s.tapeArea, RECT(21, 28, 21, 28));
    EXPECT_EQ(s.printableArea, RECT(21, 28, 21, 28));
    EXPECT_EQ(s.margins, RECT(21, 28, 21, 28));
    EXPECT_EQ(s.labelsAcross, 1u);
    EXPECT_EQ(s.minimumLength, 360u);
}

TEST_F(LXPrinterTest, DieCutRoundAndStampModels)
{
    CLXPrinter label;
    Open(label, kLabelPrinter);
    // The cleaning sheet is not selectable: the nearest search skips it.
    _TAPELIST t;
    ASSERT_TRUE(label.FindClosestTape(label.FindTape(259).width, 0, 2, &t, 0, 0));
    EXPECT_EQ(t.id, 259);

    // Die-cut labels take their margins from the tape.
    _MEDIA_SETTING s = label.m_mediaSetting;
    s.mediaId = 274;
    ASSERT_TRUE(label.SetMediaSetting(LxMediaChange::MediaId, &s));
    EXPECT_EQ(s.mediaId, 274);
    EXPECT_EQ(s.width, 732u);    // 62 mm at 300 dpi
    EXPECT_EQ(s.length, 343u);   // 29 mm
    EXPECT_EQ(s.tapeFlags, 0x10u);
    EXPECT_EQ(s.tapeArea, RECT(18, 18, 18, 18));
    EXPECT_EQ(s.minimumLength, 343u);
    _MEDIA_SETTING got;
    ASSERT_TRUE(label.GetMediaSetting(&got));
    EXPECT_EQ(got.margins, RECT(18, 18, 18, 18));
    EXPECT_EQ(got.printableArea, RECT(18, 18, 18, 18));

    CLXPrinter round;
    Open(round, kRoundPrinter);
    ASSERT_NE(round.GetModelInfo(), nullptr);
    EXPECT_TRUE(round.GetModelInfo()->modelFlags & LxModel::RoundLabels);
    const _TAPELIST big = round.FindTape(273);
    EXPECT_EQ(big.flags, 0x1610u);
    EXPECT_EQ(big.extras, RECT(24, 24, 685, 685));  // x, y, width, height in dots
    EXPECT_TRUE(round.FindTape(362).extras.IsRectNull());

    CLXPrinter stamp;
    Open(stamp, kStampPrinter);
    const _MODEL_INFO* m = stamp.GetModelInfo();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->defaultMediaKind, 10);
    EXPECT_EQ(m->resolution, SIZE(203, 203));
    EXPECT_FALSE(m->modelFlags & LxModel::Copies);  // one copy only
    EXPECT_EQ(stamp.FindTape(301).width, 80);        // 10 mm at 203 dpi: 79.9 dots
    EXPECT_EQ(stamp.m_mediaSetting.printableArea, RECT(8, 8, 8, 8));
    EXPECT_FALSE(stamp.SetCopies(2));
    EXPECT_TRUE(stamp.SetCopies(1));
}

TEST_F(LXPrinterTest, SetMediaSettingValidatesAndAnswersWithTheResult)
{
    CLXPrinter p;
    Open(p, kTapePrinter);
    const _MEDIA_SETTING before = p.m_mediaSetting;

    // An unknown media id is refused and the record gets the current setting back.
    _MEDIA_SETTING s = before;
    s.mediaId = 999;
    s.width = 1;
    EXPECT_FALSE(p.SetMediaSetting(LxMediaChange::MediaId | LxMediaChange::Width, &s));
    EXPECT_EQ(s, before);
    EXPECT_EQ(p.m_mediaSetting, before);
    s.orientation = 3;
    EXPECT_FALSE(p.SetMediaSetting(LxMediaChange::Orientation, &s));

    // Margins that leave less than 4 dots shrink by half the overshoot each.
    s = before;
    s.margins = RECT(21, 500, 21, 500);
    ASSERT_TRUE(p.SetMediaSetting(LxMediaChange::Margins, &s));
    EXPECT_EQ(s.margins, RECT(21, 494, 21, 494));

    // Lengths are clamped to the extents and travel through the device mode in 0.1 mm.
    s.length = 5;
    ASSERT_TRUE(p.SetMediaSetting(LxMediaChange::Length, &s));
    EXPECT_EQ(s.length, 992u);  // at least the margins plus 4 dots
    s.margins = RECT(21, 28, 21, 28);
    s.length = 5;
    ASSERT_TRUE(p.SetMediaSetting(LxMediaChange::Length | LxMediaChange::Margins, &s));
    EXPECT_EQ(s.length, 360u);  // the minimum length
    s.length = 993;             // 70.06 mm -> 70.1 mm -> 993.5 dots
    ASSERT_TRUE(p.SetMediaSetting(LxMediaChange::Length, &s));
    EXPECT_EQ(s.length, 994u);
    EXPECT_EQ(p.m_devMode.dmPaperLength, 701);

    // A new tape brings its own width; the tape option travels with the length-mode model flag.
    s.mediaId = 258;
    s.lengthMode = 0x100000;
    ASSERT_TRUE(p.SetMediaSetting(LxMediaChange::MediaId | LxMediaChange::LengthMode, &s));
    EXPECT_EQ(s.width, 64u);
    EXPECT_EQ(s.lengthMode, 0x100000u);
    EXPECT_EQ(s.tapeArea, RECT(7, 28, 7, 28));
}

TEST_F(LXPrinterTest, TapeLookups)
{
    CLXPrinter p;
    Open(p, kLabelPrinter);
    struct Case {
        int width, length, type;
        WORD id;
    };
    const Case cases[] = {
        {62, 0, 0, 259},   // continuous tape, not the die-cut label of that width
        {62, 29, 0, 274},  // the die-cut label
        {29, 0, 0, 258},   // the 29 mm roll
        {17, 54, 0, 269},  // a smaller label
        {50, 0, 0, 0},     // a width no tape has: none
        {100, 0, 0, 0},    // wider than any
        {29, 29, 0, 0},    // labels of a size the model does not list, though it has 29 mm tape
        {62, 0, 16, 259},  // a 62 mm tape, but none for type 16: the first tape
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.FindTapeId(c.width, c.length, c.type), c.id) << c.width << "x" << c.length;

    QString name;
    EXPECT_TRUE(p.GetTapeName(name, FALSE, 0, 0, 1, 271));
    EXPECT_EQ(name, QStringLiteral("29mm x 90mm"));
    EXPECT_TRUE(p.GetTapeName(name, TRUE, 0, 0, 1, 271));
    EXPECT_EQ(name, QStringLiteral("1-1/7\" x 3-1/2\""));
    // No such id: the nearest tape by width and length.
    EXPECT_TRUE(p.GetTapeName(name, FALSE, 200, 640, 0, 1));
    EXPECT_EQ(name, QStringLiteral("17mm x 54mm"));

    // Two tapes at the same distance: the earlier one.
    _TAPELIST t;
    ASSERT_TRUE(p.FindClosestTape(732, 0, 2, &t, 0, 0));
    EXPECT_EQ(t.id, 259);
}

TEST_F(LXPrinterTest, ResolutionSwitchRescalesTables)
{
    CLXPrinter p;
    Open(p, kTapePrinter);
    EXPECT_FALSE(p.SetResolution(SIZE(200, 200)));
    ASSERT_TRUE(p.SetResolution(SIZE(180, 180)));
    const _MODEL_INFO* m = p.GetModelInfo();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->resolution, SIZE(180, 180));
    EXPECT_EQ(m->extents.top, 180);
    EXPECT_EQ(m->extents.bottom, 7087);
    EXPECT_EQ(m->MinLength(), 180);
    EXPECT_EQ(p.FindTape(261).length, 7087);
    EXPECT_EQ(p.m_mediaSetting.length, 496u);
    EXPECT_EQ(p.m_mediaSetting.tapeArea, RECT(21, 14, 21, 14));
}

TEST_F(LXPrinterTest, CloneCopiesStateButNotPerPrinterSettings)
{
    CLXPrinter p;
    Open(p, kLabelPrinter);
    p.m_dwLengthAdjust = 15;
    p.m_dwAutoSpecialTape = 0;
    std::unique_ptr<CLXPrinter> c = p.Clone();
    EXPECT_EQ(c->GetPrinterName(), kLabelPrinter);
    ASSERT_NE(c->GetModelInfo(), nullptr);
    EXPECT_EQ(c->GetModelInfo()->tapes.size(), p.GetModelInfo()->tapes.size());
    EXPECT_EQ(c->m_mediaSetting, p.m_mediaSetting);
    EXPECT_EQ(c->m_devMode, p.m_devMode);
    EXPECT_EQ(c->m_dwLengthAdjust, 0u);
    EXPECT_EQ(c->m_dwAutoSpecialTape, 1u);
    c->Close();
    EXPECT_EQ(c->GetModelInfo(), nullptr);
    EXPECT_TRUE(c->GetPrinterName().isEmpty());
    EXPECT_NE(p.GetModelInfo(), nullptr);
}

TEST_F(LXPrinterTest, DamagedDescriptionsAreNotTrusted)
{
    QTemporaryDir dir;
    LxPrinterDescription::SetFolders({dir.path()});
    // No usable resolution: the printer does not open.
    ASSERT_TRUE(WriteFile(dir.filePath("a.ini"), "[Printer]\nName=Broken A\n[Driver]\nResolution=0x0\n[Model]\nCode=4P\n"));
    CLXPrinter a;
    EXPECT_FALSE(a.Open(QStringLiteral("Broken A")));
    EXPECT_EQ(a.GetModelInfo(), nullptr);

    // Nothing to print on: no printer either.
    ASSERT_TRUE(WriteFile(dir.filePath("c.ini"), "[Printer]\nName=Broken C\n[Driver]\nResolutions=300x300\n[Model]\nCode=4P\n"
                                                 "[Tape 1]\nId=1\nWidth=0\nLength=100\n"));
    CLXPrinter c;
    EXPECT_FALSE(c.Open(QStringLiteral("Broken C")));
    EXPECT_FALSE(c.IsOpened());

    // Tapes with sizes, margins or numbers out of range are left out; the rest load.
    ASSERT_TRUE(WriteFile(dir.filePath("b.ini"),
                          "[Printer]\nName=Broken B\n[Driver]\nResolutions=600x600\n[Model]\nCode=4PX\n"
                          "Feeds=1:x,2:99999,3:40\n"
                          "[Tape 1]\nId=1\nWidth=100\nLength=100\nMargins=60,0,60,0\n"
                          "[Tape 2]\nId=2\nWidth=-5\nLength=100\n"
                          "[Tape 3]\nId=3\nWidth=32767\nLength=32767\n"
                          "[Tape 4]\nId=70000\nWidth=100\nLength=100\n"
                          "[Tape 5]\nId=5\nWidth=100\nLength=100\nMargins=1,2,3\n"
                          "[Tape 6]\nId=6\nWidth=100\nLength=200\nFlags=0x10\nLabelsAcross=300\n"));
    CLXPrinter b;
    ASSERT_TRUE(b.Open(QStringLiteral("Broken B")));
    const _MODEL_INFO* m = b.GetModelInfo();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->modelCode, 0u);  // three characters are no model code
    ASSERT_EQ(m->tapes.size(), 1u);
    EXPECT_EQ(m->tapes[0].id, 6);
    EXPECT_EQ(m->tapes[0].labelsAcross, 1);
    EXPECT_EQ(m->MinLength(), 94);  // only the readable feed
    EXPECT_EQ(b.m_mediaSetting.mediaId, 6);
}

TEST_F(LXPrinterTest, OfTwoDescriptionsOfOneNameTheFirstCounts)
{
    QTemporaryDir first, second;
    LxPrinterDescription::SetFolders({first.path(), second.path()});
    // Folder order first, then file names; names compare without regard to case.
    ASSERT_TRUE(WriteFile(second.filePath("a.ini"), "[Printer]\nName=Twin\nPort=SECOND\n"));
    ASSERT_TRUE(WriteFile(first.filePath("b.ini"), "[Printer]\nName=twin\nPort=FIRST\n"));
    ASSERT_TRUE(WriteFile(first.filePath("c.ini"), "[Printer]\nName=TWIN\nPort=THIRD\n"));
    ASSERT_TRUE(WriteFile(first.filePath("a.ini"), "[Printer]\nPort=NAMELESS\n"));
    const auto found = LxPrinterDescription::Find(QStringLiteral("tWiN"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->PortName(), QStringLiteral("FIRST"));
    const QList<LxPrinterDescription> installed = LxPrinterDescription::Installed();
    ASSERT_EQ(installed.size(), 1);
    EXPECT_EQ(installed[0].PortName(), QStringLiteral("FIRST"));
    EXPECT_FALSE(LxPrinterDescription::Find(QStringLiteral("Twins")));
    EXPECT_FALSE(LxPrinterDescription::Find(QString()));
}

TEST_F(LXPrinterTest, MediaSettingRecordIs102Bytes)
{
    _MEDIA_SETTING s;
    s.mediaId = 0x0102;
    s.orientation = 2;
    s.width = 0x11223344;
    s.margins = RECT(1, 2, 3, -1);
    s.inkColor = 0xA0B0C0;
    const QByteArray b = s.ToBytes();
    ASSERT_EQ(b.size(), 102);
    EXPECT_EQ(b.mid(2, 4), QByteArray("\x02\x01\x02\x00", 4));
    EXPECT_EQ(b.mid(6, 4), QByteArray("\x44\x33\x22\x11", 4));
    EXPECT_EQ(b.mid(26, 4), QByteArray("\xFF\xFF\xFF\xFF", 4));
    EXPECT_EQ(b.mid(98, 4), QByteArray("\xC0\xB0\xA0\x00", 4));
    _MEDIA_SETTING r;
    EXPECT_FALSE(r.FromBytes(b.left(101)));
    ASSERT_TRUE(r.FromBytes(b));
    EXPECT_EQ(r, s);
    s.Clear();
    EXPECT_TRUE(s.margins.IsRectNull());
    EXPECT_EQ(s.mediaId, 0x0102);
}

TEST_F(LXPrinterTest, ModelCodeSearch)
{
    QString name;
    // Family '0' with model 'P' is the same family as '4P'.
    EXPECT_TRUE(FindPrinterByModelCode(DWORD('0') | (DWORD('P') << 8), name, nullptr));
    EXPECT_EQ(name, kLabelPrinter);
    EXPECT_TRUE(FindPrinterByModelCode(DWORD('4') | (DWORD('R') << 8), name, nullptr));
    EXPECT_EQ(name, kRoundPrinter);
    EXPECT_FALSE(FindPrinterByModelCode(DWORD('9'), name, nullptr));
    EXPECT_FALSE(FindPrinterByModelCode(0x10000, name, nullptr));
    QList<_PRINTER_ITEM> items;
    EXPECT_EQ(EnumPrintersByClass(LxPrinterClass::Maker, &items), 4);
    EXPECT_EQ(items.size(), 4);
    EXPECT_EQ(EnumPrintersByClass(LxPrinterClass::Other, nullptr), 0);
}
