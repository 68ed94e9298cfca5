// The program's dialogs over the camera library's own maker, as the program installs it: the
// Options dialog lists its cameras, the Take Photo dialog shows its frames.
#include "FakeCameras.h"

#include "Camera/CapDSGst.h"
#include "addressbook/CameraDialog.h"
#include "app/CnOptionDlg.h"
#include "common/ModalDriver.h"
#include "layout/UserProfile.h"
#include "platform/LxProfile.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kSection = QStringLiteral("Layout Settings");
const QString kCameraNumber = QStringLiteral("ImpImgCameraNumber");

// Cameras made here differ only in name and path. Their frames are alike, so a picture alone does
// not tell which one was opened.
FakeCamera Camera(const QString& name, const QString& path)
{
    return {name, QStringLiteral("video/x-raw,format=RGB,width=320,height=240,framerate=30/1"),
            QStringLiteral("videotestsrc is-live=true pattern=solid-color foreground-color=0xff336699"), path};
}

class LibraryCallersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFakeCameras({Camera(QStringLiteral("Desk Camera"), QStringLiteral("/dev/fake0")),
                        Camera(QStringLiteral("USB Video"), QStringLiteral("/dev/fake1"))});
        // SetMaker hands back the maker it replaces; TearDown puts that one back, so the library's
        // maker does not reach other tests in the process.
        m_previous = CCapDS::SetMaker(CCapDSGst::Maker());
    }
    void TearDown() override { CCapDS::SetMaker(std::move(m_previous)); }

    CCapDS::Maker m_previous;
};

TEST_F(LibraryCallersTest, TheOptionsListTheCamerasAndSelectTheStoredOne)
{
    // The stored number counts from zero, so 1 means the second camera, "USB Video".
    LxProfile::Instance().WriteProfileInt(kSection, kCameraNumber, 1);
    CUserProfile working = GetUserProfile();
    CCnOptionDlg dlg;
    dlg.SetUp(&working, nullptr);
    QStringList entries;
    int selected = -1;
    // The handler has to be set before DoModal, which returns only once the handler has ended the
    // dialog.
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
}

TEST_F(LibraryCallersTest, TheTakePhotoDialogShowsTheCamerasFrames)
{
    LxProfile::Instance().WriteProfileInt(kSection, kCameraNumber, 1);
    CCameraDialog take;
    QImage preview;
    WhenModalShows<CCameraDialog>([&](CCameraDialog* shown) {
        // The wait keeps handling events, so frames can reach the preview meanwhile. An EXPECT
        // lets a timeout still go on to EndDialog.
        EXPECT_TRUE(QTest::qWaitFor([shown] { return !shown->GetPreview().isNull(); }, 5000));
        preview = shown->GetPreview();
        shown->EndDialog(IDCANCEL);
    });
    take.DoModal();
    // The frame stays with the dialog object after Cancel, in the camera's full size.
    ASSERT_TRUE(take.m_pFrame);
    EXPECT_EQ(take.m_pFrame->GetBitmap().size(), QSize(320, 240));
    ASSERT_EQ(preview.size(), QSize(240, 240));
    // The preview is square though the frame is 320 x 240; with a single colour, the comparison
    // holds for a cropped or a scaled picture alike, but not for one with blank borders. The
    // format is taken from the preview because QImage counts pictures of different formats as
    // unequal.
    QImage expected(240, 240, preview.format());
    expected.fill(QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(preview, expected);
}

}  // namespace
