// The label and stamp print dialogs, offscreen: groups hidden with the rest moved up, the
// output combo, the option list with "Cut at end" and special tapes, the cut picture, the
// limits on copies and pages, Cancel putting the printer back, and the stamp dialog's test
// print on the default printer.
#include "PrintTestSupport.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/QStringPrinter.h"
#include "common/SettingsSandbox.h"
#include "layout/PageTestSupport.h"

#include "layout/UserProfile.h"
#include "platform/LxControlId.h"
#include "platform/LxProfile.h"
#include "platform/LxResources.h"
#include "layout/LxView.h"
#include "printing/LxViewPrint.h"
#include "printing/PrintDlgLabel.h"
#include "printing/PrintDlgStamp.h"
#include "printing/PrintInfo.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxDriverPropertiesDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <map>

namespace {

TestStrings::Add dialogStrings{{12156, QStringLiteral("Total number of pages exceeds %d.")}};

template <typename T>
T* Item(QWidget* dialog, int id)
{
    return qobject_cast<T*>(LxControlId::Find(dialog, id));
}

QStringList ComboTexts(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QListWidgetItem* OptionItem(QWidget* dialog, const QString& text)
{
    auto* list = Item<QListWidget>(dialog, 12018);
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return list->item(i);
    return nullptr;
}

// A tape page on the 180 x 360 dpi tape printer with copies up to 255, over a stand-in link
// of three records.
class PrintDialogsTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        savedProfile = GetUserProfile();
        page = doc->Page();
        UsePrinter(page, kTapePrinter);
        printer = printers.back().get();
        printer->m_modelInfo.copiesLimit = 255;
        page->sheet.autoLength = 0;
        page->sheet.height = 7200;
        doc->SetMergeLink(&link);
    }
    void TearDown() override
    {
        doc->SetMergeLink(static_cast<LxMergeLink*>(nullptr));
        GetUserProfile() = savedProfile;
        PageTest::TearDown();
    }
    void Add(bool merged, bool numbered) { page->objects.AddTail(new ReportingObj(RECT(100, 100, 600, 400), merged, numbered)); }

    // Runs the dialog over a job built from the document; `action` acts as the user.
    template <typename Dialog>
    intptr_t Run(Dialog& dialog, std::function<void(Dialog*)> action)
    {
        job.InitFromDocument(doc.get());
        info = std::make_unique<CPrintInfo>();
        info->job = &job;
        dialog.m_pDoc = doc.get();
        dialog.m_pInfo = info.get();
        WhenModalShows<Dialog>(std::move(action));
        return dialog.DoModal();
    }

    static void Click(QWidget* dialog, int id) { Item<QAbstractButton>(dialog, id)->click(); }

    SettingsSandbox settings;
    CUserProfile savedProfile;
    CLayoutPage* page = nullptr;
    CLXPrinter* printer = nullptr;
    MemoryLink link;
    _PRINT_JOB job;
    std::unique_ptr<CPrintInfo> info;
};

