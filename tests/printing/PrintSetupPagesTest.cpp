// The print-setup pages, offscreen: the printer page's lists with and without the maker's
// printers, the sheet's printer kept or changed, the label page's length (typed, spun,
// automatic), themes that belong to one media, media detection against the virtual printer,
// and the set-up sheet the layout document's command shows.
#include "DriverFixture.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterModels.h"
#include "common/SettingsSandbox.h"
#include "common/VirtualPrinter.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/ProcessValues.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/LxControlId.h"
#include "platform/LxProfile.h"
#include "platform/LxResources.h"
#include "platform/framework/IconButton.h"
#include "platform/framework/LxPropertySheet.h"
#include "printing/PrintSetupDriver.h"
#include "printing/PrintSetupLabel.h"
#include "printing/PrintSetupStamp.h"
#include "printing/PrinterSetup.h"
#include "printer/LXPrinter.h"
#include "printer/LxDriverPropertiesDialog.h"
#include "printer/LxCupsDestinations.h"
#include "printer/MediaMonitor.h"
#include "printer/PrinterList.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the event loop for `ms` milliseconds.
void Wait(int ms)
{
    // Timers set by a page fire only while events are processed, so the wait runs the loop instead
    // of sleeping. The 20 ms cap applies to each pass, so the total can run slightly over the time
    // asked.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Finds a page's control by its resource id and casts it. A control of another class gives null,
// as qobject_cast does, so a wrong type looks the same as a missing id.
template <typename T>
T* Control(QWidget* page, int id)
{
    return qobject_cast<T*>(LxControlId::Find(page, id));
}

// Puts process-wide state (printer models, measuring unit, sheet defaults, theme folder) into a
// known condition around each test, so that no test depends on what ran before it.
class PrintSetupPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        // With flag 0 the pages show and read lengths in millimetres, which the tests of margins
        // and typed length rely on.
        SetMeasureUnitFlag(0);
        // The sheet defaults are static, so values left by an earlier test would otherwise reach
        // the sheets made here.
        CLayoutSheet::GetSettings() = CLayoutSheet::Settings();
        // Set 3 (the label printer's tapes) offers a theme that belongs to one media and
        // one that does not.
        QFile ini(m_themes.filePath(QStringLiteral("themes.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The two themes share a rectangle and differ only in name and flags, so a different
        // outcome for 21 and 22 in a test comes from the flags.
        ini.write("[Set3]\nThemes=21,22\n[Set4]\nThemes=21,22\n"
                  "[Theme21]\nName=One media\nInsideRect=0,0,1757,822\nFlags=0x1000\n"
                  "[Theme22]\nName=Any media\nInsideRect=0,0,1757,822\nFlags=0x10\n");
        // Closing flushes the buffered text, so the file is complete on disk before the theme
        // library is pointed at its folder.
        ini.close();
        BkgrTheme_SetFolder(m_themes.path());
    }
    void TearDown() override
    {
        // The library must let go of the folder here, because the temporary directory is deleted
        // when the fixture is destroyed, right after this.
        BkgrTheme_SetFolder(QString());
        CLayoutSheet::GetSettings() = CLayoutSheet::Settings();
    }

    // A sheet on a printer of the list, on a tape, in step with the driver.
    void Bind(CLayoutSheet& sheet, const QString& printer, DWORD tape)
    {
        // A failed ASSERT in this helper ends the helper only; the calling test goes on with its
        // next line.
        sheet.printer = CPrinterList::Instance().GetPrinter(printer, 0, FALSE);
        ASSERT_NE(sheet.printer, nullptr);
        sheet.media = sheet.printer->GetModelInfo()->defaultMediaKind;
        sheet.SyncWithPrinter(0);
        // Automatic length is turned off after the first synchronization, so tests start from a
        // fixed length. A test that wants it on sets it after this call.
        sheet.autoLength = FALSE;
        // The tape is set only when the printer did not already come up with it. What SetAttribute
        // returns is handed on to SyncWithPrinter, so the two calls belong together.
        if (sheet.format != tape)
            sheet.SyncWithPrinter(sheet.SetAttribute(LxSheetAttr::Media, tape, TRUE, nullptr));
        ASSERT_EQ(sheet.format, tape);
    }

    SettingsSandbox m_settings;
    QTemporaryDir m_themes;
};

// Shows a page as the set-up sheet does, ready for the keyboard.
template <typename Page>
void Show(Page& page)
{
    // The controls exist only after Create, so it comes first; OnSetActive then runs before the
    // page is visible.
    ASSERT_TRUE(page.Create(page.GetTemplateId(), nullptr));
    page.OnSetActive();
    page.show();
    // Qt gives keyboard focus only inside the active window, and offscreen nobody clicks to
    // activate one. Without this line the focus checks of the typed length test would fail.
    QApplication::setActiveWindow(&page);
}

}  // namespace

TEST_F(PrintSetupPagesTest, PrinterPageWithoutMakerPrintersOffersOnlyOtherPrinters)
{
    DriverFixture noDescriptions;
    // The lister is global: the old one is kept and put back at the end of the test, so later
    // tests do not see the "Office" queue.
    const auto previous = LxCupsDestinations::SetLister([] {
        return QList<LxCupsDestination>{
            {QStringLiteral("Office"), QStringLiteral("ipp://office/ipp/print"), false, QString()}};
    });
    MessageRecorder messages;
    CLayoutSheet sheet;
    CPrintSetupDriver page(&sheet);
    ASSERT_TRUE(page.Create(page.GetTemplateId(), nullptr));

    auto* tapeList = Control<QComboBox>(&page, 12712);
    ASSERT_NE(tapeList, nullptr);
    EXPECT_EQ(tapeList->count(), 0);
    for (int id : {12710, 12712, 12713})
        EXPECT_FALSE(LxControlId::Find(&page, id)->isEnabled()) << id;
    // The list's label goes with it; the other list's does not.
    QList<QWidget*> controls;
    // Collects the children that carry a control id, in the page's child order. A list's label
    // comes just before the list there, so index - 1 finds it.
    for (QObject* child : page.children())
        if (auto* w = qobject_cast<QWidget*>(child); w && LxControlId::Get(w) != LxControlId::None)
            controls << w;
    EXPECT_FALSE(controls[controls.indexOf(tapeList) - 1]->isEnabled());
    auto* otherList = Control<QComboBox>(&page, 12714);
    EXPECT_TRUE(controls[controls.indexOf(otherList) - 1]->isEnabled());

    EXPECT_EQ(otherList->currentText(), QStringLiteral("Office"));
    EXPECT_TRUE(Control<QAbstractButton>(&page, 12711)->isChecked());
    EXPECT_TRUE(Control<QAbstractButton>(&page, 12711)->isEnabled());
    EXPECT_EQ(page.GetChosenPrinter(), QStringLiteral("Office"));
    LxCupsDestinations::SetLister(previous);
}

TEST_F(PrintSetupPagesTest, ChoosingTheSamePrinterKeepsTheMargins)
{
    CLayoutSheet sheet;
    Bind(sheet, kLabelPrinter, 259);
    // Four different values, so that swapped sides or a printer's default margins would show up in
    // the comparison.
    sheet.SetMargins(RECT(40, 60, 50, 70));
    // The comparison uses what the sheet holds after the call, not the numbers passed in, so any
    // adjustment by SetMargins does not matter.
    const RECT margins = sheet.margins;
    ASSERT_NE(margins, RECT(0, 0, 0, 0));

    EXPECT_EQ(SetSheetPrinter(&sheet, FALSE, kLabelPrinter), sheet.printer);
    EXPECT_EQ(sheet.margins, margins);

    // Leaving the printer page with the sheet's own printer chosen keeps them too.
    CPrintSetupDriver page(&sheet);
    ASSERT_TRUE(page.Create(page.GetTemplateId(), nullptr));
    EXPECT_EQ(Control<QComboBox>(&page, 12712)->currentText(), kLabelPrinter);
    EXPECT_TRUE(Control<QAbstractButton>(&page, 12710)->isChecked());
    EXPECT_TRUE(page.OnKillActive());
    // The page's result is read from its own m_sheet, not from the sheet given to the constructor.
    EXPECT_EQ(page.m_sheet.GetPrinterName(), kLabelPrinter);
    EXPECT_EQ(page.m_sheet.margins, margins);

    // "Set as Default" with a label printer chosen names it the default of both kinds.
    Control<QAbstractButton>(&page, 12730)->click();
    LxProfile& profile = LxProfile::Instance();
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("DefLxPrn")), kLabelPrinter);
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn")), kLabelPrinter);
    EXPECT_EQ(CPrinterList::Instance().GetCurrentName(), kLabelPrinter);

    // Another printer of the list takes its place, with margins of its own.
    auto* list = Control<QComboBox>(&page, 12712);
    // setCurrentIndex does not emit activated, so the page has to pick up the new choice without
    // that signal by the time OnKillActive returns.
    list->setCurrentIndex(list->findText(kTapePrinter));
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_EQ(page.m_sheet.GetPrinterName(), kTapePrinter);
    EXPECT_EQ(page.m_sheet.media, page.m_sheet.printer->GetModelInfo()->defaultMediaKind);
    EXPECT_NE(page.m_sheet.margins, margins);
}

