// The contact's photo in the form: taking it from image files, adjusting its enhancement,
// deleting it, the bad files and lying photos, the painted frame (goldens) and the frames kept
// between paints.
#include "ContactFormFixture.h"
#include "addressbook/ContactPhoto.h"
#include "common/GoldenImage.h"
#include "common/LayoutImage.h"
#include "common/QStringPrinter.h"
#include "common/MetafileWriter.h"
#include "database/DBMergeField.h"
#include "graphics/BitmapObj.h"
#include "graphics/ImageFileLoader.h"
#include "layout/LxDoc.h"
#include "platform/DibHelpers.h"
#include "graphics/ImagePhotoDlg.h"
#include "layout/ProcessValues.h"
#include "layout/UserProfile.h"
#include "platform/LxFilePrompt.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QBuffer>
#include <QMenu>
#include <QPainter>
#include <QtEndian>

namespace {

// Used where a frame is rendered straight from bytes. Tests that compare with the form's own frame
// ask the photo frame control for its size instead, because a frame of another size would not
// compare equal.
const QSize kFrame(140, 120);

// A picture with some detail and a narrow tone range, so that the enhancement shows.
QImage Picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(90, 110, 140));
    g.setColorAt(1, QColor(150, 140, 110));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 120, 100));
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    p.setBrush(QColor(60, 70, 90));
    p.drawRect(QRect(w / 10, h / 10, w / 8, h / 8));
    return image;
}

// The bytes begin with the bitmap file header, so the tests can look for "BM" at the start and
// patch header fields at their offsets within a BMP file.
QByteArray Bmp(const QImage& image) { return CreateDibFromBitmap(image).Bytes(); }

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A wide enhanced metafile: a red band and a blue ellipse.
QByteArray Metafile()
{
    metafile::EmfWriter emf(QRect(0, 0, 4000, 2000));
    // The first value is the handle the brush is kept under, and record 37 selects that handle for
    // the shape after it. The colour has red in its lowest byte. The ellipse spans y 50 to 200 and
    // the band y 0 to 100, so they overlap and the order of the records shows in the picture.
    emf.Record(39, {1, 0, 0x0000FF, 0});  // solid red brush
    emf.Record(37, {1});
    emf.Record(43, {0, 0, 400, 100});
    emf.Record(39, {2, 0, 0xFF0000, 0});  // solid blue brush
    emf.Record(37, {2});
    emf.Record(42, {100, 50, 300, 200});
    return emf.Finish();
}

// Runs the form over two contacts without photos, with the file dialog replaced by a handler that
// answers from m_answer. Tests choose the outcome before they send the command and afterwards look
// at the stored photo, the messages or the painted frame.
class ContactPhotoTest : public ContactFormFixture {
protected:
    void SetUp() override
    {
        ContactFormFixture::SetUp();
        // The handler captures this object, so it must not outlive the test; the one it replaces
        // is kept for TearDown to put back.
        m_previousPrompt = LxFilePrompt::SetHandler([this](LxFileRequest& r) {
            ++m_prompts;
            m_startFolder = r.directory;
            if (m_answer.isEmpty())
                return false;
            r.fileName = m_answer;
            return true;
        });
        // Two contacts are needed by the test of the kept frames, which steps to the second and
        // back.
        Add({{"Ann", "", "Abel"}, {"Bob", "", "Baker"}});
        ShowForm();
    }
    void TearDown() override
    {
        LxFilePrompt::SetHandler(m_previousPrompt);
        // The choosers set by the tests capture local variables by reference, and those are gone
        // once the test body has returned. A chooser left in place would write through dead
        // references when a later test adjusts a photo.
        CBitmapObj::SetPhotoChooser(nullptr);
        ContactFormFixture::TearDown();
    }

