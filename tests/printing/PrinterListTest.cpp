#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "common/SettingsSandbox.h"
#include "common/TestStrings.h"
#include "printing/model/LXPrinter.h"
#include "printing/model/PrinterList.h"

#include "platform/LxProfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TestStrings::Add strings{
    {110, QStringLiteral("Quenral Industries, Ltd.")},
    {1309, QStringLiteral("Quenral ZL-350")},
    {1345, QStringLiteral("The printer driver compatible with this application is not installed.\n"
                          "First, install a compatible printer driver.")},
};

class PrinterListTest : public ::testing::Test {
protected:
    void SetUp() override { UsePrinterModels(); }
    void TearDown() override { LxPrinterDescription::SetFolders({}); }
    SettingsSandbox sandbox;
};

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
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(PrinterListTest, NoPrinterWarnsOnceAndAnswersNull)
{
    QTemporaryDir empty;
    LxPrinterDescription::SetFolders({empty.path()});
    MessageRecorder messages;
    CPrinterList list;
    EXPECT_EQ(list.GetPrinter(kTapePrinter, 0, TRUE), nullptr);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{1345});
    EXPECT_FALSE(list.SelectDefault(QString()));
    EXPECT_EQ(list.GetPrinter(kTapePrinter, 0, FALSE), nullptr);
    EXPECT_EQ(messages.ids(), (std::vector<UINT>{1345, 1345}));
}

TEST_F(PrinterListTest, SelectDefaultOrder)
{
    CPrinterList list;
    // Nothing configured: string 1309.
    ASSERT_TRUE(list.SelectDefault(QString()));
    EXPECT_EQ(list.GetCurrentName(), kTapePrinter);
    EXPECT_EQ(list.GetCurrentModel(), Code('0', 'Z'));
    EXPECT_TRUE(LxProfile::Instance().GetProfileString("Settings", "DefPrn").isEmpty());

    LxProfile::Instance().WriteProfileString("Settings", "DefLxPrn", kStampPrinter);
    ASSERT_TRUE(list.SelectDefault(QString()));
    EXPECT_EQ(list.GetCurrentName(), kStampPrinter);
    LxProfile::Instance().WriteProfileString("Settings", "DefPrn", kLabelPrinter);
    ASSERT_TRUE(list.SelectDefault(QString()));
    EXPECT_EQ(list.GetCurrentName(), kLabelPrinter);

    // A name that is not installed: another label printer is chosen and remembered.
    ASSERT_TRUE(list.SelectDefault(QStringLiteral("Quenral LX-999")));
    EXPECT_EQ(list.GetCurrentName(), kRoundPrinter);
    EXPECT_EQ(LxProfile::Instance().GetProfileString("Settings", "DefPrn"), kRoundPrinter);
}