TEST_F(PrintSetupPagesTest, MarginsPageAppliesOrientationAndSnappedMargins)
{
    CLayoutSheet sheet;
    Bind(sheet, kLabelPrinter, 259);
    CPrintSetupLabel page(&sheet);
    Show(page);

    auto* portrait = Control<QAbstractButton>(&page, 3123);
    ASSERT_NE(portrait, nullptr);
    portrait->click();
    EXPECT_EQ(sheet.orientation, 1);
    EXPECT_TRUE(portrait->isChecked());
    EXPECT_FALSE(Control<QAbstractButton>(&page, 3122)->isChecked());

    // Position 0 is the left margin in portrait; a step lands on the unit's grid.
    auto* spin = Control<QSpinBox>(&page, 3134);
    spin->stepBy(1);
    EXPECT_EQ(Control<QLineEdit>(&page, 3130)->text(), page.m_unit.Format(sheet.margins.left));
    // The spin box counts in the sheet's own units, while the edit field beside it shows the same
    // margin as text in the chosen unit.
    EXPECT_EQ(spin->value(), sheet.margins.left);
    const QString shown = Control<QLineEdit>(&page, 3130)->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" mm"))) << shown.toStdString();
}

// The program's resources with the orientation pictures the resource library lacks: 14
// square images, 8 and 9 the orientations.
class OrientationPictures : public LxResourceSource {
public:
    // Installs itself as the resource source for as long as it lives and keeps the former source,
    // to pass other requests on and to restore it on destruction.
    OrientationPictures() : m_previous(LxResources::SetSource(this)) {}
    ~OrientationPictures() override { LxResources::SetSource(m_previous); }
    bool String(UINT id, QString* out) const override { return m_previous && m_previous->String(id, out); }
    QImage Bitmap(UINT id) const override
    {
        // Only picture strip 534 is replaced. Other ids go to the former source, or give an empty
        // image when there was none.
        if (id != 534)
            return m_previous ? m_previous->Bitmap(id) : QImage();
        QImage strip(14 * 16, 16, QImage::Format_RGB32);
        strip.fill(QColor(192, 192, 192));
        // Image 8 starts at x = 8 * 16 = 128, so the blue square covers 130 to 141 and leaves a 2
        // pixel border. The temporary painter ends with this statement, before the strip is
        // returned.
        QPainter(&strip).fillRect(8 * 16 + 2, 2, 12, 12, Qt::blue);
        return strip;
    }

private:
    const LxResourceSource* m_previous;
};

