/*
 * Checks how CPrinterList finds, opens and remembers printers, using printer models and a settings
 * store set up for the tests. The fixture swaps the queue lister before each test body and puts
 * the old one back afterwards. The first two tests follow GetPrinter through its fall-backs to the
 * case where no printer is left. The last two cover the settings that SelectDefault consults and
 * the per-printer values that are read on opening and written by SavePrinterOptions.
 */
#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "common/SettingsSandbox.h"
#include "common/TestStrings.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/PrinterList.h"

#include "platform/LxProfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tests compare against these ids: 1309 holds the printer name used when no default is configured,
// and 1345 is the message expected when no printer can be opened.
TestStrings::Add printerListStrings{
    {110, QStringLiteral("Quenral Industries, Ltd.")},
    {1309, QStringLiteral("Quenral ZL-350")},
    {1345, QStringLiteral("The printer driver compatible with this application is not installed.\n"
                          "First, install a compatible printer driver.")},
};

class PrinterListTest : public ::testing::Test {
protected:
    // The machine's own queues stay out of the fall-backs.
    void SetUp() override
    {
        UsePrinterModels();
        // SetLister hands back the lister it replaces. Keep it, because the setting outlives the
        // fixture and TearDown has to restore it.
        previousQueues = LxCupsDestinations::SetLister([] { return QList<LxCupsDestination>(); });
    }
    void TearDown() override
    {
        // A test may have pointed the folders at its own temporary directory, which is gone by
        // now, so the next test must not inherit that path.
        LxPrinterDescription::SetFolders({});
        LxCupsDestinations::SetLister(std::move(previousQueues));
    }
    // As a member it exists before SetUp runs and lasts until after TearDown.
    SettingsSandbox sandbox;
    LxCupsDestinations::Lister previousQueues;
};

// Packs the family into the low byte and the model into the next one: Code('4', 'P') is 0x34 |
// 0x50 << 8 = 0x5034. The BYTE casts keep a negative char from spreading its sign into the higher
// bits.
DWORD Code(char family, char model) { return DWORD(BYTE(family)) | (DWORD(BYTE(model)) << 8); }

}  // namespace

TEST_F(PrinterListTest, GetPrinterOpensOnceAndFallsBack)
{
    CPrinterList list;
    CLXPrinter* a = list.GetPrinter(kLabelPrinter, 0, TRUE);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(list.GetPrinter(kLabelPrinter, 0, TRUE), a);
    EXPECT_EQ(list.GetCount(), 1);
    // An unknown name with the model code of a listed printer gives that printer.
    EXPECT_EQ(list.GetPrinter(QStringLiteral("Gone"), Code('4', 'P'), TRUE), a);
    // An unknown name with the code of an installed printer opens that one.
    CLXPrinter* stamp = list.GetPrinter(QStringLiteral("Gone"), Code('1', '5'), TRUE);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->GetPrinterName(), kStampPrinter);
    // Nothing matches: the first label printer that opens (descriptions in file-name order).
    CLXPrinter* any = list.GetPrinter(QStringLiteral("Gone"), 0, TRUE);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->GetPrinterName(), kRoundPrinter);
    // Label, stamp and round printer: the repeated name and the matching model code reused the
    // first entry instead of adding one.
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(PrinterListTest, NoPrinterWarnsOnceAndAnswersNull)
{
    // With no descriptions in the folder and no queues from the lister, every fall-back comes up
    // empty.
    QTemporaryDir empty;
    LxPrinterDescription::SetFolders({empty.path()});
    MessageRecorder messages;
    CPrinterList list;
    EXPECT_EQ(list.GetPrinter(kTapePrinter, 0, TRUE), nullptr);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{1345});
    EXPECT_FALSE(list.SelectDefault(QString()));
    EXPECT_EQ(list.GetPrinter(kTapePrinter, 0, FALSE), nullptr);
    // The recorder accumulates, so SelectDefault and the second GetPrinter together added exactly
    // one message.
    EXPECT_EQ(messages.ids(), (std::vector<UINT>{1345, 1345}));
}

