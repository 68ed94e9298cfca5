/*
 * Runs modal property sheets over two small templates, with pages that write each callback into
 * one shared string. DoModal does not return until the sheet closes, so a test first hands
 * WhenModalShows a function that works the sheet from inside and ends it with OK or reject. The
 * order of the words in the string then shows which pages were started, shown and told of the end.
 * Templates 60200 and 60201 exist only while a Pages object lives, and 60202 is left out on
 * purpose to stand for a page that cannot load.
 */
#include "TestDialogSource.h"
#include "common/ModalDriver.h"

#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxPropertySheet.h"
#include "platform/framework/PropertyPageHelp.h"
#include "platform/framework/WinApp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Records what the sheet asked of it; its edit 301 holds a number.
template <typename Base>
class RecordingPage : public Base {
public:
    // The page keeps just a pointer to the log, so the string must outlive it; the tests declare
    // their Pages object before the pages for this.
    RecordingPage(UINT id, std::string* log) : Base(id), m_log(log) {}
    int value = 0;

    // The last digit of the template id names the page: 60201 logs "init1 ". The word is written
    // before the base call, so it is there whatever the base answers.
    BOOL OnInitDialog() override
    {
        *m_log += "init" + std::to_string(this->GetTemplateId() % 10) + " ";
        return Base::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        *m_log += "active" + std::to_string(this->GetTemplateId() % 10) + " ";
        return Base::OnSetActive();
    }
    void OnOK() override
    {
        *m_log += "ok" + std::to_string(this->GetTemplateId() % 10) + " ";
        Base::OnOK();
    }
    void OnCancel() override
    {
        *m_log += "cancel" + std::to_string(this->GetTemplateId() % 10) + " ";
        Base::OnCancel();
    }
    // The cast is unchecked. It relies on both templates declaring 301 as an edit, and on the page
    // having been started, since its controls do not exist before that.
    QLineEdit* Edit() { return static_cast<QLineEdit*>(this->GetDlgItem(301)); }

protected:
    // The exchange goes both ways: value fills the edit, and the text is read back into value.
    // Text that is no number fails the exchange, which is how a page refuses to be left.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 301, value); }

private:
    std::string* m_log;
};

using PlainPage = RecordingPage<CPropertyPage>;
using HelpPage = RecordingPage<CPropertyPageHelp>;

struct Pages {
    Pages()
    {
        // The templates must be in place before a sheet looks for them, so each test makes its
        // Pages object first.
        source.AddDialog(60200, LxDialogStyle::Child, QStringLiteral("First"), {{301, LxControlKind::Edit}});
        source.AddDialog(60201, LxDialogStyle::Child, QStringLiteral("Second"), {{301, LxControlKind::Edit}});
    }
    TestDialogSource source;
    std::string log;
};

}  // namespace

