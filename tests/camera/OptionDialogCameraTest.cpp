// The Options dialog lists the cameras through the camera library's own maker, as the
// program installs it.
#include "FakeCameras.h"

#include "Camera/CapDSGst.h"
#include "app/CnOptionDlg.h"
#include "common/ModalDriver.h"
#include "layout/UserProfile.h"
#include "platform/LxProfile.h"

#include <QComboBox>

#include <gtest/gtest.h>

// Two fake cameras stand in for real ones and the second is stored as the choice, so a combo box
// that merely defaults to its first entry fails the test.
TEST(OptionDialogCameraTest, ListsTheLibrarysCamerasAndSelectsTheStoredOne)
{
    const QString source = QStringLiteral("videotestsrc is-live=true");
    const QString caps = QStringLiteral("video/x-raw,format=RGB,width=320,height=240,framerate=30/1");
    SetFakeCameras({{QStringLiteral("Desk Camera"), caps, source, QStringLiteral("/dev/fake0")},
                    {QStringLiteral("USB Video"), caps, source, QStringLiteral("/dev/fake1")}});
    // Kept so that the last line can put it back; the maker is set through a static call and would
    // otherwise outlast this test.
    CCapDS::Maker previous = CCapDS::SetMaker(CCapDSGst::Maker());
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("ImpImgCameraNumber"), 1);

    CUserProfile working = GetUserProfile();
    CCnOptionDlg dlg;
    dlg.SetUp(&working, nullptr);
    QStringList entries;
    // Neither a valid index nor the expected 1, so a callback that never ran cannot pass.
    int selected = -1;
    // Registered before DoModal, which returns only once the dialog has ended.
    WhenModalShows<CCnOptionDlg>([&](CCnOptionDlg* shown) {
        auto* combo = qobject_cast<QComboBox*>(shown->GetDlgItem(CCnOptionDlg::kCamera));
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        selected = combo->currentIndex();
        shown->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(entries, QStringList({QStringLiteral("Desk Camera"), QStringLiteral("USB Video")}));
    EXPECT_EQ(selected, 1);
    CCapDS::SetMaker(std::move(previous));
}
