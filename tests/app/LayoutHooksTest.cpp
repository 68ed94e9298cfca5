// The application installs everything the layout reaches above it, its own shell included,
// and answers the view's tip command with the message the user can ask not to see again.
#include "app/AltMessageBox.h"
#include "app/LxApp.h"
#include "common/SettingsSandbox.h"
#include "common/hooks/FamilyHooksCheck.h"
#include "layout/LxDocShell.h"
#include "layout/LxView.h"
#include "platform/LxProfile.h"
#include "platform/framework/CmdTarget.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(LayoutHooks, TheApplicationLeavesNoSlotEmpty)
{
    NoSlotsInstalled none;
    {
        CLxApp app;
        EXPECT_EQ(LxDocShell::Installed(), &app);
        ExpectNoSlotEmpty();
    }
    EXPECT_EQ(LxDocShell::Installed(), nullptr);
}

TEST(LayoutHooks, TipMessageUntilTheUserAsksNotToSeeItAgain)
{
    SettingsSandbox sandbox;
    CLxApp app;
    CLxView view;
    // Every message box that shows is ticked and confirmed.
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<CAltMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown << static_cast<QLabel*>(box->GetDlgItem(3481))->text();
        static_cast<QCheckBox*>(box->GetDlgItem(3480))->setChecked(true);
        box->OnOK();
    });
    watch.start(5);
    const auto stored = [] {
        return LxProfile::Instance().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("NoMsg1325"), 0);
    };

    // A hidden view shows nothing.
    EXPECT_TRUE(view.OnCmdMsg(CnCmd::TipMessage, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(shown.isEmpty());

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.OnCmdMsg(CnCmd::TipMessage, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(shown,
              QStringList{"The layout was changed to suit the loaded media.\nCheck the layout before printing."});
    EXPECT_EQ(stored(), 1);

    // Suppressed: not shown again.
    EXPECT_TRUE(view.OnCmdMsg(CnCmd::TipMessage, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(shown.size(), 1);
}

}  // namespace