    // Sets the answer before sending the command, since the prompt is answered while the command
    // runs. The answer stays set afterwards: a test that wants the next prompt cancelled has to
    // clear it.
    void FromFile(const QString& name, const QByteArray& bytes)
    {
        m_answer = WriteFile(name, bytes);
        Command(CnCmd::ImageFromFile);
    }
    // The file is closed, and so flushed, when f goes out of scope on return, before a command can
    // read it. The check is an EXPECT because an ASSERT cannot be used in a function that returns
    // a value.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_data.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // The reference for photos that must be refused: it is what the renderer paints for no bytes
    // at all.
    static QImage NoPhoto() { return ContactPhoto::RenderFrame(QByteArray(), 0, kFrame); }

    LxFilePrompt::Handler m_previousPrompt;
    // The path the next prompt returns; empty plays the Cancel button.
    QString m_answer;
    QString m_startFolder;
    // Counts cancelled prompts as well as answered ones.
    int m_prompts = 0;
};

TEST_F(ContactPhotoTest, FilesAreStoredAsBitmapsAtTheirLoadedLength)
{
    // Starts on the camera so that the first file taken has something to change: the command must
    // set this back to 0, and the check mark must move from the camera command to the file
    // command.
    GetUserProfile().ImpImgFromCamera = 1;
    const QImage picture = Picture(64, 48);
    for (const char* format : {"png", "jpg"}) {
        MessageRecorder messages;
        FromFile(QStringLiteral("photo.%1").arg(QLatin1String(format)), Encoded(picture, format));
        EXPECT_TRUE(messages.ids().empty()) << format;
        const auto [bytes, kind] = Photo();
        ASSERT_TRUE(bytes.startsWith("BM")) << format;
        EXPECT_EQ(kind, 0);
        const LxPackedDib dib(bytes);
        ASSERT_TRUE(dib.Check()) << format;
        EXPECT_EQ(dib.InfoHeader().biWidth, 64);
        // The size in the file header must agree with the stored length; a photo whose header
        // claims more than there is gets drawn as no photo.
        EXPECT_EQ(dib.FileHeader().bfSize, quint32(bytes.size()));
        EXPECT_EQ(GetUserProfile().ImpImgFromCamera, 0);
        EXPECT_EQ(Update(CnCmd::ImageFromFile).second, TRUE);
        EXPECT_EQ(Update(CnCmd::ImageFromCamera).second, FALSE);
    }
    // A metafile is stored whole, as it was read.
    const QByteArray emf = Metafile();
    FromFile(QStringLiteral("drawing.emf"), emf);
    EXPECT_EQ(Photo().first, emf);
}