TEST_F(PrintSetupPagesTest, OrientationRadiosBecomePictureButtons)
{
    // Must come before the page, which needs the pictures when its controls are made; declared
    // first, it is also destroyed last.
    OrientationPictures pictures;
    CLayoutSheet sheet;
    Bind(sheet, kLabelPrinter, 259);
    CPrintSetupLabel page(&sheet);
    Show(page);
    auto* landscape = dynamic_cast<CIconButton*>(LxControlId::Find(&page, 3122));
    auto* portrait = dynamic_cast<CIconButton*>(LxControlId::Find(&page, 3123));
    ASSERT_NE(landscape, nullptr);
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(landscape->m_nImage, 8);
    EXPECT_EQ(portrait->m_nImage, 9);
    // The sequence 1, 0, 1 switches in both directions whatever orientation the sheet started
    // with.
    for (int turn : {1, 0, 1}) {
        (turn ? portrait : landscape)->click();
        EXPECT_EQ(sheet.orientation, turn);
        EXPECT_EQ(portrait->GetCheck(), turn);
        EXPECT_EQ(landscape->GetCheck(), 1 - turn);
    }
}

TEST_F(PrintSetupPagesTest, TypedLengthAppliesAfterThePause)
{
    CLayoutSheet sheet;
    Bind(sheet, kLabelPrinter, 259);
    // Set before the page is created, so the page starts from this length and the later check can
    // tell an early change from none.
    sheet.height = 1440;
    CPrintSetupLabel page(&sheet);
    Show(page);
    auto* edit = Control<QLineEdit>(&page, 3114);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled());
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());

    // setText emits textChanged but not textEdited, so the page must notice the new text without
    // the latter.
    edit->setText(QStringLiteral("80 mm"));
    // The two waits bracket the pause: nothing may be applied after about 1 second, and the length
    // must be in place after about 1.9 seconds. A changed delay in the page has to stay between
    // them.
    Wait(1000);
    EXPECT_EQ(sheet.height, 1440) << "still typing";
    Wait(900);
    // 80 mm is 80 / 25.4 = 3.15 inches, and at 720 units to the inch that is 2267.7, rounded to
    // 2268.
    EXPECT_EQ(sheet.height, 2268);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), page.m_unit.Format(2268));
}

