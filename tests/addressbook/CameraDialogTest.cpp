// Photos from a camera through the contact form, with a stand-in for the camera library: the
// crop of the frames and its clipping, Cancel in either dialog, "&Photo" before any frame, the
// enhancement chosen while checking, and no camera at all.
#include "ContactFormFixture.h"
#include "Camera/CapDS.h"
#include "addressbook/CameraDialog.h"
#include "addressbook/ContactPhoto.h"
#include "addressbook/PhotoDialog.h"
#include "common/ModalDriver.h"
#include "graphics/BitmapObj.h"
#include "graphics/PreparedImage.h"
#include "layout/UserProfile.h"
#include "resources/CnCommandIds.h"

#include <QPushButton>

namespace {

// Pixel (x, y) of every frame tells where it came from.
QImage Frame(QSize size)
{
    QImage frame(size, QImage::Format_RGB32);
    // The colour encodes the position: pixel (300, 7) gets red 300 % 256 = 44, green 7 and blue
    // (300 / 256) * 64 + 1 = 65. Red alone repeats after 256 columns, so blue tells the stretches
    // apart and a crop taken from the wrong place cannot match.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            frame.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 64 + 1));
    return frame;
}

// Shared by a test and the fake camera: the test sets the number of cameras, the failure, the
// frames and their size, and the fake records the camera chosen and its call counts. It lives in
// the fixture, so the counts can still be read after the capture object is gone.
struct CameraScript {
    int cameras = 1;
    bool startFails = false;
    bool frames = true;
    QSize size{320, 240};
    // Stays -1 until SetCamera is called.
    int cameraChosen = -1;
    int grabs = 0;
    int cleanUps = 0;
};

class FakeCapture : public CCapDS {
public:
    explicit FakeCapture(CameraScript& script) : m_script(script) {}
    void SetCamera(int index) override { m_script.cameraChosen = index; }
    int GetCameraList(QStringList& names, int capacity, int& current) override
    {
        // With cameras = 0 the list comes back empty and the result is 0, which is how
        // NoCameraIsTold plays a library without a camera.
        names.clear();
        for (int i = 0; i < std::min(capacity, m_script.cameras); ++i)
            names << QStringLiteral("Camera %1").arg(i);
        current = 0;
        return int(names.size());
    }
    BOOL Initialize(QWidget* window) override { return window != nullptr; }
    BOOL Start() override { return !m_script.startFails; }
    int GetFrameInterval() const override { return 20; }
    EBitmap2* GetSample(int) override
    {
        // Counted before the frame is made, so grabs counts requests, including those answered
        // with nullptr. The new bitmap is not kept here and belongs to the caller.
        ++m_script.grabs;
        return m_script.frames ? new EBitmap2(Frame(m_script.size)) : nullptr;
    }
    BOOL GetSample(EBitmap2& frame, int) override
    {
        // Unlike the pointer form, this one ignores the frames setting and delivers a picture each
        // time.
        ++m_script.grabs;
        frame.SetBitmap(Frame(m_script.size));
        return TRUE;
    }
    void CleanUp() override { ++m_script.cleanUps; }

private:
    CameraScript& m_script;
};

class CameraDialogTest : public ContactFormFixture {
protected:
    void SetUp() override
    {
        ContactFormFixture::SetUp();
        // The maker captures this fixture, so the previous one is kept and must be put back before
        // the fixture goes away.
        m_previousMaker = CCapDS::SetMaker([this] { return std::make_unique<FakeCapture>(m_script); });
        Add({{"Ann", "", "Abel"}});
        ShowForm();
    }
    void TearDown() override
    {
        CCapDS::SetMaker(m_previousMaker);
        // The chooser is static as well; clearing it here keeps one test's choice out of the next.
        CBitmapObj::SetPhotoChooser(nullptr);
        ContactFormFixture::TearDown();
    }
    // Takes the photo once a frame is shown (or at once), then answers the check dialog.
    void TakePhoto(bool waitForFrame, bool takeOk, int checkAnswer, bool adjust = false)
    {
        // The handlers are set up before the command at the end, because a modal dialog holds up
        // its caller until it is answered.
        WhenModalShows<CCameraDialog>([=](CCameraDialog* take) {
            // Frames are due every 20 ms, so 3 seconds is only an upper bound. Without frames the
            // preview stays null and waiting for it would fail, hence the short fixed wait
            // instead.
            if (waitForFrame)
                EXPECT_TRUE(QTest::qWaitFor([take] { return !take->GetPreview().isNull(); }, 3000));
            else
                QTest::qWait(50);
            auto* button = qobject_cast<QPushButton*>(take->GetDlgItem(takeOk ? IDOK : IDCANCEL));
            ASSERT_NE(button, nullptr);
            button->click();
        });
        // After Cancel in the first dialog no check dialog is expected, so no handler is left
        // waiting for one.
        if (takeOk) {
            WhenModalShows<CPhotoDialog>([=](CPhotoDialog* check) {
                if (adjust)
                    check->OnAdjust();
                check->EndDialog(checkAnswer);
            });
        }
        Command(CnCmd::ImageFromCamera);
    }