// A phone's photo is stored at most 1024 pixels on its longer side, as a bitmap still, and
// is shown and merged as before; a photo within the limit is stored as the loader gives it.
TEST_F(ContactPhotoTest, ALargePhotoIsStoredScaledDownToTheLongestSideAllowed)
{
    struct Case {
        const char* name;
        QSize size;
        QSize stored;
    };
    // The longer side becomes 1024 and the other follows in proportion, rounded down: 600 x 1500
    // gives 600 * 1024 / 1500 = 409.6, so 409. The first case lies exactly on the limit and must
    // not be scaled.
    const Case cases[] = {
        {"limit.png", {1024, 700}, {1024, 700}},
        {"portrait.png", {600, 1500}, {409, 1024}},
        {"phone.jpg", {4000, 3000}, {1024, 768}},
    };
    for (const Case& c : cases) {
        QImage picture = Picture(c.size.width(), c.size.height());
        picture.setDotsPerMeterX(11811);  // 300 dots per inch
        picture.setDotsPerMeterY(11811);
        const QString name = QLatin1String(c.name);
        FromFile(name, Encoded(picture, name.endsWith(u".jpg") ? "jpg" : "png"));
        const auto [bytes, kind] = Photo();
        ASSERT_TRUE(bytes.startsWith("BM")) << c.name;
        const LxPackedDib dib(bytes);
        ASSERT_TRUE(dib.Check()) << c.name;
        const BITMAPINFOHEADER info = dib.InfoHeader();
        EXPECT_EQ(QSize(info.biWidth, info.biHeight), c.stored) << c.name;
        EXPECT_EQ(dib.FileHeader().bfSize, quint32(bytes.size())) << c.name;
        // The resolution shrinks with the pixels, on its own for each axis, so that the photo
        // keeps its size on paper. For the portrait, 11811 * 409 / 600 gives 8051 across and 11811
        // * 1024 / 1500 gives 8062 down.
        EXPECT_EQ(info.biXPelsPerMeter, qint64(11811) * c.stored.width() / c.size.width()) << c.name;
        EXPECT_EQ(info.biYPelsPerMeter, qint64(11811) * c.stored.height() / c.size.height()) << c.name;
        if (c.stored == c.size) {
            EXPECT_EQ(bytes, CImageFileLoader(m_data.filePath(name), false).Load(false)) << c.name;
        }
    }

    // The 12-megapixel photo, last stored, in the form and in a merged label.
    const QByteArray stored = Photo().first;
    // At three bytes a pixel, 1024 x 768 takes 2,359,296 bytes plus the headers, just under this
    // bound; four bytes a pixel would take 3,145,728 and fail.
    EXPECT_LE(stored.size(), 2400000);
    // The ellipse at the centre of the picture, smoothly scaled: its colour, not a mix.
    const auto nearEllipse = [](QRgb c) {
        // The brush colour of the ellipse in Picture, with a small allowance for what JPEG and the
        // scaling change.
        return std::abs(qRed(c) - 170) <= 6 && std::abs(qGreen(c) - 120) <= 6 && std::abs(qBlue(c) - 100) <= 6;
    };
    const QImage frame = m_form->GetPhotoFrameImage();
    EXPECT_TRUE(nearEllipse(frame.pixel(frame.rect().center())));
    const QSize size = m_form->GetDlgItem(CDBInputDlg::kPhotoFrame)->size();
    EXPECT_EQ(frame, ContactPhoto::RenderFrame(stored, 0, size));

    // Merged into a label, it prints as the photo at full size would have: the same picture
    // on the same paper, from fewer pixels.
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CDBMergeField field;
    field.fieldName = QStringLiteral("Image");
    const auto printLabel = [&](LxSize pixels) {
        // The picture frame as a layout file gives it: the merged picture is fitted into it.
        CBitmapObj label(RECT(0, 0, 1440, 1080));
        label.m_rcSaved = label.m_rect;
        label.SetDocument(&doc);
        label.SetMergeField(&field, 0);
        label.ApplyMergeRecord(&Link(), FALSE);
        // Shows that the two labels really are drawn from photos of different pixel sizes, without
        // which comparing them would prove nothing.
        EXPECT_EQ(label.GetImageSize(), pixels);
        return PaintLayoutImage(QSize(200, 150), 100, [&label](LxDC& dc) { label.Draw(&dc, 0x20); });
    };
    const QImage printed = printLabel(LxSize(1024, 768));
    // Stores the loader's result directly, past the command that scales it down, so that the
    // second label has all 4000 x 3000 pixels.
    Store(CImageFileLoader(m_data.filePath(QStringLiteral("phone.jpg")), false).Load(false), 0);
    const QImage full = printLabel(LxSize(4000, 3000));
    ASSERT_EQ(printed.size(), full.size());
    int differing = 0;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            const QRgb a = printed.pixel(x, y), b = full.pixel(x, y);
            // Counts a pixel when its worst channel is off by more than 24. Fewer than one pixel
            // in a hundred may be, which for a 200 x 150 image means fewer than 300; this leaves
            // room for edges that the two scalings smooth differently.
            differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))}) > 24;
        }
    }
    EXPECT_LT(differing, full.width() * full.height() / 100);
    // Two blank labels would also agree with each other, so a pixel near the corner must have been
    // painted.
    EXPECT_NE(printed.pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(ContactPhotoTest, AnUnreadableFileIsToldAndStoresNothing)
{
    // With a photo already there, a failed load that cleared it would be noticed; on an empty
    // contact it would look the same as leaving it alone.
    Store(Bmp(Picture(20, 20)), 0);
    const auto before = Photo();
    MessageRecorder messages;
    // The eight signature bytes are those of a real PNG and only what follows is junk, so the
    // failure comes from the content and not from an unknown kind of file. The length of 17 takes
    // in the literal's closing zero.
    FromFile(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n garbage", 17));
    // An ASSERT, because the next line reads the first message and there has to be one.
    ASSERT_EQ(messages.ids(), std::vector<UINT>{CnStr::UnreadablePicture});
    EXPECT_TRUE(messages.messages[0].text.startsWith(QStringLiteral("broken.png\n")));
    EXPECT_EQ(Photo(), before);
    // Cancel in the file dialog does nothing at all.
    m_answer.clear();
    Command(CnCmd::ImageFromFile);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::UnreadablePicture});
    EXPECT_EQ(Photo(), before);
}

