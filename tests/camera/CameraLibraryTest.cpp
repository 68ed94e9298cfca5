// The camera library over test cameras of the process's own device provider: listing,
// opening by index, frames of the connected size with known pixels, the format page
// rebuilding the capture, BMP files, clean-up and the bounded wait.
#include "FakeCameras.h"

#include "Camera/CapDSGst.h"
#include "Camera/DevPropertyDlg.h"
#include "Camera/PinPropertyDlg.h"
#include "common/ModalDriver.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

// 320 x 240 of one colour (R 0x33, G 0x66, B 0x99), also 160 x 120.
const FakeCamera kSolid{QStringLiteral("Test Camera A"),
                        QStringLiteral("video/x-raw,format=RGB,width=320,height=240,framerate=30/1; "
                                       "video/x-raw,format=RGB,width=160,height=120,framerate=15/1"),
                        QStringLiteral("videotestsrc is-live=true pattern=solid-color foreground-color=0xff336699"),
                        QStringLiteral("/dev/fake0")};
// 641 x 480 of one-pixel checkers, red where x + y is even and green elsewhere: an odd width
// whose rows are padded, so that a row misplaced by its padding breaks the checkers.
const FakeCamera kCheckers{
    QStringLiteral("Test Camera B"), QStringLiteral("video/x-raw,format=RGB,width=641,height=480,framerate=30/1"),
    QStringLiteral("videotestsrc is-live=true pattern=checkers-1"), QStringLiteral("/dev/fake1")};

constexpr int kWait = 5000;
constexpr QRgb kSolidColour = 0xff336699;

QRgb Checker(int x, int y)
{
    return (x + y) % 2 == 0 ? 0xffff0000 : 0xff00ff00;
}

// The first pixel that differs from what the camera paints, as text; empty when none.
std::string Mismatch(const QImage& image, const std::function<QRgb(int, int)>& expected)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != expected(x, y))
                return QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(image.pixel(x, y), 8, 16).toStdString();
        }
    }
    return {};
}

// Counts the format-change notifications a window receives.
class NotifiedWindow : public QWidget {
public:
    int notified = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Type(CCapDS::kFormatChanged))
            ++notified;
        return QWidget::event(e);
    }
};

class CameraLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { SetFakeCameras({kSolid, kCheckers}); }

    // Opens and starts camera `index`.
    void Open(CCapDSGst& capture, int index, QWidget* window = nullptr)
    {
        capture.SetCamera(index);
        ASSERT_TRUE(capture.Initialize(window)) << capture.GetErrMsg();
        ASSERT_TRUE(capture.Start()) << capture.GetErrMsg();
    }
};

TEST_F(CameraLibraryTest, ListsTheCamerasUpToTheCapacity)
{
    const QStringList both = {kSolid.name, kCheckers.name};
    const struct {
        int capacity;
        QStringList names;
    } cases[] = {{127, both}, {2, both}, {1, {kSolid.name}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        CCapDSGst capture;
        capture.SetCamera(1);
        QStringList names = {QStringLiteral("left over")};
        int current = -1;
        EXPECT_EQ(capture.GetCameraList(names, c.capacity, current), int(c.names.size()));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(current, 1);
    }
}

TEST_F(CameraLibraryTest, NoCameraListsNothingAndOpensNothing)
{
    SetFakeCameras({});
    CCapDSGst capture;
    QStringList names;
    int current = -1;
    EXPECT_EQ(capture.GetCameraList(names, 127, current), 0);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(current, 0);
    EXPECT_FALSE(capture.Initialize(nullptr));
    EXPECT_FALSE(capture.Start());
    EXPECT_EQ(capture.GetSample(10), nullptr);
    EXPECT_EQ(capture.GetErrCode(), 0);
    capture.CleanUp();
}

TEST_F(CameraLibraryTest, AnIndexPastTheListOpensTheFirstCamera)
{
    SetFakeCameras({kSolid});
    CCapDSGst capture;
    Open(capture, 3);
    QStringList names;
    int current = -1;
    EXPECT_EQ(capture.GetCameraList(names, 1, current), 1);
    EXPECT_EQ(current, 0);
    std::unique_ptr<EBitmap2> frame(capture.GetSample(kWait));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetBitmap().size(), QSize(320, 240));
    capture.CleanUp();
}

