// The Printer Setup dialog of the address-book layout document, offscreen: the maker's
// printers it lists (never a special-tape entry) and which one it selects, Set as Default,
// and the driver's properties over a private copy of the printer (cancelled, accepted with
// the length kept or moved, failing, and with the document's print options).
#include "SettingsFiles.h"
#include "app/CnPrintSetupDlg.h"
#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "common/SettingsSandbox.h"
#include "common/TestResourceLibrary.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "platform/Exception.h"
#include "platform/LxProfile.h"
#include "printing/DriverFixture.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxDriverPropertiesDialog.h"
#include "printer/PrinterList.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kPlain = QStringLiteral("Quenral LX-100");
const QString kSpecial = QString::fromLatin1(DriverFixture::kRich);  // takes special tapes

// No queues of the print system: only the descriptions count.
class NoQueues {
public:
    NoQueues() : m_previous(LxCupsDestinations::SetLister([] { return QList<LxCupsDestination>{}; })) {}
    ~NoQueues() { LxCupsDestinations::SetLister(std::move(m_previous)); }

private:
    LxCupsDestinations::Lister m_previous;
};

// Answers the driver's properties dialog for as long as it lives.
class DriverAnswer {
public:
    explicit DriverAnswer(LxDriverPropertiesDialog::Hook hook) : m_previous(LxDriverPropertiesDialog::SetHook(std::move(hook))) {}
    ~DriverAnswer() { LxDriverPropertiesDialog::SetHook(std::move(m_previous)); }

private:
    LxDriverPropertiesDialog::Hook m_previous;
};

// A sheet without a printer put on a printer of the list, as the dialog's OK does.
void Bind(CLayoutSheet& sheet, const QString& name)
{
    sheet.printer = nullptr;
    ASSERT_NE(CCnPrintSetupDlg::ApplyPrinterToSheet(&sheet, FALSE, name), nullptr);
    ASSERT_EQ(sheet.GetPrinterName(), name);
    sheet.autoLength = FALSE;
}

struct SheetState {
    CLXPrinter* printer;
    DWORD format;
    int width, height;
    RECT margins;
    BOOL autoLength;
    bool operator==(const SheetState&) const = default;
};
SheetState StateOf(const CLayoutSheet& s) { return {s.printer, s.format, s.width, s.height, s.margins, s.autoLength}; }

class CnPrintSetupDlgTest : public ::testing::Test {
protected:
    SettingsSandbox settings;
    TestResourceLibrary resources;
};

// Two descriptions of the maker: a plain printer and one that takes special tapes, which the
// enumeration lists a second time with the special-tape suffix.
class ListedPrintersTest : public CnPrintSetupDlgTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.WriteRich());
        ASSERT_TRUE(fixture.Write(QStringLiteral("lx100.ini"), "[Printer]\nName=Quenral LX-100\n"
                                                               "[Driver]\nResolutions=300x300\n"
                                                               "[Model]\nCode=4P\nInfoFlags=0x800000\n"
                                                               "[Tape 1]\nId=259\nName=62mm\nWidth=620\nLength=10000\n"));
    }
    QStringList Entries(const CCnPrintSetupDlg& dlg) const
    {
        QStringList out;
        for (int i = 0; i < dlg.m_cboPrinter->count(); ++i)
            out << dlg.m_cboPrinter->itemText(i);
        return out;
    }

    NoQueues queues;
    DriverFixture fixture;
};

}  // namespace

TEST_F(ListedPrintersTest, ListsTheMakersPrintersWithoutSpecialTapeEntriesAndSelects)
{
    CPrinterList& list = CPrinterList::Instance();
    const struct {
        const char* what;
        QString sheetPrinter;  // empty: a sheet without a printer
        QString defaultName;
        QString selected;
    } cases[] = {
        {"the sheet's printer", kPlain, kSpecial, kPlain},
        {"else the default printer", QString(), kSpecial, kSpecial},
        {"else the first", QString(), QStringLiteral("Quenral LX-555"), kPlain},
        {"the special-tape entry is no default", QString(), kSpecial + QStringLiteral("(Special Tape)"), kPlain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LxProfile::Instance().WriteProfileString(kSettings, QStringLiteral("DefLxPrn"), c.defaultName);
        CCnPrintSetupDlg dlg;
        dlg.m_sheet.printer = c.sheetPrinter.isEmpty() ? nullptr : list.GetPrinter(c.sheetPrinter, 0, FALSE);
        ASSERT_TRUE(dlg.Create(CCnPrintSetupDlg::IDD));
        ASSERT_NE(dlg.m_cboPrinter, nullptr);
        EXPECT_EQ(Entries(dlg), QStringList({kPlain, kSpecial}));
        EXPECT_EQ(dlg.m_cboPrinter->currentText(), c.selected);
        EXPECT_TRUE(dlg.GetDlgItem(CCnPrintSetupDlg::kProperties)->isEnabled());
    }
}

TEST_F(ListedPrintersTest, SetAsDefault)
{
    CPrinterList& list = CPrinterList::Instance();
    {
        // A chosen printer is written as both defaults and becomes the current one.
        CCnPrintSetupDlg dlg;
        ASSERT_TRUE(dlg.Create(CCnPrintSetupDlg::IDD));
        dlg.m_cboPrinter->setCurrentIndex(dlg.m_cboPrinter->findText(kSpecial));
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(CCnPrintSetupDlg::kSetDefault))->click();
        EXPECT_EQ(LxProfile::Instance().GetProfileString(kSettings, QStringLiteral("DefLxPrn")), kSpecial);
        EXPECT_EQ(LxProfile::Instance().GetProfileString(kSettings, QStringLiteral("DefPrn")), kSpecial);
        EXPECT_EQ(list.GetCurrentName(), kSpecial);
    }
    // An empty selection writes nothing, and the list still chooses its default: the one
    // the profile names.
    list.SetCurrentPrinter(list.GetPrinter(kPlain, 0, FALSE));
    ASSERT_EQ(list.GetCurrentName(), kPlain);
    const auto files = SettingsFiles();
    CCnPrintSetupDlg dlg;
    ASSERT_TRUE(dlg.Create(CCnPrintSetupDlg::IDD));
    dlg.m_cboPrinter->setCurrentIndex(-1);
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(CCnPrintSetupDlg::kSetDefault))->click();
    EXPECT_EQ(SettingsFiles(), files);
    EXPECT_EQ(list.GetCurrentName(), kSpecial);
}