TEST_F(ContactPhotoTest, APictureOverTheSizeLimitIsToldAsLackOfMemory)
{
    // A good JPEG whose frame is 12000 x 12000: a file, not its format, that is too large.
    QByteArray jpeg = Encoded(Picture(32, 32), "jpg");
    // FF C0 marks the baseline frame header. After the marker come two bytes of length and one of
    // precision, so the height is at +5 and the width at +7, both 16 bits with the high byte
    // first. Only these are changed; the compressed data is still that of a 32 x 32 picture.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    qToBigEndian<quint16>(12000, jpeg.data() + frame + 5);
    qToBigEndian<quint16>(12000, jpeg.data() + frame + 7);
    Store(Bmp(Picture(20, 20)), 0);
    const auto before = Photo();
    MessageRecorder messages;
    FromFile(QStringLiteral("camera.jpg"), jpeg);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::NotEnoughMemory});
    EXPECT_EQ(Photo(), before);
}

TEST_F(ContactPhotoTest, TheFileDialogStartsInTheRememberedPhotoFolder)
{
    const QString pictures = m_data.filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    // Takes the path of a file, and the prompt is expected to start in the folder that holds it.
    RememberDialogFolder(2, pictures + QStringLiteral("/earlier.png"));
    // FromFile writes the photo into the data folder itself, not into pictures, so choosing it
    // moves the remembered folder.
    FromFile(QStringLiteral("photo.png"), Encoded(Picture(16, 16), "png"));
    EXPECT_EQ(m_startFolder, pictures);
    // The folder of the chosen file is the next start; Cancel remembers nothing.
    m_answer.clear();
    Command(CnCmd::ImageFromFile);
    EXPECT_EQ(m_startFolder, m_data.path());
    // The second Cancel is what tests the first: the folder a prompt opens in was settled before
    // it, so a folder wrongly remembered on Cancel would show only now.
    Command(CnCmd::ImageFromFile);
    EXPECT_EQ(m_startFolder, m_data.path());
    EXPECT_EQ(m_prompts, 3);
}