TEST_F(CameraLibraryTest, FramesHaveTheConnectedSizeAndTheCamerasPixels)
{
    CCapDSGst capture;
    Open(capture, 1);
    std::unique_ptr<EBitmap2> frame(capture.GetSample(kWait));
    ASSERT_TRUE(frame) << capture.GetErrMsg();
    EXPECT_EQ(frame->GetBitmap().size(), QSize(641, 480));
    EXPECT_EQ(frame->GetBitmap().format(), QImage::Format_RGB888);
    EXPECT_EQ(Mismatch(frame->GetBitmap(), Checker), "");
    EXPECT_EQ(capture.GetFrameInterval(), 33);

    // Refilling: the frame's own picture is written again, a copy taken before keeps its pixels.
    QImage blank = frame->GetBitmap();
    blank.fill(Qt::black);
    frame->SetBitmap(blank);
    ASSERT_TRUE(capture.GetSample(*frame, kWait));
    EXPECT_EQ(frame->GetBitmap().size(), QSize(641, 480));
    EXPECT_EQ(Mismatch(frame->GetBitmap(), Checker), "");
    EXPECT_EQ(blank.pixel(0, 0), 0xff000000);

    // A frame of another format becomes one of the connected format.
    EBitmap2 other(QImage(40, 30, QImage::Format_RGB32));
    ASSERT_TRUE(capture.GetSample(other, kWait));
    EXPECT_EQ(other.GetBitmap().size(), QSize(641, 480));
    EXPECT_EQ(Mismatch(other.GetBitmap(), Checker), "");
    capture.CleanUp();
}

TEST_F(CameraLibraryTest, GrabsThatGiveUpLeaveNothingBehind)
{
    // Grabs too short for a frame: each failed one is followed by more than a frame's time,
    // so that a request left behind would have the next frame copied into a picture that is
    // already gone (the address sanitizer shows it).
    CCapDSGst capture;
    Open(capture, 0);
    int failed = 0;
    for (int i = 0; i < 40; ++i) {
        bool grabbed = false;
        if (i % 2 == 0) {
            std::unique_ptr<EBitmap2> frame(capture.GetSample(i % 4 == 0 ? 0 : 1));
            grabbed = frame != nullptr;
            if (frame) {
                EXPECT_EQ(Mismatch(frame->GetBitmap(), [](int, int) { return kSolidColour; }), "");
            }
        } else {
            auto refill = std::make_unique<EBitmap2>(QImage(320, 240, QImage::Format_RGB888));
            grabbed = capture.GetSample(*refill, 1);
            if (grabbed) {
                EXPECT_EQ(refill->GetBitmap().pixel(319, 239), kSolidColour);
            }
        }
        if (!grabbed) {
            ++failed;
            QThread::msleep(50);
        }
    }
    EXPECT_GT(failed, 0);
    std::unique_ptr<EBitmap2> frame(capture.GetSample(kWait));
    ASSERT_TRUE(frame);
    EXPECT_EQ(Mismatch(frame->GetBitmap(), [](int, int) { return kSolidColour; }), "");
    capture.CleanUp();
}

TEST_F(CameraLibraryTest, TheWaitEndsOnAStoppedCapture)
{
    CCapDSGst capture;
    Open(capture, 0);
    std::unique_ptr<EBitmap2> frame(capture.GetSample(kWait));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(capture.Stop());
    EXPECT_EQ(capture.GetState(), CCapDSGst::kStopped);

    QImage before = frame->GetBitmap();
    before.fill(Qt::black);
    frame->SetBitmap(before);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(capture.GetSample(*frame, 100));
    EXPECT_EQ(capture.GetSample(100), nullptr);
    EXPECT_LT(clock.elapsed(), 2000);
    // The frame keeps the picture it had.
    EXPECT_EQ(frame->GetBitmap().pixel(0, 0), 0xff000000);
    EXPECT_EQ(frame->GetBitmap().size(), QSize(320, 240));

    // Opened but never started: the same.
    CCapDSGst idle;
    idle.SetCamera(1);
    ASSERT_TRUE(idle.Initialize(nullptr));
    EBitmap2 empty;
    EXPECT_FALSE(idle.GetSample(empty, 50));
    EXPECT_TRUE(empty.GetBitmap().isNull());
    capture.CleanUp();
    idle.CleanUp();
}