TEST_F(PrintSetupPagesTest, LengthSpinWithAutomaticLengthOnlyEndsIt)
{
    CLayoutSheet sheet;
    Bind(sheet, kLabelPrinter, 259);
    sheet.height = 1440;
    sheet.autoLength = TRUE;
    CPrintSetupLabel page(&sheet);
    Show(page);
    EXPECT_TRUE(Control<QAbstractButton>(&page, 3112)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(&page, 3114)->text(), QStringLiteral("Auto"));

    auto* spin = Control<QSpinBox>(&page, 3115);
    // The first step is used up by leaving automatic length: the height stays 1440 and the spin
    // box shows it.
    spin->stepBy(1);
    EXPECT_FALSE(sheet.autoLength);
    EXPECT_EQ(sheet.height, 1440);
    EXPECT_EQ(spin->value(), 1440);
    EXPECT_FALSE(Control<QAbstractButton>(&page, 3112)->isChecked());

    // Now a step moves the length.
    spin->stepBy(1);
    // Only the direction is checked, since the size of a step depends on the unit's grid.
    EXPECT_GT(sheet.height, 1440);
    EXPECT_EQ(Control<QLineEdit>(&page, 3114)->text(), page.m_unit.Format(sheet.height));
}

TEST_F(PrintSetupPagesTest, TapeChangeDropsAThemeOfOneMedia)
{
    const struct {
        int theme;
        int after;
    } cases[] = {{21, 0}, {22, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        CLayoutSheet sheet;
        Bind(sheet, kLabelPrinter, 259);
        sheet.backgroundTheme = c.theme;
        CPrintSetupLabel page(&sheet);
        Show(page);
        auto* themes = Control<QComboBox>(&page, 3113);
        // Themes 21 and 22 plus the entry for no theme, whose data is 0.
        ASSERT_EQ(themes->count(), 3);
        EXPECT_EQ(themes->currentData().toInt(), c.theme);

        auto* tapes = Control<QComboBox>(&page, 3116);
        EXPECT_EQ(tapes->currentData().toUInt(), 259u);
        const int other = tapes->findData(258u);
        ASSERT_GE(other, 0);
        tapes->setCurrentIndex(other);
        // Qt emits activated only for a user's choice, so after setting the index the test emits
        // it by hand.
        emit tapes->activated(other);
        EXPECT_EQ(sheet.format, 258u);
        EXPECT_EQ(sheet.backgroundTheme, c.after);
        EXPECT_EQ(themes->currentData().toInt(), c.after);
    }
}

TEST_F(PrintSetupPagesTest, ChoosingAThemeFitsThePaperToIt)
{
    CLayoutSheet sheet;
    Bind(sheet, kLabelPrinter, 259);
    CPrintSetupLabel page(&sheet);
    Show(page);
    auto* themes = Control<QComboBox>(&page, 3113);
    const int index = themes->findData(22);
    // The index is passed in the signal without moving the list first, so the check of currentData
    // below shows that the page itself brings the list in line.
    emit themes->activated(index);
    EXPECT_EQ(sheet.backgroundTheme, 22);
    EXPECT_EQ(themes->currentData().toInt(), 22);
    emit themes->activated(0);
    EXPECT_EQ(sheet.backgroundTheme, 0);
}

TEST_F(PrintSetupPagesTest, StampPageListsTheStampMedia)
{
    CLayoutSheet sheet;
    Bind(sheet, kStampPrinter, 301);
    CPrintSetupStamp page(&sheet);
    Show(page);
    auto* list = Control<QListWidget>(&page, 3117);
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toUInt(), sheet.format);
    const DWORD other = list->item(list->count() - 1)->data(Qt::UserRole).toUInt();
    ASSERT_NE(other, sheet.format);
    // The click is emitted without changing the current item, so the page must take the media from
    // the item in the signal.
    emit list->itemClicked(list->item(list->count() - 1));
    EXPECT_EQ(sheet.format, other);
}

