// The User Information dialog: what it shows with nothing stored, OK straight from the text
// box, Delete then Cancel, a stored path whose file is gone, and the fitting of its preview.
#include "addressbook/ImageData.h"
#include "addressbook/RetAdrDlg.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/SettingsSandbox.h"
#include "platform/DibHelpers.h"
#include "platform/LxPackedDib.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Runs the return address dialog against sandboxed settings. A test puts values into this profile
// section with Store, lets Run show a new dialog and act on it, and then reads the section back
// with Stored to see what OK or Cancel left there. Values have to be stored before Run, which
// creates the dialog. The last test needs no dialog and calls the picture fitting and the format
// check of CImageData directly.
const QString kSection = QStringLiteral("Settings\\ReturnAddress");

class RetAdrDlgTest : public ::testing::Test {
protected:
    // The application's registry profile, as at start-up.
    void SetUp() override { LxProfile::Instance().SetRegistryKey(LxResourceStrings::LoadString(110)); }
    QString Stored(const QString& name)
    {
        return LxProfile::Instance().GetProfileString(kSection, name, QStringLiteral("<none>"));
    }
    void Store(const QString& name, const QString& value)
    {
        LxProfile::Instance().WriteProfileString(kSection, name, value);
    }
    QString PathShown(CRetAdrDlg* dialog)
    {
        return qobject_cast<QLineEdit*>(dialog->GetDlgItem(CRetAdrDlg::kPath))->text();
    }
    // Runs the dialog and acts on it once it shows.
    intptr_t Run(std::function<void(CRetAdrDlg*)> action)
    {
        // Registered before DoModal, which blocks until the action closes the dialog. Run returns
        // only after that, so actions may capture a test's local variables by reference.
        WhenModalShows<CRetAdrDlg>(std::move(action));
        CRetAdrDlg dialog;
        return dialog.DoModal();
    }
    static bool ShowsNoImage(CRetAdrDlg* dialog)
    {
        const QImage item = dialog->m_wndPicture.RenderItem(QSize(80, 60));
        // Built with the item's own size and format, so the comparison with it depends on the
        // pixels alone.
        QImage white(item.size(), item.format());
        white.fill(Qt::white);
        // "No Image" is written in the middle, nothing at the edges.
        return !dialog->m_wndPicture.m_pImage && item != white && item.pixel(2, 2) == qRgb(255, 255, 255);
    }

    // As a member it is constructed before SetUp and destroyed after the test body, so it
    // surrounds the registry key and every profile access of a test.
    SettingsSandbox m_settings;
    QTemporaryDir m_dir;
};

TEST_F(RetAdrDlgTest, NothingStoredShowsAnEmptyTextAndNoImage)
{
    EXPECT_EQ(Run([&](CRetAdrDlg* shown) {
                  EXPECT_EQ(shown->m_editText->toPlainText(), QString());
                  EXPECT_EQ(PathShown(shown), QString());
                  EXPECT_TRUE(ShowsNoImage(shown));
                  shown->EndDialog(IDCANCEL);
              }),
              IDCANCEL);
    // Cancel must not write even an empty text: the entry is still absent.
    EXPECT_EQ(Stored(QStringLiteral("TextData")), QStringLiteral("<none>"));
}

TEST_F(RetAdrDlgTest, OkStoresTheTextTypedWithoutLeavingTheBox)
{
    Store(QStringLiteral("TextData"), QStringLiteral("Old\r\nText"));
    EXPECT_EQ(Run([&](CRetAdrDlg* shown) {
                  // The profile keeps lines apart with CR LF, the text box with LF alone. The text
                  // is converted on loading and back again at OK.
                  EXPECT_EQ(shown->m_editText->toPlainText(), QStringLiteral("Old\nText"));
                  shown->m_editText->setFocus();
                  shown->m_editText->setPlainText(QStringLiteral("Quenral Ltd\n1 High St"));
                  // Called while the text box still has the focus, so the dialog has to take the
                  // text from the box itself and cannot wait for the box to be left.
                  shown->OnOK();
              }),
              IDOK);
    EXPECT_EQ(Stored(QStringLiteral("TextData")), QStringLiteral("Quenral Ltd\r\n1 High St"));
    // OK writes both entries. Without a picture the path is stored as an empty string and is no
    // longer absent.
    EXPECT_EQ(Stored(QStringLiteral("ImgPath")), QString());
}