TEST_F(CameraLibraryTest, CleanUpTwiceAndAfterwardsNothingRuns)
{
    CCapDSGst capture;
    Open(capture, 0);
    EXPECT_EQ(capture.GetState(), CCapDSGst::kRunning);
    capture.CleanUp();
    capture.CleanUp();
    EXPECT_EQ(capture.GetState(), CCapDSGst::kStopped);
    EXPECT_EQ(capture.GetSample(10), nullptr);
    EBitmap2 frame;
    EXPECT_FALSE(capture.GetSample(frame, 10));
    EXPECT_FALSE(capture.Start());
    EXPECT_FALSE(capture.Stop());
    EXPECT_FALSE(capture.ShowDevProperty());
    EXPECT_FALSE(capture.ShowPinProperty());

    // Opened again after the clean-up; and destroyed while running, which cleans up too.
    Open(capture, 1);
    std::unique_ptr<EBitmap2> again(capture.GetSample(kWait));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetBitmap().size(), QSize(641, 480));
}

TEST_F(CameraLibraryTest, AChosenFormatRebuildsTheCaptureAndTellsTheWindow)
{
    NotifiedWindow window;
    CCapDSGst capture;
    Open(capture, 0, &window);
    std::unique_ptr<EBitmap2> frame(capture.GetSample(kWait));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->GetBitmap().size(), QSize(320, 240));

    // Cancelled: nothing changes.
    QStringList offered;
    int selected = -1;
    WhenModalShows<CPinPropertyDlg>([&](CPinPropertyDlg* page) {
        for (int i = 0; i < page->GetList()->count(); ++i)
            offered << page->GetList()->item(i)->text();
        selected = page->GetList()->currentRow();
        page->GetButtons()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_TRUE(capture.ShowPinProperty());
    EXPECT_EQ(offered, QStringList({QStringLiteral("320 x 240, 30/s"), QStringLiteral("160 x 120, 15/s")}));
    EXPECT_EQ(selected, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.notified, 0);
    EXPECT_EQ(capture.GetState(), CCapDSGst::kRunning);

    WhenModalShows<CPinPropertyDlg>([](CPinPropertyDlg* page) {
        page->GetList()->setCurrentRow(1);
        page->GetButtons()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(capture.ShowPinProperty());
    EXPECT_EQ(capture.GetState(), CCapDSGst::kRunning);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.notified, 1);

    // The kept frame follows the new size; a new one has it.
    ASSERT_TRUE(capture.GetSample(*frame, kWait));
    EXPECT_EQ(frame->GetBitmap().size(), QSize(160, 120));
    EXPECT_EQ(Mismatch(frame->GetBitmap(), [](int, int) { return kSolidColour; }), "");
    std::unique_ptr<EBitmap2> small(capture.GetSample(kWait));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->GetBitmap().size(), QSize(160, 120));
    EXPECT_EQ(capture.GetFrameInterval(), 67);

    // The page offers the chosen format as the current one.
    WhenModalShows<CPinPropertyDlg>([&](CPinPropertyDlg* page) {
        selected = page->GetList()->currentRow();
        page->reject();
    });
    EXPECT_TRUE(capture.ShowPinProperty());
    EXPECT_EQ(selected, 1);

    // Chosen while stopped: rebuilt, told, and still stopped.
    ASSERT_TRUE(capture.Stop());
    WhenModalShows<CPinPropertyDlg>([](CPinPropertyDlg* page) {
        page->GetList()->setCurrentRow(0);
        page->accept();
    });
    EXPECT_TRUE(capture.ShowPinProperty());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.notified, 2);
    EXPECT_EQ(capture.GetState(), CCapDSGst::kStopped);
    ASSERT_TRUE(capture.Start());
    std::unique_ptr<EBitmap2> large(capture.GetSample(kWait));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->GetBitmap().size(), QSize(320, 240));

    // The choice belonged to that camera: another one opened next runs at its own format.
    WhenModalShows<CPinPropertyDlg>([](CPinPropertyDlg* page) {
        page->GetList()->setCurrentRow(1);
        page->accept();
    });
    EXPECT_TRUE(capture.ShowPinProperty());
    capture.CleanUp();
    Open(capture, 1);
    std::unique_ptr<EBitmap2> other(capture.GetSample(kWait));
    ASSERT_TRUE(other) << capture.GetErrMsg();
    EXPECT_EQ(other->GetBitmap().size(), QSize(641, 480));
    capture.CleanUp();
}

TEST_F(CameraLibraryTest, ACameraWithoutFixedFormatsShowsNoFormatPage)
{
    SetFakeCameras({{QStringLiteral("Any Size"), QStringLiteral("video/x-raw,format=RGB"),
                     QStringLiteral("videotestsrc is-live=true pattern=solid-color foreground-color=0xff336699"),
                     QStringLiteral("/dev/fake2")}});
    CCapDSGst capture;
    Open(capture, 0);
    EXPECT_TRUE(capture.ShowPinProperty());
    EXPECT_EQ(capture.GetState(), CCapDSGst::kRunning);
    std::unique_ptr<EBitmap2> frame(capture.GetSample(kWait));
    ASSERT_TRUE(frame);
    capture.CleanUp();
}