TEST_F(ContactPhotoTest, AdjustStoresOnlyANewLevelAndNeverTheBytes)
{
    const QByteArray bytes = Bmp(Picture(40, 30));
    struct Case {
        int stored;
        int chosen;       // the preset picked, or Cancelled
        int offered;      // the preset the dialog opened on
        bool presetPhoto; // the effect was preset to photo enhancement
        int after;
    };
    // A stored level among the presets is offered again. Kind 0, and level 9, which lies past the
    // presets, open the dialog on preset 4 with the photo effect not preset. In the first case the
    // same level is chosen again, and in the last the dialog is cancelled, so neither may write.
    const Case cases[] = {
        {ContactPhoto::EnhancedKind(3), 3, 3, true, ContactPhoto::EnhancedKind(3)},
        {ContactPhoto::EnhancedKind(3), 5, 3, true, ContactPhoto::EnhancedKind(5)},
        {0, 0, 4, false, ContactPhoto::EnhancedKind(0)},
        {ContactPhoto::EnhancedKind(9), 2, 4, false, ContactPhoto::EnhancedKind(2)},
        {ContactPhoto::EnhancedKind(6), CImagePhotoDlg::Cancelled, 6, true, ContactPhoto::EnhancedKind(6)},
    };
    for (const Case& c : cases) {
        Store(bytes, c.stored);
        // Forgets what storing the photo may have left to undo, so that a field name found below
        // can only come from the adjustment.
        Doc()->ClearUndo();
        // Not a preset, so the comparison fails if the chooser is never called.
        int offered = -1;
        bool presetPhoto = false;
        // Stands in for the dialog: it notes how the picture was prepared for it and returns the
        // preset the case picks.
        CBitmapObj::SetPhotoChooser([&](CBitmapObj* picture) {
            offered = picture->m_nPhotoIndex;
            presetPhoto = picture->m_nEffect == CnCmd::EffectPhoto;
            return c.chosen;
        });
        EXPECT_EQ(Update(CnCmd::AdjustPhoto).first, TRUE);
        Command(CnCmd::AdjustPhoto);
        EXPECT_EQ(offered, c.offered) << c.stored;
        EXPECT_EQ(presetPhoto, c.presetPhoto) << c.stored;
        EXPECT_EQ(Photo(), std::make_pair(bytes, c.after)) << c.stored;
        // The same level again writes nothing.
        EXPECT_EQ(Doc()->GetUndoFieldName().isEmpty(), c.after == c.stored) << c.stored;
    }
}

TEST_F(ContactPhotoTest, DeleteAndWhatCannotBeAdjusted)
{
    // The contact has no photo yet, so there is nothing to delete or adjust.
    EXPECT_EQ(Update(CnCmd::DeletePhoto).first, FALSE);
    EXPECT_EQ(Update(CnCmd::AdjustPhoto).first, FALSE);
    // A two-colour photo is drawn but not adjusted; neither is a metafile.
    const QImage mono = Picture(32, 32).convertToFormat(QImage::Format_Mono);
    Store(CreateDibFromBitmap(mono).Bytes(), 0);
    EXPECT_EQ(Update(CnCmd::AdjustPhoto).first, FALSE);
    EXPECT_EQ(Update(CnCmd::DeletePhoto).first, TRUE);
    const QSize size = m_form->GetDlgItem(CDBInputDlg::kPhotoFrame)->size();
    const QImage none = ContactPhoto::RenderFrame(QByteArray(), 0, size);
    EXPECT_NE(m_form->GetPhotoFrameImage(), none);
    Store(Metafile(), 0);
    EXPECT_EQ(Update(CnCmd::AdjustPhoto).first, FALSE);
    Command(CnCmd::DeletePhoto);
    EXPECT_EQ(Photo().first, QByteArray());
    EXPECT_EQ(Update(CnCmd::DeletePhoto).first, FALSE);
    EXPECT_EQ(m_form->GetPhotoFrameImage(), none);
}