TEST_F(RetAdrDlgTest, DeleteThenCancelKeepsThePath)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(picture.save(path));
    Store(QStringLiteral("ImgPath"), path);
    Run([&](CRetAdrDlg* shown) {
        EXPECT_EQ(PathShown(shown), path);
        ASSERT_NE(shown->m_wndPicture.m_pImage, nullptr);
        // Fitted: full width, centred vertically, red.
        const QImage item = shown->m_wndPicture.RenderItem(QSize(80, 80));
        // The 40 x 20 picture is scaled by 2 to 80 x 40 and so covers rows 20 to 59 of the 80 x 80
        // item. Row 40 lies inside it, row 5 in the white margin above.
        EXPECT_EQ(item.pixel(40, 40), qRgb(255, 0, 0));
        EXPECT_EQ(item.pixel(40, 5), qRgb(255, 255, 255));
        shown->OnDeleteImage();
        EXPECT_EQ(PathShown(shown), QString());
        EXPECT_TRUE(ShowsNoImage(shown));
        shown->EndDialog(IDCANCEL);
    });
    // Deleting changes only what the dialog shows; the stored path would be replaced at OK, which
    // this test never reaches.
    EXPECT_EQ(Stored(QStringLiteral("ImgPath")), path);
}

TEST_F(RetAdrDlgTest, AMissingImageIsToldOnceAndItsPathKept)
{
    const QString path = m_dir.filePath(QStringLiteral("gone.png"));
    Store(QStringLiteral("ImgPath"), path);
    // Has to exist before the dialog runs, so that it catches a message shown during start-up.
    MessageRecorder messages;
    Run([&](CRetAdrDlg* shown) {
        EXPECT_TRUE(ShowsNoImage(shown));
        // Forces another paint at once. The single message expected below shows that drawing again
        // does not repeat it.
        shown->repaint();
        EXPECT_EQ(PathShown(shown), path);
        shown->OnOK();
    });
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::UnreadablePicture});
    // OK stores the path as shown, even though its picture could not be read.
    EXPECT_EQ(Stored(QStringLiteral("ImgPath")), path);
}

TEST_F(RetAdrDlgTest, PicturesAreFittedAndCentred)
{
    struct Case {
        LxSize image;
        LxRect rect;
        LxRect fitted;
    };
    // The side that limits the scale fills the rectangle and the other is centred. For 3 x 7 in 10
    // x 10 the height becomes 10 and the width 10 * 3 / 7, which comes to 4, leaving 3 on the
    // left: 3 to 7. For 1000 x 1 in 80 x 80 the height comes to 0, so an empty rectangle at row 40
    // is a valid result.
    const Case cases[] = {
        {{200, 100}, {0, 0, 100, 100}, {0, 25, 100, 75}},
        {{100, 200}, {0, 0, 100, 100}, {25, 0, 75, 100}},
        {{100, 100}, {10, 10, 110, 60}, {35, 10, 85, 60}},
        {{200, 100}, {0, 0, 100, 50}, {0, 0, 100, 50}},
        {{3, 7}, {0, 0, 10, 10}, {3, 0, 7, 10}},
        {{7, 3}, {0, 0, 10, 10}, {0, 3, 10, 7}},
        {{1000, 1}, {0, 0, 80, 80}, {0, 40, 80, 40}},
    };
    for (const Case& c : cases) {
        const LxRect r = CImageData::FittedRect(c.image, c.rect);
        EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom),
                  std::make_tuple(c.fitted.left, c.fitted.top, c.fitted.right, c.fitted.bottom))
            << c.image.cx << "x" << c.image.cy;
    }
    // What the preview draws at all.
    const auto drawable = [](QByteArray data) {
        CImageData image;
        image.m_imageData = data;
        return image.HasDrawableImage();
    };
    QByteArray placeable(22, '\0'), emf(88, '\0');
    // Only the first four bytes are set, in little-endian order on any machine; the rest of both
    // headers stays zero.
    qToLittleEndian<quint32>(0x9AC6CDD7, placeable.data());
    qToLittleEndian<quint32>(1, emf.data());
    // The format is recognised from the leading bytes and not by decoding: two letters are enough
    // here, though no bitmap follows them. Unlisted formats such as GIF, and empty data, are not
    // drawable.
    EXPECT_TRUE(drawable(QByteArray("BM")));
    EXPECT_TRUE(drawable(placeable));
    EXPECT_TRUE(drawable(emf));
    EXPECT_FALSE(drawable(QByteArray("GIF89a")));
    EXPECT_FALSE(drawable(QByteArray()));
}

}  // namespace