TEST_F(CnPrintSetupDlgTest, WithoutMakerPrintersTheListItsLabelAndPropertiesAreDisabled)
{
    NoQueues queues;
    DriverFixture noDescriptions;
    MessageRecorder messages;
    CCnPrintSetupDlg dlg;
    ASSERT_TRUE(dlg.Create(CCnPrintSetupDlg::IDD));
    ASSERT_NE(dlg.m_cboPrinter, nullptr);
    EXPECT_EQ(dlg.m_cboPrinter->count(), 0);
    EXPECT_FALSE(dlg.m_cboPrinter->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(CCnPrintSetupDlg::kProperties)->isEnabled());
    QLabel* label = nullptr;
    for (QObject* child : dlg.children())
        if (auto* l = qobject_cast<QLabel*>(child); l && l->text() == QStringLiteral("&Name:"))
            label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(CCnPrintSetupDlg::kSetDefault)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
}

namespace {

// The shipped printer descriptions, a sheet on the label printer.
class PropertiesTest : public CnPrintSetupDlgTest {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        Bind(sheet, kLabelPrinter);
    }
    void TearDown() override { LxPrinterDescription::SetFolders({}); }
    CLayoutSheet sheet;
};

}  // namespace

TEST_F(PropertiesTest, CancelledOrFailingPropertiesLeaveTheSheetUnchanged)
{
    sheet.autoLength = TRUE;
    const SheetState before = StateOf(sheet);
    {
        DriverAnswer cancel([](LxDriverPropertiesDialog&) { return IDCANCEL; });
        EXPECT_EQ(CCnPrintSetupDlg::EditPrinterProperties(&sheet, nullptr, kLabelPrinter, nullptr), 0);
        EXPECT_EQ(StateOf(sheet), before);
        // Another printer's properties cancelled: the sheet stays on its own.
        EXPECT_EQ(CCnPrintSetupDlg::EditPrinterProperties(&sheet, nullptr, kTapePrinter, nullptr), 0);
        EXPECT_EQ(StateOf(sheet), before);
        EXPECT_EQ(CCnPrintSetupDlg::EditPrinterProperties(&sheet, nullptr, QString(), nullptr), 0);
    }
    {
        // The framework failing inside the driver's dialog ends the edit with nothing changed
        // and the private printer freed (the leak check of the sanitizer build sees to that).
        DriverAnswer fail([](LxDriverPropertiesDialog& d) -> int {
            d.SelectTape(274);
            throw CException();
        });
        EXPECT_EQ(CCnPrintSetupDlg::EditPrinterProperties(&sheet, nullptr, kLabelPrinter, nullptr), 0);
        EXPECT_EQ(StateOf(sheet), before);
    }
}

TEST_F(PropertiesTest, AutomaticLengthKeptUnlessTheDriverMovedTheLengthByThreeOrMore)
{
    DriverAnswer ok([](LxDriverPropertiesDialog&) { return IDOK; });
    CLXPrinter* listed = sheet.printer;
    const int printerLength = sheet.height;
    // The sheet's own length a little off the printer's, as rounding leaves it: the driver's
    // answer moves it by that much.
    for (int moved : {0, 2, 3, -3}) {
        SCOPED_TRACE(moved);
        sheet.autoLength = TRUE;
        sheet.height = printerLength - moved;
        EXPECT_EQ(CCnPrintSetupDlg::EditPrinterProperties(&sheet, nullptr, kLabelPrinter, nullptr), 1);
        EXPECT_EQ(sheet.height, printerLength);
        EXPECT_EQ(sheet.autoLength, std::abs(moved) <= 2);
        EXPECT_EQ(sheet.printer, listed) << "the listed printer takes the edited state";
    }
}