TEST_F(ContactPhotoTest, DoubleClickAndMenuOfTheFrame)
{
    QWidget* frame = m_form->GetDlgItem(CDBInputDlg::kPhotoFrame);
    ASSERT_NE(frame, nullptr);
    // Without a photo: the Image button's command, here from a file (cancelled).
    GetUserProfile().ImpImgFromCamera = 0;
    QTest::mouseDClick(frame, Qt::LeftButton, {}, frame->rect().center());
    EXPECT_EQ(m_prompts, 1);
    // An adjustable photo is adjusted; on the frame's edge nothing happens.
    Store(Bmp(Picture(30, 30)), 0);
    int chosen = 0;
    CBitmapObj::SetPhotoChooser([&](CBitmapObj*) {
        ++chosen;
        return CImagePhotoDlg::Cancelled;
    });
    QTest::mouseDClick(frame, Qt::LeftButton, {}, frame->rect().center());
    // The last column of pixels, which belongs to the edge. Both counters must stay as they were
    // after the click in the centre.
    QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(frame->width() - 1, 5));
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(m_prompts, 1);
    // The frame's menu, its items updated by the form.
    const auto states = [&] {
        // A fresh menu is built on each call, so the item states are those of the photo stored at
        // that moment. The pointer deletes the menu here, which also takes it off the form's list
        // of children; otherwise the menus would pile up until the form is gone.
        std::unique_ptr<QMenu> menu(m_form->CreatePhotoMenu(m_form.get()));
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text() + (a->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
        return items;
    };
    EXPECT_EQ(states(), (QStringList{"&Adjust... on", "&Delete on"}));
    Store(CreateDibFromBitmap(Picture(16, 16).convertToFormat(QImage::Format_Mono)).Bytes(), 0);
    EXPECT_EQ(states(), (QStringList{"&Adjust... off", "&Delete on"}));
    // A two-colour photo is not adjusted by the double click either.
    QTest::mouseDClick(frame, Qt::LeftButton, {}, frame->rect().center());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(m_prompts, 1);
}