// Each hidden group lets every later control move up by its height and 4 pixels; OK and the
// dialog's height move by the sum.
TEST_F(PrintDialogsTest, GroupsHideAndLaterControlsMoveUp)
{
    struct Geometry {
        std::map<int, QRect> rects;
        std::map<int, bool> shown;
        int height = 0;
    };
    const int ids[] = {12030, 12035, 12045, 12050, 12016, 1, 2};
    auto measure = [&](Geometry& g) {
        CPrintDlgLabel dialog;
        Run<CPrintDlgLabel>(dialog, [&](CPrintDlgLabel* d) {
            for (int id : ids) {
                g.rects[id] = d->GetDlgItem(id)->geometry();
                g.shown[id] = d->GetDlgItem(id)->isVisible();
            }
            g.height = d->height();
            Click(d, IDCANCEL);
        });
    };
    // Everything shown: numbering, merge fields and two segments.
    Add(true, true);
    page->cutline.freeCuts = {3000};
    Geometry all;
    measure(all);
    for (int id : ids)
        EXPECT_TRUE(all.shown[id]) << id;
    const auto step = [&all](int group) { return all.rects[group].height() + 4; };

    // No numbering, no merge field, one segment: three groups go.
    page->objects.DeleteAll();
    Add(false, false);
    page->cutline.freeCuts.clear();
    Geometry plain;
    measure(plain);
    EXPECT_TRUE(plain.shown[12030]);
    EXPECT_FALSE(plain.shown[12035]);
    EXPECT_FALSE(plain.shown[12045]);
    EXPECT_FALSE(plain.shown[12050]);
    const int sum = step(12035) + step(12045) + step(12050);
    EXPECT_EQ(plain.rects[1].top(), all.rects[1].top() - sum);
    EXPECT_EQ(plain.rects[2].top(), all.rects[2].top() - sum);
    EXPECT_EQ(plain.rects[12016].top(), all.rects[12016].top() - sum);
    EXPECT_EQ(plain.height, all.height - sum);

    // A model that makes one copy hides Copies; the numbering group moves up by its step.
    page->objects.DeleteAll();
    Add(true, true);
    page->cutline.freeCuts = {3000};
    printer->m_modelInfo.copiesLimit = 1;
    Geometry single;
    measure(single);
    EXPECT_FALSE(single.shown[12030]);
    EXPECT_TRUE(single.shown[12035]);
    EXPECT_EQ(single.rects[12035].top(), all.rects[12035].top() - step(12030));
    EXPECT_EQ(single.height, all.height - step(12030));
}

TEST_F(PrintDialogsTest, OutputComboRowsAndResolutions)
{
    Add(false, false);
    struct Case {
        DWORD supported, chosen, modelFlags;
        bool oneResolution;
        QStringList texts;
        int selected;
        bool enabled;
    } cases[] = {
        // The tape printer lists 180 x 180 and 180 x 360 and prints at the last.
        {8, 8, 0, false, {"Colour", "Monochrome", "High Resolution (WJ Only)"}, 2, true},
        {0x40, 0, 0x20000, false, {"High Speed (WJ Only)", "Multicolour", "Monochrome"}, 2, true},
        {0x100, 0, 0, false, {"Iron on Transfer/Lettering", "High Resolution (WJ Only)"}, 1, true},
        {0, 0, 0, true, {"Standard"}, 0, false},
    };
    const std::vector<SIZE> resolutions = printer->m_resolutions;
    ASSERT_EQ(resolutions.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join(u',').toStdString());
        printer->m_dwSupportedOptions = c.supported;
        printer->m_dwChosenOptions = c.chosen;
        printer->m_modelInfo.modelFlags = c.modelFlags;
        printer->m_resolutions = c.oneResolution ? std::vector<SIZE>{resolutions.back()} : resolutions;
        CPrintDlgLabel dialog;
        Run<CPrintDlgLabel>(dialog, [&](CPrintDlgLabel* d) {
            auto* combo = Item<QComboBox>(d, 12025);
            EXPECT_EQ(ComboTexts(combo), c.texts);
            EXPECT_EQ(combo->currentIndex(), c.selected);
            EXPECT_EQ(combo->isEnabled(), c.enabled);
            Click(d, IDCANCEL);
        });
    }
}

// "Cut at end" stands for chain printing off: the list never shows chain printing, and the
// printer stores the choice in its own form.
TEST_F(PrintDialogsTest, CutAtEndIsShownAndChainPrintingNever)
{
    Add(false, false);
    printer->m_dwSupportedOptions = 1 | 0x400 | 0x4000000;
    printer->m_byDriverKind = 0;
    for (bool tick : {true, false}) {
        printer->m_dwChosenOptions = 0x400;  // chain printing on: "Cut at end" clear
        CPrintDlgLabel dialog;
        EXPECT_EQ(Run<CPrintDlgLabel>(dialog, [&](CPrintDlgLabel* d) {
                      EXPECT_EQ(OptionItem(d, QStringLiteral("Chain Printing")), nullptr);
                      // The tape printer's job leaves the output path to the profile.
                      EXPECT_EQ(OptionItem(d, QStringLiteral("Output Directly to Printer Driver")), nullptr);
                      QListWidgetItem* cutAtEnd = OptionItem(d, QStringLiteral("Cut at end"));
                      ASSERT_NE(cutAtEnd, nullptr);
                      EXPECT_EQ(cutAtEnd->checkState(), Qt::Unchecked);
                      if (tick)
                          cutAtEnd->setCheckState(Qt::Checked);
                      Click(d, IDOK);
                  }),
                  IDOK);
        EXPECT_EQ(printer->m_dwChosenOptions & 0x4000400, tick ? 0u : 0x400u) << tick;
        EXPECT_NE(info->dialog.target, nullptr);
    }
}