TEST_F(PrintSetupPagesTest, MediaDetectionAppliesTheLoadedTape)
{
    if (const QString why = VirtualPrinter::MissingReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Labels the model does not list leave the sheet as it was and are named.
    const struct {
        QByteArray conf;
        DWORD format;
        std::vector<UINT> messages;
        QString text;
    } cases[] = {
        {VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\""), 274, {}, {}},
        {VirtualPrinter::LabelConf(QByteArray(), "\"application/pdf\""), 259, {12158}, {}},
        {VirtualPrinter::Narrow29Conf(),
         259,
         {CnStr::MediaNotListed},
         QStringLiteral("The loaded media is not one of this printer model's: the printer has 29 x 29 mm labels.")},
    };
    for (const auto& c : cases) {
        DriverFixture fixture;
        VirtualPrinter virtualPrinter;
        ASSERT_TRUE(virtualPrinter.Start(QStringLiteral("LX900"), c.conf)) << virtualPrinter.Error().toStdString();
        // The queue's address is known only once the virtual printer has started, so the fixture
        // is written after Start and before the printer is opened.
        ASSERT_TRUE(fixture.WriteRich("Uri=" + virtualPrinter.Uri().toLatin1() + "\n"));
        CLXPrinter printer;
        ASSERT_TRUE(printer.Open(QString::fromLatin1(DriverFixture::kRich)));
        CLayoutSheet sheet;
        // This printer is opened locally instead of coming from the printer list, so the sheet is
        // set up by hand rather than through Bind.
        sheet.printer = &printer;
        sheet.media = printer.GetModelInfo()->defaultMediaKind;
        // Each case starts on 259, so the first must move to 274 and the other two show that the
        // sheet was left alone.
        sheet.SetAttribute(LxSheetAttr::Media, 259, TRUE, nullptr);
        sheet.SyncWithPrinter(0xA1E);

        // Declared before the page that points to it, so it outlives the page.
        CMediaMonitor monitor;
        CPrintSetupLabel page(&sheet);
        page.m_pMonitor = &monitor;
        Show(page);
        auto* detect = Control<QAbstractButton>(&page, 3118);
        ASSERT_TRUE(detect->isEnabled());
        // Created just before the click, so it holds only the messages that detection brings up.
        MessageRecorder messages;
        detect->click();
        EXPECT_EQ(sheet.format, c.format);
        EXPECT_EQ(messages.ids(), c.messages);
        if (!c.text.isEmpty()) {
            ASSERT_FALSE(messages.messages.empty());
            EXPECT_EQ(messages.messages.front().text, c.text);
        }
        EXPECT_EQ(Control<QComboBox>(&page, 3116)->currentData().toUInt(), c.format);
    }
}