TEST_F(PropertiesTest, AcceptedPropertiesMoveTheSheetAndTheListedPrinterAlong)
{
    CLXPrinter* listed = sheet.printer;
    ASSERT_NE(sheet.format, 274u);
    {
        DriverAnswer ok([](LxDriverPropertiesDialog& d) { return d.SelectTape(274) ? IDOK : IDCANCEL; });
        EXPECT_EQ(CCnPrintSetupDlg::EditPrinterProperties(&sheet, nullptr, kLabelPrinter, nullptr), 1);
    }
    EXPECT_EQ(sheet.format, 274u);
    EXPECT_EQ(sheet.printer, listed);
    _MEDIA_SETTING held;
    listed->GetMediaSetting(&held);
    EXPECT_EQ(held.mediaId, 274u) << "the listed printer now holds the driver's tape";

    DriverAnswer ok([](LxDriverPropertiesDialog&) { return IDOK; });
    EXPECT_EQ(CCnPrintSetupDlg::EditPrinterProperties(&sheet, nullptr, kTapePrinter, nullptr), 1);
    EXPECT_EQ(sheet.GetPrinterName(), kTapePrinter);
    EXPECT_EQ(sheet.printer, CPrinterList::Instance().FindPrinter(kTapePrinter, 0));
}

TEST_F(PropertiesTest, TheDriverOpensWithTheDocumentsPrintOptions)
{
    CLXPrinter* listed = sheet.printer;
    const DWORD supported = listed->m_dwSupportedOptions, chosen = listed->m_dwChosenOptions;
    listed->m_dwSupportedOptions |= 0xF000;
    listed->SetOptions(0x4000);
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    DWORD seen = 0;
    DriverAnswer cancel([&seen](LxDriverPropertiesDialog& d) {
        seen = d.DevMode().block.options & 0xF000;
        return IDCANCEL;
    });
    // A page without pictures prints as text; without a document the printer's choice stands.
    CCnPrintSetupDlg::EditPrinterProperties(&sheet, &doc, kLabelPrinter, nullptr);
    EXPECT_EQ(seen, 0x1000u);
    CCnPrintSetupDlg::EditPrinterProperties(&sheet, nullptr, kLabelPrinter, nullptr);
    EXPECT_EQ(seen, 0x4000u);
    listed->m_dwSupportedOptions = supported;
    listed->m_dwChosenOptions = chosen;
}

TEST_F(PropertiesTest, OkPutsTheChosenPrinterOnTheSheet)
{
    CCnPrintSetupDlg dlg;
    dlg.m_sheet.CopyFrom(sheet);
    ASSERT_TRUE(dlg.Create(CCnPrintSetupDlg::IDD));
    EXPECT_EQ(dlg.m_cboPrinter->currentText(), kLabelPrinter);
    dlg.m_cboPrinter->setCurrentIndex(dlg.m_cboPrinter->findText(kTapePrinter));
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_sheet.GetPrinterName(), kTapePrinter);
    EXPECT_EQ(dlg.m_sheet.media, dlg.m_sheet.printer->GetModelInfo()->defaultMediaKind);
    EXPECT_EQ(sheet.GetPrinterName(), kLabelPrinter) << "only the working copy changes";
}

TEST_F(ListedPrintersTest, PropertiesOfAPrinterThatDoesNotOpenFollowTheListsFallback)
{
    // Listed by its description, but without a tape it does not open: the printer list
    // falls back to another printer of the maker, and the list follows the sheet there.
    ASSERT_TRUE(fixture.Write(QStringLiteral("lx300.ini"), "[Printer]\nName=Quenral LX-300\n"
                                                           "[Driver]\nResolutions=300x300\n"
                                                           "[Model]\nCode=4R\n"));
    DriverAnswer ok([](LxDriverPropertiesDialog&) { return IDOK; });
    MessageRecorder messages;
    CCnPrintSetupDlg dlg;
    dlg.m_sheet.printer = CPrinterList::Instance().GetPrinter(kSpecial, 0, FALSE);
    ASSERT_TRUE(dlg.Create(CCnPrintSetupDlg::IDD));
    const int broken = dlg.m_cboPrinter->findText(QStringLiteral("Quenral LX-300"));
    ASSERT_GE(broken, 0);
    dlg.m_cboPrinter->setCurrentIndex(broken);
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(CCnPrintSetupDlg::kProperties))->click();
    ASSERT_NE(dlg.m_sheet.printer, nullptr);
    EXPECT_NE(dlg.m_sheet.GetPrinterName(), QStringLiteral("Quenral LX-300"));
    EXPECT_EQ(dlg.m_cboPrinter->currentText(), dlg.m_sheet.GetPrinterName());
}