TEST(CPropertySheet, PagesStartWhenFirstShownAndOkReachesEveryStartedPage)
{
    Pages f;
    PlainPage first(60200, &f.log), second(60201, &f.log), third(60202, &f.log);  // 60202 is missing
    // The last argument picks the page to open on, counted from 0, so the log starts with page 1
    // and not page 0.
    CPropertySheet sheet(0, nullptr, 1);
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.AddPage(&third);
    WhenModalShows<CPropertySheet>([&](CPropertySheet* s) {
        EXPECT_EQ(s->GetPageCount(), 2);  // the page without a template dropped out
        EXPECT_EQ(s->GetTabControl()->tabText(0), QStringLiteral("First"));
        EXPECT_EQ(f.log, "init1 active1 ");
        for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
            EXPECT_NE(s->GetDlgItem(id), nullptr) << id;
        EXPECT_FALSE(s->GetDlgItem(ID_APPLY_NOW)->isEnabled());

        // A page that cannot read its values keeps the sheet on it.
        second.Edit()->setText(QStringLiteral("x"));
        // This changes the tab widget directly, as a click on a tab would. The tab has already
        // moved when the page refuses, so the sheet has to put it back; hence both indexes are
        // checked.
        s->GetTabControl()->setCurrentIndex(0);
        EXPECT_EQ(s->GetActiveIndex(), 1);
        EXPECT_EQ(s->GetTabControl()->currentIndex(), 1);
        second.Edit()->setText(QStringLiteral("12"));
        // With "12" in the edit the exchange succeeds, so the page lets go and page 0 is started
        // only now.
        EXPECT_TRUE(s->SetActivePage(0));
        EXPECT_EQ(second.value, 12);
        first.SetModified();
        EXPECT_TRUE(s->GetDlgItem(ID_APPLY_NOW)->isEnabled());
        // Typed but not yet read: value becomes 7 when OK makes the page exchange its data.
        first.Edit()->setText(QStringLiteral("7"));
        static_cast<QPushButton*>(s->GetDlgItem(IDOK))->click();
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Page 1 was started first, yet OK goes through the pages in sheet order, 0 and then 1. The
    // page without a template was never started and logs nothing.
    EXPECT_EQ(f.log, "init1 active1 init0 active0 ok0 ok1 ");
    EXPECT_EQ(first.value, 7);
    EXPECT_FALSE(first.IsModified());
}

TEST(CPropertySheet, NoLoadablePageAnswersMinusOneAndPagesMayGoFirst)
{
    Pages f;
    {
        CPropertySheet empty;
        // No function waits for a modal here, because with no page to show DoModal answers at
        // once.
        EXPECT_EQ(empty.DoModal(), -1);
        PlainPage missing(60202, &f.log);
        empty.AddPage(&missing);
        EXPECT_EQ(empty.DoModal(), -1);
    }
    // A page deleted while the sheet shows it leaves the sheet, the other page shows, and
    // Cancel reaches it.
    CPropertySheet sheet;
    PlainPage first(60200, &f.log);
    auto second = std::make_unique<PlainPage>(60201, &f.log);
    sheet.AddPage(&first);
    sheet.AddPage(second.get());
    WhenModalShows<CPropertySheet>([&](CPropertySheet* s) {
        s->SetActivePage(1);
        // The page deleted here is the one on show, the hardest case: the sheet must drop its tab
        // and its pointer and pick another page while its own loop is running.
        second.reset();
        EXPECT_EQ(s->GetTabControl()->count(), 1);
        EXPECT_EQ(s->GetPageCount(), 1);
        EXPECT_EQ(s->GetActivePage(), &first);
        s->reject();
    });
    // The function above runs inside DoModal, so the log is cleared before it writes anything.
    f.log.clear();
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The second "active0" comes from the deletion, when the first page takes over. There is no
    // "cancel1", as that page was gone before the sheet closed.
    EXPECT_EQ(f.log, "init0 active0 init1 active1 active0 cancel0 ");
}

TEST(CLxPropertySheet, NoHelpOrApplyAndMirroredUnderARightToLeftFrame)
{
    Pages f;
    CWinApp app;
    CFrameWnd frame;
    // The sheet is not handed the frame; the application's main window is the link between them.
    app.m_pMainWnd = &frame;
    frame.setLayoutDirection(Qt::RightToLeft);
    HelpPage first(60200, &f.log), second(60201, &f.log);
    // Help is asked for on both the page and the sheet, so a missing button shows that the sheet
    // overrides the request.
    first.m_psp.dwFlags |= PSP_HASHELP;
    CLxPropertySheet sheet;
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    WhenModalShows<CLxPropertySheet>([&](CLxPropertySheet* s) {
        EXPECT_EQ(s->GetDlgItem(IDHELP), nullptr);
        EXPECT_EQ(s->GetDlgItem(ID_APPLY_NOW), nullptr);
        EXPECT_EQ(s->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(s->GetTabControl()->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(s->m_nLastActivePage, 0);
        s->SetActivePage(1);
        EXPECT_EQ(s->m_nLastActivePage, 1);
        s->reject();
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The flag is cleared in the page's own structure, so the change outlasts the sheet.
    EXPECT_EQ(first.m_psp.dwFlags & PSP_HASHELP, 0u);

    // Under a left-to-right frame the sheet stays as it is.
    frame.setLayoutDirection(Qt::LeftToRight);
    CLxPropertySheet plain;
    HelpPage only(60200, &f.log);
    plain.AddPage(&only);
    WhenModalShows<CLxPropertySheet>([](CLxPropertySheet* s) {
        EXPECT_EQ(s->layoutDirection(), Qt::LeftToRight);
        s->reject();
    });
    plain.DoModal();
}