TEST_F(ContactPhotoTest, LyingPhotosDrawTheNoPhotoPicture)
{
    const QByteArray good = Bmp(Picture(40, 30));
    // Overwrites one 32-bit header field in a copy of the good photo. In a BMP file, offset 2
    // holds the file size, 10 the offset of the pixels, 18 the width and 22 the height.
    const auto patched = [&](int at, qint32 value) {
        QByteArray b = good;
        qToLittleEndian<qint32>(value, b.data() + at);
        return b;
    };
    QByteArray emfPastEnd = Metafile();
    // The metafile header takes 88 bytes, and a record starts with its type, so its size is four
    // bytes further on. The value is a multiple of four, as record sizes must be, and wrong only
    // in reaching far past the end.
    qToLittleEndian<quint32>(0x7FFF0, emfPastEnd.data() + 88 + 4);  // the first record's size
    const QImage white = [] {
        QImage w(kFrame, QImage::Format_RGB32);
        w.fill(Qt::white);
        return w;
    }();
    struct Case {
        const char* name;
        QByteArray photo;
        QImage expected;
    };
    // Two outcomes are told apart. Bytes that are cut short, point past their end or have no known
    // format give the no-photo picture; a bitmap whose bytes are all there but whose width is zero
    // or height negative leaves the frame plain white. Cutting to 20 bytes leaves the 14-byte file
    // header whole and breaks off in the info header.
    const Case cases[] = {
        {"file size past the blob", patched(2, good.size() + 1), NoPhoto()},
        {"rows past the blob", good.left(good.size() - 7), NoPhoto()},
        {"pixel offset past the blob", patched(10, good.size() + 4), NoPhoto()},
        {"headers cut short", good.left(20), NoPhoto()},
        {"zero width", patched(18, 0), white},
        {"negative height", patched(22, -30), white},
        {"metafile record past the end", emfPastEnd, NoPhoto()},
        {"neither bitmap nor metafile", QByteArray(64, 'x'), NoPhoto()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContactPhoto::RenderFrame(c.photo, 0, kFrame), c.expected) << c.name;
    // Guards the cases above: if the renderer refused the good photo too, they would pass for the
    // wrong reason.
    EXPECT_NE(ContactPhoto::RenderFrame(good, 0, kFrame), NoPhoto());
    // A level past the presets draws the photo as stored.
    EXPECT_EQ(ContactPhoto::RenderFrame(good, ContactPhoto::EnhancedKind(9), kFrame),
              ContactPhoto::RenderFrame(good, 0, kFrame));
    // Level 8 still changes the picture, which puts the end of the presets between 8 and 9.
    EXPECT_NE(ContactPhoto::RenderFrame(good, ContactPhoto::EnhancedKind(8), kFrame),
              ContactPhoto::RenderFrame(good, 0, kFrame));
}

TEST_F(ContactPhotoTest, FramesMatchTheGoldens)
{
    struct Case {
        const char* name;
        QByteArray photo;
        int kind;
    };
    // The frame is 140 x 120, so the wide photo is limited by its width and the tall one by its
    // height.
    const Case cases[] = {
        {"photo-none", QByteArray(), 0},
        {"photo-wide", Bmp(Picture(200, 80)), 0},
        {"photo-tall", Bmp(Picture(60, 150)), 0},
        {"photo-enhanced-4", Bmp(Picture(200, 150)), ContactPhoto::EnhancedKind(4)},
        {"photo-metafile", Metafile(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(GoldenImage::Matches(ContactPhoto::RenderFrame(c.photo, c.kind, kFrame),
                                         QStringLiteral(CARDENO_TEST_DATA), QLatin1String(c.name), {2, 0.002}));
    }
}

TEST_F(ContactPhotoTest, KeptFramesFollowNewPhotosAndBooks)
{
    const QByteArray first = Bmp(Picture(50, 40)), second = Bmp(Picture(40, 50));
    Store(first, 0);
    const QSize size = m_form->GetDlgItem(CDBInputDlg::kPhotoFrame)->size();
    EXPECT_EQ(m_form->GetPhotoFrameImage(), ContactPhoto::RenderFrame(first, 0, size));
    Command(CnCmd::FormNext);
    EXPECT_EQ(m_form->GetPhotoFrameImage(), ContactPhoto::RenderFrame(QByteArray(), 0, size));
    Command(CnCmd::FormPrevious);
    EXPECT_EQ(m_form->GetPhotoFrameImage(), ContactPhoto::RenderFrame(first, 0, size));
    // One frame for the contact with the photo and one for the contact without; coming back to the
    // first adds none.
    EXPECT_EQ(m_form->GetPhotoCache().Count(), 2);

    // Replaced from a file: the frame shows the new photo at once.
    FromFile(QStringLiteral("second.bmp"), Encoded(Picture(40, 50), "bmp"));
    // Read back from the contact, because the frame is painted from the stored bytes, and these
    // need not equal the bytes of the file.
    const QByteArray stored = Photo().first;
    ASSERT_TRUE(stored.startsWith("BM"));
    EXPECT_EQ(m_form->GetPhotoFrameImage(), ContactPhoto::RenderFrame(stored, 0, size));

    // Another book whose contact has the same INDEX.
    LxVariant index;
    // The current contact's key, given below to a new row of the Personal table in the same file,
    // so that the two books share an INDEX.
    ASSERT_TRUE(Ctl()->GetBookmark(index, FALSE));
    Sql(m_file, QStringLiteral("INSERT INTO Personal (\"INDEX\", \"Last Name\") VALUES (%1, 'Other')")
                    .arg(index.ToInt64().value_or(0)));
    Doc()->SetTable(QStringLiteral("Personal"));
    ASSERT_TRUE(Doc()->Requery());
    // Saves through the document, not through the form's command. The Requery before it matters:
    // it makes the new Personal row current, and the photo goes to the current contact.
    ASSERT_TRUE(Doc()->SavePhoto(reinterpret_cast<const uint8_t*>(second.constData()), int(second.size()), 0));
    Doc()->SetTable(QStringLiteral("Business"));
    ASSERT_TRUE(Doc()->Requery());
    m_form->GetPhotoFrameImage();
    Doc()->SetTable(QStringLiteral("Personal"));
    ASSERT_TRUE(Doc()->Requery());
    EXPECT_EQ(m_form->GetPhotoFrameImage(), ContactPhoto::RenderFrame(second, 0, size));
}

}  // namespace
