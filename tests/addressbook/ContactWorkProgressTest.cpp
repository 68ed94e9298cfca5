// The progress window of long contact work: nothing for work that ends within half a second,
// then the window over a main window that takes no input until the work ends.
#include "addressbook/ContactWorkProgress.h"
#include "common/TestResourceLibrary.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

class ContactWorkProgressTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_resources.Loaded());
        m_app = std::make_unique<CWinApp>(QStringLiteral("Lumarix Address Book"));
        m_frame = std::make_unique<CFrameWnd>();
        m_app->m_pMainWnd = m_frame.get();
        m_frame->show();
    }
    void TearDown() override
    {
        m_app->m_pMainWnd = nullptr;
        m_frame.reset();
        m_app.reset();
    }
    static void PastTheThreshold() { QThread::msleep(CContactWorkProgress::kShowAfterMs + 50); }

    TestResourceLibrary m_resources;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CFrameWnd> m_frame;
};

TEST_F(ContactWorkProgressTest, ShowsAfterHalfASecondAndHoldsTheMainWindowUntilTheWorkEnds)
{
    {
        CContactWorkProgress progress(0, QStringLiteral("people.csv"));
        CContactWorkProgress::Pump(10, 100);
        EXPECT_FALSE(progress.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

        PastTheThreshold();
        CContactWorkProgress::Pump(50, 100);
        ASSERT_TRUE(progress.isVisible());
        // The main window takes no input meanwhile, and this window is not greyed with it.
        EXPECT_EQ(QApplication::activeModalWidget(), &progress);
        EXPECT_TRUE(progress.isEnabled());
        auto* bar = qobject_cast<QProgressBar*>(progress.GetDlgItem(CContactWorkProgress::kBar));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), 50);
        auto* text = qobject_cast<QLabel*>(progress.GetDlgItem(CContactWorkProgress::kText));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("people.csv \nNow Importing..."));
        // Named as the program's other windows are.
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("Lumarix Address Book"));
        // The work cannot be left half done.
        EXPECT_FALSE(progress.GetDlgItem(IDCANCEL)->isEnabled());
        QTest::keyClick(&progress, Qt::Key_Escape);
        EXPECT_TRUE(progress.isVisible());

        // The bar follows the work once the pump interval has passed.
        QThread::msleep(50);
        CContactWorkProgress::Pump(90, 100);
        EXPECT_EQ(bar->value(), 90);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Without work under way a pump does nothing.
    CContactWorkProgress::Pump(1, 2);
}

TEST_F(ContactWorkProgressTest, MessagesOfBackupAndRestoreNameTheFile)
{
    for (const auto& [id, expected] : {std::pair<UINT, const char*>{20310, "people.lxb \nNow Backing Up..."},
                                       std::pair<UINT, const char*>{20311, "people.lxb \nNow Restoring..."}}) {
        CContactWorkProgress progress(id, QStringLiteral("people.lxb"));
        PastTheThreshold();
        CContactWorkProgress::Pump();
        auto* text = qobject_cast<QLabel*>(progress.GetDlgItem(CContactWorkProgress::kText));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QString::fromLatin1(expected));
        // Without a total the bar is busy rather than standing at 0 %.
        auto* bar = qobject_cast<QProgressBar*>(progress.GetDlgItem(CContactWorkProgress::kBar));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 0);
    }
}

TEST_F(ContactWorkProgressTest, WorkAsideRunsOnAnotherThreadOnlyWhileWorkIsUnderWay)
{
    const std::thread::id here = std::this_thread::get_id();
    std::thread::id ran;
    CContactWorkProgress::RunAside([&] { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, here);
    CContactWorkProgress progress(0, QStringLiteral("people.csv"));
    CContactWorkProgress::RunAside([&] {
        ran = std::this_thread::get_id();
        QThread::msleep(CContactWorkProgress::kShowAfterMs + 100);
    });
    EXPECT_NE(ran, here);
    // This thread pumped meanwhile: the window showed while the work ran.
    EXPECT_TRUE(progress.isVisible());
}

}  // namespace