TEST_F(CameraLibraryTest, TheDevicePageShowsTheCamerasNameAndProperties)
{
    CCapDSGst capture;
    EXPECT_FALSE(capture.ShowDevProperty());
    Open(capture, 1);
    QString caption;
    QStringList rows;
    WhenModalShows<CDevPropertyDlg>([&](CDevPropertyDlg* page) {
        caption = page->windowTitle();
        for (int row = 0; row < page->GetTable()->rowCount(); ++row)
            rows << page->GetTable()->item(row, 0)->text() + QLatin1Char('=') + page->GetTable()->item(row, 1)->text();
        page->reject();
    });
    EXPECT_TRUE(capture.ShowDevProperty());
    EXPECT_EQ(caption, kCheckers.name);
    EXPECT_TRUE(rows.contains(QStringLiteral("device.path=/dev/fake1"))) << rows.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(capture.GetState(), CCapDSGst::kRunning);
    capture.CleanUp();
}

TEST_F(CameraLibraryTest, AFailingStartKeepsTheCapturesError)
{
    SetFakeCameras({{QStringLiteral("Broken"), QStringLiteral("video/x-raw,format=RGB,width=8,height=8"),
                     QStringLiteral("filesrc location=/nonexistent/camera"), QStringLiteral("/dev/fake3")}});
    CCapDSGst capture;
    ASSERT_TRUE(capture.Initialize(nullptr));
    EXPECT_EQ(capture.GetErrCode(), 0);
    EXPECT_STREQ(capture.GetErrMsg(), "");
    EXPECT_FALSE(capture.Start());
    EXPECT_EQ(capture.GetErrCode(), GST_RESOURCE_ERROR_NOT_FOUND);
    EXPECT_STREQ(capture.GetErrMsg(), "Resource not found.");
    EXPECT_EQ(capture.GetState(), CCapDSGst::kStopped);
    capture.CleanUp();
}

TEST(EBitmap2Test, SaveBmpWritesPaddedRowsBottomUp)
{
    QImage picture(641, 480, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
    }
    const EBitmap2 frame(picture);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.bmp"));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(2'000'000, 'x'));
    stale.close();

    ASSERT_TRUE(frame.SaveBMP(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 54 + 1924 * 480);
    const unsigned char header[54] = {
        'B', 'M', 0xB6, 0x17, 0x0E, 0x00, 0,    0,    0,    0,    54, 0, 0, 0,         // file header: 923,574 bytes
        40,  0,   0,    0,    0x81, 0x02, 0,    0,    0xE0, 0x01, 0,  0, 1, 0, 24, 0,  // 641 x 480, 1 plane, 24 bits
        0,   0,   0,    0,    0x80, 0x17, 0x0E, 0x00, 0,    0,    0,  0, 0, 0, 0,  0,  // uncompressed, 923,520 bytes
        0,   0,   0,    0,    0,    0,    0,    0};
    EXPECT_EQ(bytes.left(54), QByteArray(reinterpret_cast<const char*>(header), 54));
    // The first row in the file is the picture's bottom row, blue green red, then one pad byte.
    const auto at = [&](qsizetype i) { return int(static_cast<unsigned char>(bytes.at(i))); };
    EXPECT_EQ(at(54), 0xDF);  // blue of (0, 479): 479 & 0xFF
    EXPECT_EQ(at(55), 0xDF);  // green: 479 & 0xFF
    EXPECT_EQ(at(56), 0);     // red: x
    EXPECT_EQ(at(54 + 3 * 640 + 2), 640 & 0xFF);
    EXPECT_EQ(at(54 + 1923), 0);  // padding
    const qsizetype top = 54 + 1924 * 479;
    EXPECT_EQ(at(top + 3 * 5), 5);  // blue of (5, 0)
    EXPECT_EQ(at(top + 3 * 5 + 1), 0);
    EXPECT_EQ(at(top + 3 * 5 + 2), 5);
    // Read back through an image reader, the picture is the same.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB888), picture);

    EXPECT_FALSE(EBitmap2().SaveBMP(dir.filePath(QStringLiteral("none.bmp"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.bmp"))));
    EXPECT_FALSE(frame.SaveBMP(dir.filePath(QStringLiteral("missing/frame.bmp"))));
}

}  // namespace