TEST_F(PrinterListTest, SelectDefaultOrder)
{
    CPrinterList list;
    // Nothing configured: string 1309.
    ASSERT_TRUE(list.SelectDefault(QString()));
    EXPECT_EQ(list.GetCurrentName(), kTapePrinter);
    EXPECT_EQ(list.GetCurrentModel(), Code('0', 'Z'));
    // Falling back to the string leaves DefPrn unwritten, unlike the replacement of a missing
    // printer at the end of this test.
    EXPECT_TRUE(LxProfile::Instance().GetProfileString("Settings", "DefPrn").isEmpty());

    LxProfile::Instance().WriteProfileString("Settings", "DefLxPrn", kStampPrinter);
    ASSERT_TRUE(list.SelectDefault(QString()));
    EXPECT_EQ(list.GetCurrentName(), kStampPrinter);
    // DefLxPrn is still set here, so this shows that DefPrn takes precedence over it.
    LxProfile::Instance().WriteProfileString("Settings", "DefPrn", kLabelPrinter);
    ASSERT_TRUE(list.SelectDefault(QString()));
    EXPECT_EQ(list.GetCurrentName(), kLabelPrinter);

    // A name that is not installed: another label printer is chosen and remembered.
    ASSERT_TRUE(list.SelectDefault(QStringLiteral("Quenral LX-999")));
    EXPECT_EQ(list.GetCurrentName(), kRoundPrinter);
    // The replacement overwrites the label printer's name stored in DefPrn above.
    EXPECT_EQ(LxProfile::Instance().GetProfileString("Settings", "DefPrn"), kRoundPrinter);
}

TEST_F(PrinterListTest, SavedValuesComeBackAndGoOut)
{
    const QString section = QStringLiteral("Settings\\Print");
    LxProfile& profile = LxProfile::Instance();
    ASSERT_TRUE(profile.WriteProfileString(section, kLabelPrinter, QStringLiteral("1,0")));
    ASSERT_TRUE(profile.WriteProfileString(section, kTapePrinter, QStringLiteral("zz,15,0")));
    CPrinterList list;
    // Must be set before the first GetPrinter, since the saved values are expected on the printer
    // as soon as that returns.
    list.m_bKeepSettings = TRUE;
    CLXPrinter* label = list.GetPrinter(kLabelPrinter, 0, TRUE);
    ASSERT_NE(label, nullptr);
    // The first field is a hexadecimal option word, cut down to what the printer supports: a saved
    // 1 stays 1 if bit 0 is supported and becomes 0 otherwise.
    EXPECT_EQ(label->m_dwChosenOptions, 0x1u & label->m_dwSupportedOptions);
    EXPECT_EQ(label->m_dwLengthAdjust, 0u);
    // The saved "1,0" has no third field, and the value is then 1.
    EXPECT_EQ(label->m_dwAutoSpecialTape, 1u);
    // An unreadable option word leaves the options as opened; the other fields still count.
    CPrinterList fresh;
    // This list does not keep settings, so its printer shows the options as opened, the baseline
    // for the unreadable "zz".
    CLXPrinter* plain = fresh.GetPrinter(kTapePrinter, 0, TRUE);
    ASSERT_NE(plain, nullptr);
    const DWORD opened = plain->m_dwChosenOptions;
    CLXPrinter* tape = list.GetPrinter(kTapePrinter, 0, TRUE);
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(tape->m_dwChosenOptions, opened);
    EXPECT_EQ(tape->m_dwLengthAdjust, 15u);
    EXPECT_EQ(tape->m_dwAutoSpecialTape, 0u);

    label->m_dwLengthAdjust = 30;
    label->m_dwAutoSpecialTape = 0;
    // One call writes an entry for both open printers, the changed label printer and the untouched
    // tape printer.
    list.SavePrinterOptions();
    EXPECT_EQ(profile.GetProfileString(section, kLabelPrinter),
              QStringLiteral("%1,30,0").arg(label->m_dwChosenOptions, 0, 16));
    EXPECT_EQ(profile.GetProfileString(section, kTapePrinter),
              QStringLiteral("%1,15,0").arg(tape->m_dwChosenOptions, 0, 16));
    // Without keeping settings nothing is read or written.
    fresh.SavePrinterOptions();
    EXPECT_EQ(profile.GetProfileString(section, kTapePrinter),
              QStringLiteral("%1,15,0").arg(tape->m_dwChosenOptions, 0, 16));
}