    CameraScript m_script;
    CCapDS::Maker m_previousMaker;
};

TEST_F(CameraDialogTest, ThePhotoIsTheSquareAt40Clipped)
{
    struct Case {
        QSize frame;
        QRect taken;  // the part of the frame in the square, from its top left
    };
    // The square covers columns 40 to 279 and rows 0 to 239. A frame 200 wide has 200 - 40 = 160
    // columns left in it, and one 30 wide ends before column 40, so its square stays white
    // throughout.
    const Case cases[] = {
        {{320, 240}, {40, 0, 240, 240}},
        {{200, 150}, {40, 0, 160, 150}},
        {{30, 20}, {}},
    };
    for (const Case& c : cases) {
        const QImage frame = Frame(c.frame);
        const QImage square = CCameraDialog::CropFrame(frame);
        ASSERT_EQ(square.size(), QSize(240, 240));
        QImage expected(240, 240, QImage::Format_RGB32);
        expected.fill(Qt::white);
        for (int y = 0; y < c.taken.height(); ++y)
            for (int x = 0; x < c.taken.width(); ++x)
                expected.setPixel(x, y, frame.pixel(c.taken.x() + x, c.taken.y() + y));
        EXPECT_EQ(square, expected) << c.frame.width();
    }
}

TEST_F(CameraDialogTest, ATakenPhotoIsStoredAsTheCroppedBitmap)
{
    // The stored number goes to SetCamera as it is: the fake lists a single camera, index 0, yet 1
    // must arrive.
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("ImpImgCameraNumber"), 1);
    for (const QSize size : {QSize(320, 240), QSize(200, 150)}) {
        m_script.size = size;
        TakePhoto(true, true, IDOK);
        const auto [bytes, kind] = Photo();
        // The photo is stored as a BMP file, whose first two bytes are "BM"; kind 0 means that no
        // enhancement was chosen.
        ASSERT_TRUE(bytes.startsWith("BM")) << size.width();
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(CPreparedImage::FromDib(bytes), CCameraDialog::CropFrame(Frame(size)));
        EXPECT_EQ(m_script.cameraChosen, 1);
        EXPECT_GT(m_script.grabs, 0);
    }
    // The camera was released with the dialog, and the Image button now uses the camera.
    EXPECT_GE(m_script.cleanUps, 2);
    EXPECT_EQ(GetUserProfile().ImpImgFromCamera, 1);
}

TEST_F(CameraDialogTest, CancelOrNoFrameStoresNothing)
{
    struct Case {
        const char* name;
        bool frames;
        bool takeOk;
        int checkAnswer;
    };
    const Case cases[] = {
        {"cancel while taking", true, false, IDOK},
        {"cancel while checking", true, true, IDCANCEL},
        {"photo before any frame", false, true, IDOK},
    };
    for (const Case& c : cases) {
        m_script.frames = c.frames;
        // c.frames is also the choice to wait: only when frames come is there a preview to wait
        // for.
        TakePhoto(c.frames, c.takeOk, c.checkAnswer);
        EXPECT_EQ(Photo().first, QByteArray()) << c.name;
    }
    // A camera that does not start shows nothing; "&Photo" then stores nothing either.
    m_script = CameraScript();
    // The fresh script has also reset grabs, so the 0 expected below shows that no sample is
    // requested once Start fails.
    m_script.startFails = true;
    TakePhoto(false, true, IDOK);
    EXPECT_EQ(Photo().first, QByteArray());
    EXPECT_EQ(m_script.grabs, 0);
}

TEST_F(CameraDialogTest, TheEnhancementChosenWhileCheckingIsStoredWithTheBytesUnchanged)
{
    // Answers the enhancement choice with 2 without showing anything. It must be set before
    // TakePhoto, whose adjust step asks for it.
    CBitmapObj::SetPhotoChooser([](CBitmapObj*) { return 2; });
    TakePhoto(true, true, IDOK, true);
    const auto [bytes, kind] = Photo();
    // The enhancement is recorded in the kind alone; the bytes still decode to the plain crop.
    EXPECT_EQ(kind, ContactPhoto::EnhancedKind(2));
    EXPECT_EQ(CPreparedImage::FromDib(bytes), CCameraDialog::CropFrame(Frame(m_script.size)));
}

TEST_F(CameraDialogTest, NoCameraIsTold)
{
    // The library that lists no camera comes first, because the second round removes the maker and
    // nothing in this test brings the fake back.
    for (int withLibrary : {1, 0}) {
        m_script.cameras = 0;
        if (!withLibrary)
            CCapDS::SetMaker(nullptr);
        // A new recorder for each round, so exactly one message must come from each command.
        MessageRecorder messages;
        Command(CnCmd::ImageFromCamera);
        EXPECT_EQ(messages.ids(), std::vector<UINT>{21100});
        EXPECT_EQ(Photo().first, QByteArray());
    }
    // The Image button follows the last source: after the camera, the camera.
    GetUserProfile().ImpImgFromCamera = 1;
    MessageRecorder messages;
    // The same message as from the camera command shows that the button took the camera's way.
    Command(CnCmd::FormImage);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{21100});
}

}  // namespace