// Ticking the special tape disables the cut options, and the picture then ignores them.
TEST_F(PrintDialogsTest, SpecialTapeDisablesCutsAndTheCutPictureFollows)
{
    Add(false, false);
    printer->m_dwSupportedOptions = 1 | 2 | 0x200 | 0x80000 | 4;
    printer->m_dwChosenOptions = 1;
    const QImage strip = LxResources::LoadBitmap(12081);
    ASSERT_GE(strip.width(), 400);
    const QImage mirrored = LxResources::LoadBitmap(12082);
    const auto cell = [](const QImage& s, int n) { return s.copy(100 * n, 0, 100, s.height()).convertToFormat(QImage::Format_RGB32); };
    const auto shown = [](const QImage& c) { return c.copy((c.width() - 100) / 2, 0, 100, c.height()); };
    CPrintDlgLabel dialog;
    Run<CPrintDlgLabel>(dialog, [&](CPrintDlgLabel* d) {
        // Auto cut on a tape printer: cell 3 of the strip, centred.
        ASSERT_FALSE(d->GetShownCell().isNull());
        EXPECT_EQ(shown(d->GetShownCell()), cell(strip, CPrintDlgLabel::CutPictureNumber(1, printer->m_modelInfo.modelCode, 0, 0)));
        EXPECT_EQ(CPrintDlgLabel::CutPictureNumber(1, printer->m_modelInfo.modelCode, 0, 0), 3);
        EXPECT_TRUE(d->GetDlgItem(12080)->isVisibleTo(d));
        // Mirror printing takes the mirrored strip.
        OptionItem(d, QStringLiteral("Mirror Printing"))->setCheckState(Qt::Checked);
        EXPECT_EQ(shown(d->GetShownCell()), cell(mirrored, 3));
        OptionItem(d, QStringLiteral("Mirror Printing"))->setCheckState(Qt::Unchecked);

        OptionItem(d, QStringLiteral("Special tape (no cuts)"))->setCheckState(Qt::Checked);
        for (const char* name : {"Auto Cut", "Cut Mark", "Half Cut"})
            EXPECT_FALSE(OptionItem(d, QString::fromLatin1(name))->flags() & Qt::ItemIsEnabled) << name;
        EXPECT_TRUE(OptionItem(d, QStringLiteral("Mirror Printing"))->flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(shown(d->GetShownCell()), cell(strip, 1));  // the auto cut still ticked counts no more
        OptionItem(d, QStringLiteral("Special tape (no cuts)"))->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(OptionItem(d, QStringLiteral("Auto Cut"))->flags() & Qt::ItemIsEnabled);
        Click(d, IDCANCEL);
    });
    // Stamps show no cut picture.
    page->sheet.media = 10;
    CPrintDlgLabel stampSheet;
    Run<CPrintDlgLabel>(stampSheet, [&](CPrintDlgLabel* d) {
        EXPECT_FALSE(d->GetDlgItem(12080)->isVisibleTo(d));
        Click(d, IDCANCEL);
    });
}

// 10 copies x 3 records x 5 numbering steps x 2 segments = 300 pages: too many for a model of
// 255 copies, fine for one that gives no limit (5000). A value outside its control's range
// names the control.
TEST_F(PrintDialogsTest, CopiesAndPagesWithinTheModelsLimit)
{
    Add(true, true);
    page->cutline.freeCuts = {3000};
    struct Case {
        WORD limit;
        const char* copies;
        intptr_t result;
        std::vector<UINT> messages;
        QString text;
    } cases[] = {
        {255, "10", IDCANCEL, {12156}, QStringLiteral("Total number of pages exceeds 255.")},
        {255, "300", IDCANCEL, {0}, QStringLiteral("Number: Enter a whole number from 1 to 255.")},
        {0, "10", IDOK, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies);
        printer->m_modelInfo.copiesLimit = c.limit;
        MessageRecorder messages;
        CPrintDlgLabel dialog;
        const intptr_t result = Run<CPrintDlgLabel>(dialog, [&](CPrintDlgLabel* d) {
            // Nothing is marked; the range's edits follow "Contact Range".
            EXPECT_FALSE(d->GetDlgItem(12053)->isEnabled());
            EXPECT_FALSE(d->GetDlgItem(12055)->isEnabled());
            Click(d, 12054);
            EXPECT_TRUE(d->GetDlgItem(12055)->isEnabled());
            EXPECT_TRUE(d->GetDlgItem(12058)->isEnabled());
            EXPECT_EQ(d->GetDlgItem(12039)->isEnabled(), c.limit > 1);
            Click(d, 12051);  // all three contacts
            EXPECT_FALSE(d->GetDlgItem(12056)->isEnabled());
            Item<QLineEdit>(d, 12031)->setText(QString::fromLatin1(c.copies));
            if (!Item<QAbstractButton>(d, 12036)->isChecked())
                Click(d, 12036);
            Item<QLineEdit>(d, 12037)->setText(QStringLiteral("5"));
            Item<QLineEdit>(d, 12046)->setText(QStringLiteral("2"));
            Item<QLineEdit>(d, 12047)->setText(QStringLiteral("1"));
            Click(d, IDOK);
            if (d->isVisible())
                Click(d, IDCANCEL);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(messages.ids(), c.messages);
        if (!c.text.isEmpty() && !messages.messages.empty()) {
            EXPECT_EQ(messages.messages[0].text, c.text);
        }
        if (result == IDOK) {
            EXPECT_EQ(job.copies, 10);
            EXPECT_EQ(job.numberingSteps, 5);
            EXPECT_EQ(job.rangeChoice, 0);
            EXPECT_EQ(job.firstPage, 0);  // the bounds are ordered
            EXPECT_EQ(job.lastPage, 1);
            int records, numbering, pages;
            job.GetCounts(page, records, numbering, pages);
            EXPECT_EQ(job.Copies() * records * numbering * pages, 300);
        }
    }
}

TEST_F(PrintDialogsTest, CancelPutsBackTheOptionsAndTheResolution)
{
    Add(false, false);
    const SIZE low = printer->m_resolutions.front(), high = printer->m_resolutions.back();
    page->sheet.ChangePrinterResolution(low);
    ASSERT_EQ(printer->m_resolution, low);
    printer->m_dwSupportedOptions = 8 | 1;
    printer->m_dwChosenOptions = 8;
    CPrintDlgLabel dialog;
    Run<CPrintDlgLabel>(dialog, [&](CPrintDlgLabel* d) {
        auto* combo = Item<QComboBox>(d, 12025);
        combo->setCurrentIndex(combo->findData(12133));
        OptionItem(d, QStringLiteral("Auto Cut"))->setCheckState(Qt::Checked);
        // The Properties button hands the resolution and the options to the printer at once,
        // even when the driver's dialog is then cancelled.
        const auto previous = LxDriverPropertiesDialog::SetHook([](LxDriverPropertiesDialog&) { return IDCANCEL; });
        Click(d, 12014);
        LxDriverPropertiesDialog::SetHook(previous);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(printer->m_resolution, high);
        EXPECT_EQ(printer->m_dwChosenOptions, 1u);  // auto cut, and colour no more
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(printer->m_resolution, low);
    EXPECT_EQ(printer->m_dwChosenOptions, 8u);
}

class StampDialogTest : public PrintDialogsTest {
protected:
    void SetUp() override
    {
        PrintDialogsTest::SetUp();
        UsePrinter(page, kStampPrinter);
        stamp = printers.back().get();
        Add(false, false);
    }
    void Trial(int value) { LxProfile::Instance().WriteProfileInt(QStringLiteral("Settings\\Print"), QStringLiteral("TrialPrint"), value); }
    CLXPrinter* stamp = nullptr;
};

TEST_F(StampDialogTest, TrialPrintZeroHidesTestPrint)
{
    for (int trial : {0, 1}) {
        Trial(trial);
        CPrintDlgStamp dialog;
        Run<CPrintDlgStamp>(dialog, [&](CPrintDlgStamp* d) {
            EXPECT_EQ(d->GetDlgItem(12026)->isVisibleTo(d), trial != 0);
            EXPECT_EQ(d->GetDlgItem(12027)->isVisibleTo(d), trial != 0);
            EXPECT_TRUE(Item<QAbstractButton>(d, 12022)->isChecked() || Item<QAbstractButton>(d, 12021)->isChecked());
            Click(d, IDCANCEL);
        });
    }
}

// Test Print sends the job to the default printer, marked to be drawn directly; without a
// default printer the stamp prints on its own printer as an ordinary job.
TEST_F(StampDialogTest, TestPrintGoesToTheDefaultPrinter)
{
    Trial(1);
    const QList<LxCupsDestination> withDefault{
        {QStringLiteral("lx620"), QStringLiteral("usb://Quenral/LX-620"), true, QString()}};
    for (const QList<LxCupsDestination>& queues : {withDefault, QList<LxCupsDestination>{}}) {
        const bool hasDefault = !queues.isEmpty();
        SCOPED_TRACE(hasDefault);
        const auto previous = LxCupsDestinations::SetLister([queues] { return queues; });
        CPrintDlgStamp dialog;
        const intptr_t result = Run<CPrintDlgStamp>(dialog, [&](CPrintDlgStamp* d) {
            Click(d, 12026);
            Click(d, IDOK);
        });
        LxCupsDestinations::SetLister(previous);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(job.testPrint, hasDefault ? 1 : 0);
        ASSERT_NE(dialog.GetPrinter(), nullptr);
        if (hasDefault)
            EXPECT_EQ(dialog.GetPrinter()->m_strPortName, QStringLiteral("usb://Quenral/LX-620"));
        else
            EXPECT_EQ(dialog.GetPrinter(), stamp);
        EXPECT_NE(info->dialog.target, nullptr);
        EXPECT_EQ(page->sheet.printer, stamp);  // the sheet keeps its stamp printer
    }
}

// Printing without a dialog still asks about a stamp; cancelling it prints nothing.
TEST_F(StampDialogTest, PrintWithoutADialogStillShowsTheStampDialog)
{
    CLxView view;
    doc->AddView(&view);
    CLxViewPrint printing;
    bool shown = false;
    WhenModalShows<CPrintDlgStamp>([&](CPrintDlgStamp* d) {
        shown = true;
        Click(d, IDCANCEL);
    });
    printing.OnFilePrintDirect(&view);
    doc->RemoveView(&view);
    EXPECT_TRUE(shown);
}

// The document type: the profile's when it names one, else what the page holds.
TEST_F(PrintDialogsTest, DocumentPrintOptions)
{
    EXPECT_EQ(GetDocumentPrintOptions(nullptr, doc.get()), 0u);
    printer->m_dwSupportedOptions = 0xF000 | 0x80000 | 0x400 | 0x4000000;
    printer->m_byDriverKind = 0;
    printer->m_dwChosenOptions = 0x8000;  // chain printing off: "Cut at end" in the user's form
    EXPECT_EQ(GetDocumentPrintOptions(printer, nullptr), 0x4008000u);
    Add(false, false);                    // a shape, no picture: text
    EXPECT_EQ(GetDocumentPrintOptions(printer, doc.get()) & 0xF000, 0x1000u);
    GetUserProfile().DocType = 0x2000;
    EXPECT_EQ(GetDocumentPrintOptions(printer, doc.get()) & 0xF000, 0x2000u);
    GetUserProfile().DocType = 0;
    printer->m_dwChosenOptions = 0x400;  // no document type asked: none given
    EXPECT_EQ(GetDocumentPrintOptions(printer, doc.get()), 0u);

    // A special tape under the sheet adds "Special tape (no cuts)" while the printer decides
    // it by itself.
    for (_TAPELIST& t : printer->m_modelInfo.tapes)
        if (t.id == page->sheet.format)
            t.flags |= 0x40000;
    EXPECT_EQ(GetDocumentPrintOptions(printer, doc.get()), 0x80000u);
    printer->m_dwAutoSpecialTape = 0;
    EXPECT_EQ(GetDocumentPrintOptions(printer, doc.get()), 0u);
}

}  // namespace