TEST_F(PrintSetupPagesTest, PrinterSetupCommandShowsThePrinterPage)
{
    CLxDoc doc;
    Bind(*doc.GetCurrentSheet(), kLabelPrinter, 259);
    bool shown = false;
    // Registered before the command, because OnPageSetup does not return until the sheet is
    // closed; the handler runs while the sheet is open and closes it with OnOK.
    WhenModalShows<CLxPropertySheet>([&](CLxPropertySheet* sheet) {
        shown = true;
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Printer Setup"));
        ASSERT_EQ(sheet->GetPageCount(), 1);
        auto* page = dynamic_cast<CPrintSetupDriver*>(sheet->GetPage(0));
        ASSERT_NE(page, nullptr);
        auto* list = Control<QComboBox>(page, 12712);
        list->setCurrentIndex(list->findText(kTapePrinter));
        emit list->activated(list->currentIndex());
        sheet->OnOK();
    });
    EXPECT_TRUE(doc.OnPageSetup(CnCmd::PrintSetup));
    // Without this check the test could pass with the handler's expectations never run.
    EXPECT_TRUE(shown);
    EXPECT_EQ(CPrinterList::Instance().GetCurrentName(), kTapePrinter);
}

TEST_F(PrintSetupPagesTest, DriverPropertiesForASheet)
{
    CLayoutSheet sheet;
    Bind(sheet, kLabelPrinter, 259);
    // The length goes through the driver first, and automatic length is turned on afterwards
    // because Bind left it off.
    sheet.SyncWithPrinter(sheet.SetAttribute(LxSheetAttr::Length, 1440, TRUE, nullptr));
    sheet.autoLength = TRUE;
    CLXPrinter* listed = sheet.printer;
    const RECT margins = sheet.margins;
    // The hook answers in place of a user, so no dialog waits for input. It is global, so the
    // previous one is kept and restored at the end.
    auto previous = LxDriverPropertiesDialog::SetHook([](LxDriverPropertiesDialog&) { return IDCANCEL; });

    // Cancelled: nothing changes.
    EXPECT_EQ(EditPrinterProperties(&sheet, nullptr, kLabelPrinter, nullptr), 0);
    EXPECT_EQ(sheet.printer, listed);
    EXPECT_EQ(sheet.format, 259u);
    EXPECT_TRUE(sheet.autoLength);
    // An empty printer name gives 0 as well, the same answer as a cancelled dialog.
    EXPECT_EQ(EditPrinterProperties(&sheet, nullptr, QString(), nullptr), 0);

    // OK with nothing changed: the same printer, automatic length and margins kept.
    LxDriverPropertiesDialog::SetHook([](LxDriverPropertiesDialog&) { return IDOK; });
    EXPECT_EQ(EditPrinterProperties(&sheet, nullptr, kLabelPrinter, nullptr), 1);
    EXPECT_EQ(sheet.printer, listed) << "the listed printer takes the edited state";
    EXPECT_TRUE(sheet.autoLength);
    EXPECT_EQ(sheet.margins, margins);

    // Another tape chosen in the driver: the sheet follows it.
    LxDriverPropertiesDialog::SetHook([](LxDriverPropertiesDialog& d) { return d.SelectTape(258) ? IDOK : IDCANCEL; });
    EXPECT_EQ(EditPrinterProperties(&sheet, nullptr, kLabelPrinter, nullptr), 1);
    EXPECT_EQ(sheet.format, 258u);
    EXPECT_EQ(sheet.printer, listed);

    // Another printer's properties move the sheet to it.
    LxDriverPropertiesDialog::SetHook([](LxDriverPropertiesDialog&) { return IDOK; });
    // (Answer 1: the sheet now names the printer that was asked for.)
    EXPECT_EQ(EditPrinterProperties(&sheet, nullptr, kTapePrinter, nullptr), 1);
    EXPECT_EQ(sheet.GetPrinterName(), kTapePrinter);
    // The sheet must point to the list's own object for the printer, not to one made for the
    // dialog.
    EXPECT_EQ(sheet.printer, CPrinterList::Instance().FindPrinter(kTapePrinter, 0));
    LxDriverPropertiesDialog::SetHook(std::move(previous));
}
