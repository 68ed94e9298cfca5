// The image object: picture data and geometry, its archive record and package element, the
// first-generation records it is rebuilt from, and what damaged stored pictures leave.
#include "layout/ObjectTestSupport.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "common/MessageRecorder.h"
#include "common/MetafileWriter.h"
#include "common/TestStrings.h"
#include "DibTestSupport.h"
#include "graphics/BitmapObj.h"
#include "graphics/BitmapPanel.h"
#include "platform/DibHelpers.h"
#include "platform/ImageFileFormat.h"
#include "graphics/ImageFileLoader.h"
#include "layout/LxObjList.h"
#include "layout/LxObjTree.h"
#include "layout/files/LayoutXml.h"
#include "platform/LxImageBlock.h"
#include "platform/LxZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

namespace {

// Checks what a picture does to an image object's kind, size, frame and visible part, and what
// survives when the object is written and read again. The fixture sets the screen to 96 dpi, and
// the ImageSize setting decides how pixels become layout units. Where stored bytes matter they are
// built by hand, as in ClassRecord and LegacyRecord, and read through the loading code. Frame,
// placement and source rectangle are tied together, so a change in scaling moves expected values
// in several tests. The last tests cover import normalising, the panel's values and JPEG decoding.
TestStrings::Add bitmapStrings{
    {6501, QStringLiteral("Image")},
    {CnStr::UnreadablePicture, QStringLiteral("%1\nNon-corresponding format, or the format is incorrect.")}};

// A 24-bit picture whose pixel (x, y) from the top is (x, y, 7), at the given resolution.
QByteArray Dib(int w, int h, LONG pelsPerMeter = 0)
{
    LxPackedDib dib = LxPackedDib::Create(w, h, 24, 0, pelsPerMeter, pelsPerMeter);
    const auto l = dib.Check();
    // Rows are stored from the bottom up, so row y from the top is stored row h - 1 - y. Pixels
    // are blue, green, red; the position is cut to a byte, so column 299 of a 300-pixel row holds
    // 43.
    for (int y = 0; y < h; ++y) {
        BYTE* row = dib.StoredRow(*l, h - 1 - y);
        for (int x = 0; x < w; ++x)
            row[3 * x] = 7, row[3 * x + 1] = BYTE(y), row[3 * x + 2] = BYTE(x);
    }
    return dib.Bytes();
}

// The writer's result is not checked, so a format it cannot write would show up only later, as
// bytes that do not decode. JPEG is lossy, so tests compare the encoded bytes or a decoded copy,
// not the source image.
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// The colour changes along both axes, so a picture that was turned or flipped by mistake does not
// match.
QImage GradientImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    return image;
}

// Answers -1, -1 when there is no readable header, a size that no expected value uses.
LxSize DibSize(const QByteArray& bytes)
{
    const auto info = GetDibInfoHeader(LxPackedDib(bytes));
    return info ? LxSize(info->biWidth, info->biHeight) : LxSize(-1, -1);
}

// The screen resolution is static in CBitmapObj and would leak into other tests, so SetUp fixes it
// and TearDown puts back the empty size before the base class cleans up.
class BitmapObjTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        CBitmapObj::SetScreenResolution(LxSize(96, 96));
    }
    void TearDown() override
    {
        CBitmapObj::SetScreenResolution(LxSize());
        ObjectTest::TearDown();
    }
    // The values used here: 0 asks for twice the screen's resolution, 2 for the picture's own and
    // 7 for a fixed 360 dpi.
    static void SetImageSize(int value)
    {
        LxProfile::Instance().WriteProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("ImageSize"), value);
    }
    // A failed open is recorded as a test failure, but the path is still returned. The file is
    // closed when f goes out of scope, so the caller can read it at once.
    QString WriteFile(const char* name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

// ---- Data and geometry ---------------------------------------------------------------------

TEST_F(BitmapObjTest, NewObjectDefaultsAndNaturalSizes)
{
    // Four units wide counts as empty although the object is 100 high; the 5 by 5 rectangle set
    // below does not.
    CBitmapObj obj(RECT(0, 0, 4, 100));
    EXPECT_EQ(obj.m_pen.lopnStyle, PS_NULL);
    EXPECT_EQ(obj.m_nEffect, CnCmd::EffectNone);
    EXPECT_EQ(obj.m_nBrightness, 50);
    EXPECT_EQ(obj.m_nContrast, 50);
    EXPECT_EQ(obj.m_nPhotoIndex, 4);
    EXPECT_EQ(obj.m_bFirstMerge, 1);
    EXPECT_EQ(obj.m_clrTransparent, COLORREF(0xFFFFFF));
    EXPECT_EQ(obj.GetImageSize(), LxSize(48, 48));
    EXPECT_EQ(obj.QueryInt(LxQuery::IsEmpty), 1);
    obj.SetRect(RECT(0, 0, 5, 5));
    EXPECT_EQ(obj.QueryInt(LxQuery::IsEmpty), 0);
    EXPECT_EQ(obj.QueryContentKind(), LxContentKind::Image);
    EXPECT_EQ(obj.GetTypeNameText(), QStringLiteral("Image"));
    const auto& palette = CImageObj::SharedPalette();
    ASSERT_EQ(palette.size(), 224u);
    EXPECT_EQ(palette[215], (PALETTEENTRY{255, 255, 255, 0}));
    EXPECT_EQ(palette[223], (PALETTEENTRY{192, 192, 192, 0}));
    EXPECT_EQ(palette[216], (PALETTEENTRY{0, 0, 128, 0}));

    metafile::WmfWriter wmf(QRect(0, 0, 2000, 1000), 1000);
    const QByteArray emf = metafile::EmfWriter(QRect(0, 0, 2540, 1270)).Finish();
    // Metafile sizes are in layout units, 720 to the inch: 2000 at 1000 per inch is 2 inches or
    // 1440, and the EMF's 2540 hundredths of a millimetre are 1 inch or 720. Bitmaps answer in
    // pixels.
    const struct {
        QByteArray data;
        int kind;
        LxSize size;
    } cases[] = {
        {wmf.Finish(), CBitmapObj::KindPlaceable, LxSize(1440, 720)},
        {emf, CBitmapObj::KindEnhanced, LxSize(720, 360)},
        {Dib(300, 150), CBitmapObj::KindBitmap, LxSize(300, 150)},
        // A size by kind beyond the block: unusable, as no data.
        {emf.left(60), CBitmapObj::KindNone, LxSize(48, 48)},
        {Dib(300, 150).left(400), CBitmapObj::KindNone, LxSize(48, 48)},
    };
    // One object takes the cases in turn, so the damaged ones at the end also show that no kind or
    // size is left over from a good picture.
    for (const auto& c : cases) {
        obj.SetImageData(c.data);
        EXPECT_EQ(obj.GetImageKind(), c.kind);
        EXPECT_EQ(obj.GetImageSize(), c.size);
    }
}

TEST_F(BitmapObjTest, FrameFollowsTheResolutionAndTheSavedFrame)
{
    SetImageSize(2);
    CBitmapObj obj(RECT(0, 0, 10, 10));
    // 5906 pixels per metre times 0.0254 is 150 dpi when rounded. The 300 by 150 pixels are then 2
    // by 1 inches, or 1440 by 720 units.
    obj.SetImageData(Dib(300, 150, 5906));  // 150 dpi
    ASSERT_EQ(obj.GetImageResolution(), LxSize(150, 150));
    ASSERT_EQ(obj.UpdateOriginalData(TRUE), 1);
    EXPECT_EQ(obj.m_rect, RECT(0, 0, 1440, 720));
    EXPECT_EQ(obj.m_rcPlacement, obj.m_rect);
    EXPECT_EQ(obj.m_rcSource, RECT(0, 0, 300, 150));

    // With a saved frame the picture is fitted into it. A 2:1 picture in a 720 square is 360 high,
    // and centring leaves (720 - 360) / 2 = 180 above it.
    obj.m_rcSaved = RECT(0, 0, 720, 720);
    obj.m_byAnchor = LxAnchor::Center;
    obj.FitFrameToImage();
    EXPECT_EQ(obj.m_rect, RECT(0, 180, 720, 540));

    // Twice the screen's resolution, and the fixed 360.
    SetImageSize(0);
    EXPECT_EQ(obj.GetImageResolution(), LxSize(192, 192));
    SetImageSize(7);
    EXPECT_EQ(obj.GetImageResolution(), LxSize(360, 360));
}

TEST_F(BitmapObjTest, TrimmingDragStopsAtTheLimits)
{
    CBitmapObj obj(RECT(0, 0, 1440, 720));
    obj.SetImageData(Dib(300, 150));
    // Passing FALSE leaves the frame as it is, which the limits below rely on.
    obj.UpdateOriginalData(FALSE);
    obj.m_rcPlacement = obj.m_rect;
    // Past the right edge: 50 units before it; outward: the placement's edge.
    obj.MoveHandleTo(4, 2000, 0, 2);
    EXPECT_TRUE(obj.m_bTrimming);
    EXPECT_EQ(obj.m_rect, RECT(1390, 0, 1440, 720));
    // Handle 4 moves the left edge. The placement is the whole picture's rectangle, so the frame
    // cannot be pulled out past it.
    obj.MoveHandleTo(4, -300, 0, 2);
    EXPECT_EQ(obj.m_rect, RECT(0, 0, 1440, 720));
    obj.MoveHandleTo(8, 720, 360, 2);
    EXPECT_EQ(obj.m_rect, RECT(0, 0, 720, 360));
    // The placement shows 300 pixels over 1440 units, 4.8 units each: 720 / 4.8 = 150 and 360 /
    // 4.8 = 75.
    EXPECT_EQ(obj.m_rcSource, RECT(0, 0, 150, 75));
    // A plain resize keeps the visible pixels and moves the whole picture with them.
    obj.SetRect(RECT(0, 0, 360, 180));
    EXPECT_EQ(obj.m_rcSource, RECT(0, 0, 150, 75));
    // The frame shrank to half, so the placement of 1440 by 720 halves as well and the scale of
    // the two stays equal.
    EXPECT_EQ(obj.m_rcPlacement, RECT(0, 0, 720, 360));
    // Query 5: the natural size of the visible part.
    SetImageSize(7);
    RECT natural;
    ASSERT_EQ(obj.QueryDisplayRect(natural), 1);
    // The visible 150 by 75 pixels at 360 dpi are 300 by 150 units. The query only reports this;
    // the check below makes sure that the frame has not moved.
    EXPECT_EQ(natural, RECT(0, 0, 300, 150));
    EXPECT_EQ(obj.m_rect, RECT(0, 0, 360, 180));
}

TEST_F(BitmapObjTest, TurningMetafilesAndBitmaps)
{
    const QByteArray wmf = metafile::WmfWriter(QRect(0, 0, 2000, 1000), 1000).Finish();
    CBitmapObj meta;
    meta.SetImageData(wmf);
    meta.SetRect(RECT(0, 0, 1440, 720));
    ASSERT_TRUE(meta.Rotate(90));
    // The frame turns about its centre at 720, 360. Its sides change places to 720 by 1440, which
    // gives 360 to 1080 across and -360 to 1080 down.
    EXPECT_EQ(meta.m_rect, RECT(360, -360, 1080, 1080));
    // A metafile is turned by its angle alone and its bytes stay the same, whereas a bitmap has
    // its pixels turned.
    EXPECT_EQ(meta.m_imageData, wmf);
    // Asking for the angle the object already has is refused.
    EXPECT_FALSE(meta.Rotate(90));

    CBitmapObj bitmap(RECT(0, 0, 400, 200));
    bitmap.SetImageData(Dib(4, 2));
    bitmap.UpdateOriginalData(FALSE);
    bitmap.m_bTrimming = 1;
    // Only the left 2 of 4 columns are visible, so the frame set below covers the left 200 units
    // of the 400-unit placement.
    bitmap.m_rcSource = RECT(0, 0, 2, 2);
    bitmap.m_rcPlacement = RECT(0, 0, 400, 200);
    bitmap.SetFrame(POINT(0, 0), POINT(200, 200), 2);
    ASSERT_TRUE(bitmap.Rotate(90));
    EXPECT_EQ(DibSize(bitmap.m_imageData), LxSize(2, 4));
    // The left half of the picture is its top half once turned clockwise.
    EXPECT_EQ(bitmap.m_rcSource, RECT(0, 0, 2, 2));
    // The placement turns about the frame's centre at 100, 100. Its own centre moves from 200, 100
    // to 100, 200, and its sides become 200 by 400.
    EXPECT_EQ(bitmap.m_rcPlacement, RECT(0, 0, 200, 400));
    EXPECT_EQ(bitmap.m_rect, RECT(0, 0, 200, 200));
    EXPECT_EQ(bitmap.m_nAngle, 90);
    // The original bytes keep the picture as loaded.
    EXPECT_EQ(DibSize(bitmap.m_originalBytes), LxSize(4, 2));
}

TEST_F(BitmapObjTest, CopiesShareTheirBlocksAndTheirChangesStayApart)
{
    CBitmapObj obj(RECT(0, 0, 100, 100));
    obj.SetImageData(Dib(8, 8));
    obj.UpdateOriginalData(FALSE);
    obj.m_effectCache = Dib(8, 8);
    obj.m_nEffect = CnCmd::EffectSepia;
    obj.m_strOriginalName = QStringLiteral("/pictures/cat.bmp");
    // Made from pointer and size to get a separate copy. A plain QByteArray copy would share the
    // block, and a write in place would then change both sides of the comparison.
    const QByteArray pixels(obj.m_imageData.constData(), obj.m_imageData.size());
    std::unique_ptr<CBitmapObj> copy(static_cast<CBitmapObj*>(obj.Clone().release()));
    // An undo copy holds the same blocks, not copies of them.
    EXPECT_EQ(copy->m_imageData.constData(), obj.m_imageData.constData());
    EXPECT_EQ(copy->m_originalBytes.constData(), obj.m_originalBytes.constData());
    EXPECT_EQ(copy->m_nEffect, CnCmd::EffectSepia);
    EXPECT_EQ(copy->m_strOriginalName, obj.m_strOriginalName);
    // The cached effect is not cloned; the copy works it out again when asked.
    EXPECT_TRUE(copy->m_effectCache.isEmpty());
    // The copy's effect is worked out of its picture in place: the original's stays as it was.
    copy->EnsureEffectCache();
    ASSERT_FALSE(copy->m_effectCache.isEmpty());
    EXPECT_NE(copy->m_effectCache, pixels);
    EXPECT_EQ(obj.m_imageData, pixels);
    EXPECT_EQ(copy->m_imageData, pixels);
    copy->m_nEffect = CnCmd::EffectInvert;
    // The copy takes on a style of its own, which must leave the original's cache and effect
    // alone.
    copy->CopyStyle(copy.get(), 0xFFFFFFFFu);
    EXPECT_FALSE(obj.m_effectCache.isEmpty());
    EXPECT_EQ(obj.m_nEffect, CnCmd::EffectSepia);
}

TEST_F(BitmapObjTest, LoadingKeepsTheNameOnlyWithThePictureAndTheJpegOnlyFromItsFile)
{
    SetImageSize(7);
    const QByteArray jpeg = Encoded(GradientImage(40, 20), "jpeg");
    const QString jpegPath = WriteFile("photo.jpg", jpeg);
    CBitmapObj obj(RECT(0, 0, 10, 10));
    ASSERT_EQ(obj.LoadFromFile(&jpegPath), 1);
    EXPECT_EQ(obj.m_originalBytes, jpeg);
    EXPECT_EQ(obj.m_strOriginalName, jpegPath);
    // At the fixed 360 dpi a pixel is 2 layout units, so 40 by 20 pixels make 80 by 40.
    EXPECT_EQ(obj.m_rect, RECT(0, 0, 80, 40));

    const QString bad = WriteFile("broken.png", QByteArray("not a picture at all"));
    {
        // The recorder lives only for this failed load, so the message count belongs to that load
        // alone.
        MessageRecorder messages;
        EXPECT_EQ(obj.LoadFromFile(&bad), 0);
        ASSERT_EQ(messages.messages.size(), 1u);
        // The message names the file without its folder, though LoadFromFile was given the full
        // path.
        EXPECT_EQ(messages.messages[0].text,
                  QStringLiteral("broken.png\nNon-corresponding format, or the format is incorrect."));
    }
    // A failed load leaves the former picture and its name together; neither may change without
    // the other.
    EXPECT_EQ(obj.m_strOriginalName, jpegPath);
    EXPECT_EQ(obj.m_originalBytes, jpeg);

    // A pasted picture in an object that came from a JPEG keeps the pasted pixels, not the file.
    ASSERT_EQ(obj.SetFromBitmapHandle(GradientImage(6, 3), POINT(0, 0), POINT(60, 30)), 1);
    EXPECT_EQ(DetectImageDataFormat(obj.m_originalBytes), int(IMAGE_FORMAT_BMP));
    // What is stored has to be the pasted 6 by 3 picture. Left-over JPEG bytes would bring the old
    // photo back when the layout is opened.
    EXPECT_EQ(DibSize(obj.PictureBytesToStore()), LxSize(6, 3));
}

// ---- Archive -------------------------------------------------------------------------------

TEST_F(BitmapObjTest, ArchiveRecordByteForByte)
{
    CBitmapObj obj(RECT(1, 2, 3, 4));
    obj.m_strOriginalName = QStringLiteral("a");
    obj.m_nAlignInText = 3;
    obj.m_clrTransparent = 0x00112233;
    obj.m_bTrimming = 1;
    obj.m_nClipShape = 6;
    obj.m_rcPlacement = RECT(-1, 2, 300, 400);
    obj.m_rcSource = RECT(10, 20, 110, 220);
    obj.m_bTransparent = 1;
    obj.m_nPhotoIndex = 7;
    obj.m_nEffect = CnCmd::EffectMonochrome;
    const QByteArray record = WriteBaseRecord(obj, 81);
    // A plain base object with the same values produces just the base part of the record. Cutting
    // that off leaves the image object's own fields to compare.
    CLxObj base(obj.m_rect);
    base.CopyFrom(obj);
    const QByteArray baseRecord = WriteBaseRecord(base, 81);
    ASSERT_TRUE(record.startsWith(baseRecord));
    // Numbers are little-endian. The flags combine photo index 7 and the transparent flag 1 into
    // 0x71, and a length of zero stands where the picture's bytes would follow.
    const QByteArray tail = QByteArray::fromHex(
        "0100" "fffeff01" "6100" "03000000"                  // version, name "a", alignment
        "0100" "33221100" "0100" "06000000" "0100"           // version, colour, trimming, shape, frame
        "ffffffff02000000" "2c010000" "90010000" "0000"      // placement, reserved
        "0a000000140000006e000000dc000000" "00000000"        // source, no picture
        "71000000" "748d0000" "32000000" "32000000" "0100")  // flags, effect, brightness, contrast, first merge
        + _MONO_SETTINGS().ToBytes();
    EXPECT_EQ(record.mid(baseRecord.size()).toHex(), tail.toHex());
}

TEST_F(BitmapObjTest, JpegTravelsAsItsBytesInsideTheBlockAndIsTurnedOnRead)
{
    const QByteArray jpeg = Encoded(GradientImage(40, 20), "jpeg");
    CBitmapObj obj(RECT(0, 0, 200, 100));
    obj.m_originalBytes = jpeg;
    obj.SetImageData(DecodeRasterData(jpeg));
    // Turns the decoded pixels only; the JPEG bytes stay as they were loaded, which is what the
    // record must contain.
    ASSERT_TRUE(obj.Rotate(90));
    const QByteArray record = WriteBaseRecord(obj, 81);
    const qsizetype marker = record.indexOf(LxImageBlock::Marker);
    // The block's length is the DWORD just before the marker, so there must be at least four bytes
    // in front of it.
    ASSERT_GT(marker, 4);
    const quint32 length = qFromLittleEndian<quint32>(record.constData() + marker - 4);
    EXPECT_EQ(LxImageBlock::Expand(record.mid(marker, length)), jpeg);

    std::unique_ptr<CLxObj> read = ArchiveRoundTrip(obj, 81, &m_doc);
    auto* back = dynamic_cast<CBitmapObj*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_originalBytes, jpeg);
    EXPECT_EQ(back->m_nAngle, 90);
    // The JPEG in the record is still 40 by 20. The reader turns it by the stored angle, which
    // gives 20 by 40.
    EXPECT_EQ(DibSize(back->m_imageData), LxSize(20, 40));
    EXPECT_EQ(back->m_rcSaved, back->m_rect);
}

TEST_F(BitmapObjTest, DecodedPicturesComeBackAsBitmapsAtAngleZero)
{
    SetImageSize(7);
    const QString png = WriteFile("p.png", Encoded(GradientImage(12, 6), "png"));
    CBitmapObj obj(RECT(0, 0, 10, 10));
    ASSERT_EQ(obj.LoadFromFile(&png), 1);
    ASSERT_TRUE(obj.Rotate(90));
    std::unique_ptr<CLxObj> read = ArchiveRoundTrip(obj, 81, &m_doc);
    auto* back = dynamic_cast<CBitmapObj*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_imageData, obj.m_imageData);
    EXPECT_EQ(DibSize(back->m_imageData), LxSize(6, 12));
    // The record holds the pixels already turned, 6 by 12. An angle of 90 read back with them
    // would mean a second turn.
    EXPECT_EQ(back->m_nAngle, 0);
}

// A record of a class with the given schema, written the way the framework writes a new class.
QByteArray ClassRecord(const char* name, WORD schema, const QByteArray& body)
{
    // The tag 0xFFFF announces a class not seen before in the archive. The schema, the length of
    // the name and the name follow, the numbers as little-endian words.
    QByteArray b = QByteArray::fromHex("ffff");
    b.append(char(schema & 0xFF)).append(char(schema >> 8));
    const QByteArray n(name);
    // The high byte of the length is written as zero, so the name must be shorter than 256
    // characters.
    b.append(char(n.size())).append('\0').append(n);
    return b + body;
}

// Defaults for a framed picture record. Fields that a schema lacks are left out by LegacyRecord,
// so setting them for an older schema has no effect.
struct LegacyFields {
    WORD frame = 1;
    DWORD kind = 0;
    QByteArray block;
    DWORD flags = 0x31;  // transparent, photo index 3
    DWORD align = 4;
    DWORD effect = CnCmd::EffectSepia, brightness = 60, contrast = 70;
};

QByteArray LegacyRecord(int schema, const LegacyFields& f)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar << WORD(0) << DWORD(0) << DWORD(0) << DWORD(0x00FF00FF) << WORD(1) << DWORD(2) << WORD(f.frame);
    // Three rectangles in a row. The last one, 0, 0, 30, 15, is the visible part of the picture
    // and comes back as m_rcSource.
    for (LONG v : {0, 0, 720, 360, 0, 0, 0, 0, 0, 0, 30, 15})
        ar << v;
    ar << f.kind << DWORD(f.block.size());
    ar.Write(f.block.constData(), UINT(f.block.size()));
    ar.WriteUnicodeString(QStringLiteral("C:\\pictures\\old.bmp"));
    // The flags are written for each schema, but the cases for schemas 0 and 1 expect them to be
    // ignored: transparent 0 and photo index 4, not 1 and 3.
    ar << DWORD(0) << DWORD(0) << DWORD(0) << f.flags;
    if (schema >= 1)
        ar << f.align;
    if (schema == 2) {
        ar << f.effect << f.brightness << f.contrast;
        _MONO_SETTINGS mono;
        // Differs from the default of 128, so a test can tell whether the settings were read or
        // left alone.
        mono.wThreshold = 99;
        const QByteArray m = mono.ToBytes();
        ar.Write(m.constData(), UINT(m.size()));
    }
    // Closing flushes what the archive still buffers; taking the buffer's data earlier could lose
    // the end of the record.
    ar.Close();
    return buffer.data();
}

// The first-generation object read by class name, then replaced as a load ends.
CLxObj* ReadLegacy(int schema, const LegacyFields& f, CLxObj& base, CLxObjList& list, CLxDoc* doc)
{
    const QByteArray bytes = ClassRecord("CImageObj", WORD(schema), WriteBaseRecord(base, 81) + LegacyRecord(schema, f));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    // The version has to be set before the object is read, and it matches the 81 with which the
    // base record was written.
    ar.SetFormatVersion(81);
    ar.m_pDocument = doc;
    // Reading yields the first-generation object, which goes into the list because the replacement
    // below works on list entries.
    list.AddTail(static_cast<CLxObj*>(ar.ReadNewObject(RUNTIME_CLASS(CLxObj))));
    QueryObjectTree(list, LxQuery::ReplaceAfterLoad);
    // Taken from the list again, since the object read above may have been replaced. The list
    // holds the result, and the caller ends with DeleteAll.
    return list.GetAt(0);
}

TEST_F(BitmapObjTest, FirstGenerationRecordsBecomeImageObjects)
{
    CLxObj base(RECT(0, 0, 720, 360));
    base.m_pen = LOGPEN{PS_SOLID, {10, 10}, 0};
    // Schemas 0 and 1 have no effect field of their own; with this value in the base record their
    // cases expect EffectInvert.
    base.m_nRop2 = 4;
    base.m_nAngle = 0;
    const struct {
        int schema;
        WORD frame;
        LONG penWidth;
        UINT penStyle;
        int align, effect, brightness, photoIndex, transparent;
    } cases[] = {
        {0, 1, 5, PS_SOLID, 0, CnCmd::EffectInvert, 50, 4, 0},
        {1, 0, 5, PS_NULL, 4, CnCmd::EffectInvert, 50, 4, 0},
        {2, 1, 10, PS_SOLID, 4, CnCmd::EffectSepia, 60, 3, 1},
    };
    // The frame flag of 0 turns the pen off, schema 0 has no alignment and gets 0, and the pen
    // width of 10 is kept only by schema 2; the older ones halve it to 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schema);
        LegacyFields f;
        f.frame = c.frame;
        f.block = Dib(30, 15);
        CLxObjList list;
        auto* obj = dynamic_cast<CBitmapObj*>(ReadLegacy(c.schema, f, base, list, &m_doc));
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->m_pen.lopnWidth.x, c.penWidth);
        EXPECT_EQ(obj->m_pen.lopnStyle, c.penStyle);
        EXPECT_EQ(obj->m_brush.lbStyle, BS_HOLLOW);
        EXPECT_EQ(obj->m_nAlignInText, c.align);
        EXPECT_EQ(obj->m_nEffect, c.effect);
        EXPECT_EQ(obj->m_nBrightness, c.brightness);
        EXPECT_EQ(obj->m_nPhotoIndex, c.photoIndex);
        EXPECT_EQ(obj->m_bTransparent, c.transparent);
        EXPECT_EQ(obj->m_clrTransparent, COLORREF(0x00FF00FF));
        EXPECT_EQ(obj->m_nClipShape, 2);
        EXPECT_EQ(obj->m_rcSource, RECT(0, 0, 30, 15));
        EXPECT_EQ(obj->m_imageData, f.block);
        EXPECT_EQ(obj->m_strOriginalName, QStringLiteral("C:\\pictures\\old.bmp"));
        EXPECT_EQ(obj->m_mono.wThreshold, c.schema == 2 ? 99 : 128);
        list.DeleteAll();
    }
}

TEST_F(BitmapObjTest, FirstGenerationMarkerBlocksAndClipArt)
{
    CLxObj base(RECT(0, 0, 720, 360));
    // The angle is part of the base record. It tells the reader to turn a JPEG, whose bytes are
    // stored unturned, while the expanded bitmap below is taken as it is.
    base.m_nAngle = 90;
    const QByteArray jpeg = Encoded(GradientImage(40, 20), "jpeg");
    const QByteArray bmp = Dib(30, 15);
    {
        LegacyFields f;
        f.block = LxImageBlock::Compress(jpeg);
        CLxObjList list;
        auto* obj = dynamic_cast<CBitmapObj*>(ReadLegacy(2, f, base, list, &m_doc));
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->m_originalBytes, jpeg);
        EXPECT_EQ(DibSize(obj->m_imageData), LxSize(20, 40));
        EXPECT_EQ(obj->m_nAngle, 90);
        list.DeleteAll();
    }
    {
        LegacyFields f;
        f.block = LxImageBlock::Compress(bmp);
        CLxObjList list;
        auto* obj = dynamic_cast<CBitmapObj*>(ReadLegacy(2, f, base, list, &m_doc));
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->m_imageData, bmp);
        // Only the JPEG is kept as original bytes; a bitmap block ends up in m_imageData alone.
        EXPECT_TRUE(obj->m_originalBytes.isEmpty());
        list.DeleteAll();
    }
    {
        LegacyFields f;
        // Kind 2 marks clip art, so the replacement is an object of another class that takes over
        // the frame and angle.
        f.kind = 2;
        CLxObjList list;
        CLxObj* obj = ReadLegacy(2, f, base, list, &m_doc);
        ASSERT_TRUE(obj);
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, "CClipartObj");
        EXPECT_EQ(obj->m_rect, RECT(0, 0, 720, 360));
        EXPECT_EQ(obj->m_nAngle, 90);
        // The new object must take the old one's place in the list, not be added next to it.
        EXPECT_EQ(list.GetCount(), 1);
        list.DeleteAll();
    }
}

TEST_F(BitmapObjTest, DamagedArchivesFailWithTheirCauseOrOpenEmpty)
{
    const QByteArray jpeg = Encoded(GradientImage(40, 20), "jpeg");
    QByteArray lying = LxImageBlock::Compress(jpeg);
    // The declared size follows the 8-byte marker. One byte more than the data expands to is
    // already enough for refusal.
    qToLittleEndian<quint32>(quint32(jpeg.size() + 1), lying.data() + 8);
    CLxObj base(RECT(0, 0, 720, 360));
    // Blocks that do not expand leave an empty picture.
    for (const QByteArray& block : {lying, LxImageBlock::Compress(jpeg).left(40), QByteArray("ZLCWSF01\xff\xff\xff\x7f", 12),
                                    QByteArray("ZLCWSF01")}) {
        LegacyFields f;
        f.block = block;
        CLxObjList list;
        auto* obj = dynamic_cast<CBitmapObj*>(ReadLegacy(2, f, base, list, &m_doc));
        ASSERT_TRUE(obj);
        EXPECT_TRUE(obj->m_imageData.isEmpty());
        EXPECT_EQ(obj->GetImageKind(), CBitmapObj::KindNone);
        list.DeleteAll();
    }
    // Lengths beyond the archive, short records and unknown schemas fail the read.
    LegacyFields f;
    f.block = Dib(4, 4);
    const QByteArray good = ClassRecord("CImageObj", 2, WriteBaseRecord(base, 81) + LegacyRecord(2, f));
    // The length is the DWORD directly before the picture's first byte.
    const qsizetype lengthAt = good.indexOf(f.block) - 4;
    QByteArray beyond = good;
    qToLittleEndian<quint32>(0x7FFFFFF0u, beyond.data() + lengthAt);
    QByteArray badSchema = good;
    // Bytes 0 and 1 are the new-class tag, so byte 2 is the low byte of the schema; 5 is none of
    // the known 0, 1 and 2.
    badSchema[2] = 5;
    const struct {
        QByteArray bytes;
        int cause;
    } cases[] = {
        {beyond, CArchiveException::endOfFile},
        {good.left(good.size() - 10), CArchiveException::endOfFile},
        {badSchema, CArchiveException::badSchema},
    };
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        ar.SetFormatVersion(81);
        try {
            // Deleting the result keeps a read that wrongly succeeds from leaking its object
            // before the failure is reported.
            delete ar.ReadNewObject(RUNTIME_CLASS(CLxObj));
            ADD_FAILURE() << "read without exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

TEST(ImageBlock, ExpandsOnlyWhatItDeclares)
{
    const QByteArray raw = QByteArray(5000, 'x') + QByteArray("tail");
    const QByteArray block = LxImageBlock::Compress(raw);
    ASSERT_TRUE(block.startsWith("ZLCWSF01"));
    EXPECT_EQ(qFromLittleEndian<quint32>(block.constData() + 8), quint32(raw.size()));
    EXPECT_EQ(LxImageBlock::Expand(block), raw);
    // Copies the good block and changes only its declared size, so a refusal can have no other
    // cause.
    const auto declared = [&](quint32 n) {
        QByteArray b = block;
        qToLittleEndian<quint32>(n, b.data() + 8);
        return b;
    };
    // Besides sizes off by one, the bad blocks declare 257 MB, declare more than 1032 times their
    // packed bytes, spell the marker in lower case, or lack their last three bytes.
    for (const QByteArray& bad : {declared(quint32(raw.size()) - 1), declared(quint32(raw.size()) + 1),
                                  declared(257u << 20), declared(quint32(1032 * (block.size() - 12) + 1)),
                                  QByteArray("zlcwsf01") + block.mid(8), block.left(block.size() - 3)})
        EXPECT_TRUE(LxImageBlock::Expand(bad).isNull());
}

// ---- Package -------------------------------------------------------------------------------

LxXmlElement FindElement(LxXmlElement node, const QString& localName)
{
    // Searches depth first, each child before its own descendants, and returns the first match.
    // The start node itself is not compared, and a null element means that nothing was found.
    for (LxXmlElement e = node.FirstChildElement(); !e.IsNull(); e = e.NextSiblingElement()) {
        if (e.LocalName() == localName)
            return e;
        LxXmlElement inner = FindElement(e, localName);
        if (!inner.IsNull())
            return inner;
    }
    return LxXmlElement();
}

TEST_F(BitmapObjTest, PackageAttributesAndDefaults)
{
    CBitmapObj obj(RECT(0, 0, 100, 100));
    obj.m_rcSource = RECT(10, 20, 110, 220);
    obj.m_nEffect = CnCmd::EffectMonochrome;
    obj.m_strOriginalName = QStringLiteral("C:\\pictures\\cat.png");
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("image:image"), writer.body);
    obj.XmlSerialize(&writer.package, element, FALSE);
    const QByteArray xml = writer.Bytes();
    // Ten layout units make a point, so the source rectangle 10, 20, 110, 220 is written as 1pt,
    // 2pt and a size of 10pt by 20pt. The name loses its folder.
    for (const char* text : {"trimOrgX=\"1pt\"", "trimOrgY=\"2pt\"", "trimOrgWidth=\"10pt\"", "trimOrgHeight=\"20pt\"",
                             "effect=\"GLAYSCALE\"", "originalName=\"cat.png\""})
        EXPECT_TRUE(xml.contains(text)) << text;

    CBitmapObj back;
    XmlRoundTrip(obj, back, &m_doc, QStringLiteral("image:image"));
    EXPECT_EQ(back.m_nEffect, CnCmd::EffectMonochrome);
    EXPECT_EQ(back.m_rcSource, obj.m_rcSource);

    // Missing attributes take their defaults, bytes 26-29 of the record are cleared.
    const QByteArray sparse =
        "<lx:document xmlns:lx=\"" + CLayoutPackage::NamespaceURI(QStringLiteral("main")).toUtf8() + "\" xmlns:image=\""
        + CLayoutPackage::NamespaceURI(QStringLiteral("image")).toUtf8()
        + "\"><lx:body><image:image><image:imageStyle><image:mono threshold=\"7\"/>"
          "</image:imageStyle></image:image></lx:body></lx:document>";
    PackageReader reader(&m_doc, sparse);
    ASSERT_TRUE(reader.loaded);
    CBitmapObj mono;
    // Set to values that differ from the defaults, so the comparison below fails if reading only
    // fills in what the element contains.
    mono.m_mono.dwReserved = 0xFFFFFFFF;
    mono.m_mono.byRed = 1;
    mono.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    _MONO_SETTINGS expected;
    expected.wThreshold = 7;
    EXPECT_EQ(mono.m_mono, expected);
    EXPECT_EQ(mono.m_nAlignInText, 1);
    EXPECT_EQ(mono.m_bFirstMerge, 1);
}

// Reopens saved layouts from disk, so the pictures pass through the package's parts as well as its
// XML.
class PackageRoundTrip : public BitmapObjTest {
protected:
    // Saves a layout holding the object and opens it again; the first object read.
    CBitmapObj* SaveAndOpen(CBitmapObj* obj, CLxDoc& loaded, const char* name = "x.lbx")
    {
        CLxDoc doc;
        doc.InitNewDocument(FALSE);
        // The callers create the object with new and never delete it; from here on it belongs to
        // the document. The pointer returned later belongs to loaded, which must outlive it.
        doc.AddObject(obj, FALSE);
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(doc.OnSaveDocument(path));
        EXPECT_TRUE(loaded.OnOpenDocument(path));
        CLxObjList* list = loaded.GetCurrentPageObjList();
        for (int i = 0; i < list->GetCount(); ++i) {
            if (auto* image = dynamic_cast<CBitmapObj*>(list->GetAt(i)))
                return image;
            // An object of another class is reported by name and the search goes on, which tells a
            // wrong type apart from a layout that came back empty.
            ADD_FAILURE() << "read " << list->GetAt(i)->GetRuntimeClass()->m_lpszClassName;
        }
        ADD_FAILURE() << "objects read: " << list->GetCount();
        return nullptr;
    }
};

TEST_F(PackageRoundTrip, JpegPartKeepsItsBytesAndAngle)
{
    const QByteArray jpeg = Encoded(GradientImage(40, 20), "jpeg");
    auto* obj = new CBitmapObj(RECT(0, 0, 200, 100));
    obj->m_originalBytes = jpeg;
    obj->SetImageData(DecodeRasterData(jpeg));
    ASSERT_TRUE(obj->Rotate(90));
    CLxDoc loaded;
    CBitmapObj* back = SaveAndOpen(obj, loaded);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_originalBytes, jpeg);
    EXPECT_EQ(back->m_nAngle, 90);
    // As in the archive, the part holds the unturned JPEG and reading applies the angle.
    EXPECT_EQ(DibSize(back->m_imageData), LxSize(20, 40));
}

TEST_F(PackageRoundTrip, BitmapPartKeepsItsOrientationExceptFromVersionOneZero)
{
    auto* obj = new CBitmapObj(RECT(0, 0, 200, 100));
    obj->SetImageData(Dib(4, 2));
    obj->UpdateOriginalData(FALSE);
    ASSERT_TRUE(obj->Rotate(90));
    const QByteArray turned = obj->m_imageData;
    CLxDoc loaded;
    CBitmapObj* back = SaveAndOpen(obj, loaded);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_nAngle, 90);
    EXPECT_EQ(back->m_imageData, turned);

    // The same element and part read as a version 1.0 package: the picture as stored, angle 0.
    CLayoutPackage package(&m_doc);
    ASSERT_TRUE(package.CreateDomDocument(FALSE));
    // Opens the package that SaveAndOpen has just written under its default name, so that name
    // must stay x.lbx.
    ASSERT_TRUE(package.Load(m_dir.filePath(QStringLiteral("x.lbx"))));
    package.formatVersion = QStringLiteral("1.0");
    LxXmlElement element = FindElement(package.GetBodyElement(), QStringLiteral("image"));
    ASSERT_FALSE(element.IsNull());
    CBitmapObj old;
    old.XmlSerialize(&package, element, TRUE);
    EXPECT_EQ(old.m_nAngle, 0);
    // The part holds the picture unturned, 4 by 2. The current version turns it by the angle on
    // reading; for version 1.0 neither the turn nor the angle is applied.
    EXPECT_EQ(DibSize(old.m_imageData), LxSize(4, 2));
    package.RemoveTempFolder();
}

TEST_F(PackageRoundTrip, MissingOrFakePartsOpenWithAnEmptyPicture)
{
    const struct {
        QByteArray part;
        const char* name;
    } cases[] = {
        {QByteArray("no picture here"), "Object0.jpg"},
        {Dib(4, 4).left(70), "Object0.bmp"},
        {metafile::EmfWriter(QRect(0, 0, 100, 100)).Finish().left(100), "Object0.emf"},
        {QByteArray(), "Object0.png"},  // named but not in the package
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackageWriter writer(&m_doc);
        CBitmapObj obj(RECT(0, 0, 100, 100));
        LxXmlElement element = writer.package.CreateElement(QStringLiteral("image:image"), writer.body);
        obj.XmlSerialize(&writer.package, element, FALSE);
        // The object has no picture of its own, so the element is pointed at the part by hand
        // after it has been written.
        SetStringAttribute(QStringLiteral("fileName"), QString::fromLatin1(c.name),
                           GetChildElement(QStringLiteral("image:imageStyle"), element, 0));
        std::vector<LxZipArchive::Member> members{{QStringLiteral("label.xml"), QString(), writer.Bytes()}};
        // The empty case adds no member, which leaves a file name that leads nowhere.
        if (!c.part.isEmpty())
            members.emplace_back(QString::fromLatin1(c.name), QString(), c.part);
        const QString path = m_dir.filePath(QStringLiteral("fake.lbx"));
        ASSERT_TRUE(LxZipArchive::Create(path, members));

        CLayoutPackage package(&m_doc);
        ASSERT_TRUE(package.CreateDomDocument(FALSE));
        ASSERT_TRUE(package.Load(path));
        CBitmapObj read;
        // Starts with a picture, so the checks prove that reading clears it and not merely that
        // none was loaded.
        read.SetImageData(Dib(2, 2));
        read.XmlSerialize(&package, FindElement(package.GetBodyElement(), QStringLiteral("image")), TRUE);
        EXPECT_TRUE(read.m_imageData.isEmpty());
        EXPECT_EQ(read.GetImageKind(), CBitmapObj::KindNone);
        // The frame is still read, so a bad part costs the picture but not the object's position.
        EXPECT_EQ(read.m_rect, RECT(0, 0, 100, 100));
        package.RemoveTempFolder();
    }
}

// ---- Imported bitmaps and the panel --------------------------------------------------------

TEST(NormalizeImportedDib, FlipsExpandsAndRefuses)
{
    const std::vector<uint32_t> pixels{0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
    const LxPackedDib bottomUp = dibtest::FromValues(3, 2, 24, pixels);
    // A negative height means that rows run from the top down. The result must match the bottom-up
    // DIB byte for byte, header included.
    EXPECT_EQ(NormalizeImportedDib(dibtest::FromValues(3, -2, 24, pixels)).Bytes().toHex(),
              bottomUp.Bytes().toHex());
    EXPECT_EQ(NormalizeImportedDib(bottomUp).Bytes(), bottomUp.Bytes());

    // The 16-bit pixels hold five bits a colour: 0x7C00 is full red and 0x001F full blue. Full
    // five bits widen to at least 0xF8, depending on how the low bits are filled.
    const LxPackedDib wide = NormalizeImportedDib(dibtest::FromValues(2, 1, 16, {0x7C00, 0x001F}));
    ASSERT_EQ(wide.InfoHeader().biBitCount, 24);
    const auto l = wide.Check();
    ASSERT_TRUE(l);
    const BYTE* row = wide.StoredRow(*l, 0);
    EXPECT_GE(row[2], 0xF8);  // red
    EXPECT_EQ(row[0], 0);
    EXPECT_GE(row[3], 0xF8);  // blue
    EXPECT_EQ(row[5], 0);

    EXPECT_TRUE(NormalizeImportedDib(dibtest::FromValues(2, 1, 32, {1, 2})).IsNull());
    // Sixty bytes keep the 54 header bytes but only 6 of the 24 pixel bytes, two rows of 9 padded
    // to 12.
    EXPECT_TRUE(NormalizeImportedDib(LxPackedDib(bottomUp.Bytes().left(60))).IsNull());
}

TEST_F(BitmapObjTest, PanelKeepsItsFifteenValues)
{
    CBitmapPanel panel;
    // Nothing has been saved yet in this test, so the values checked next are the defaults.
    panel.LoadProfile();
    EXPECT_EQ(panel.m_nMonoExchangeMethod, 3);
    EXPECT_EQ(panel.m_nMonoRatioRed, 30);
    EXPECT_EQ(panel.m_clrTransparent, COLORREF(0xFFFFFF));
    panel.m_nEffect = CnCmd::EffectSepia;
    panel.m_nMonoNichi = 200;
    panel.SaveProfile();
    EXPECT_EQ(LxProfile::Instance().GetProfileInt(QStringLiteral("Objects\\Bitmap"), QStringLiteral("MonoNichi"), 0), 200);
    CBitmapPanel again;
    again.LoadProfile();
    EXPECT_EQ(again.m_nEffect, CnCmd::EffectSepia);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        panel.Serialize(ar);
        ar.Close();
    }
    // Both changed values appear here: the effect after the two colours, and 200 as c800. The
    // words 1e00, 3b00 and 0b00 near the end are 30, 59 and 11, which add up to 100.
    EXPECT_EQ(buffer.data().toHex(),
              QByteArray("00000000ffffff00" "768d" "3200" "3200" "0400" "0300" "0100" "c800" "6400" "0000" "1e00" "3b00"
                         "0b00"));
}

}  // namespace

namespace {

// Photos decode straight into DIB rows; the pixels and the resolution are the generic
// decoder's, for colour and grey files.
TEST(JpegDecode, AgreesWithTheGenericDecoder)
{
    QImage colour = GradientImage(37, 21);
    // The two resolutions differ, about 300 and 150 dpi, so swapping the axes would be noticed.
    // The width of 37 also needs a padded row: 111 bytes become 112.
    colour.setDotsPerMeterX(11811);
    colour.setDotsPerMeterY(5906);
    const QImage grey = GradientImage(16, 9).convertToFormat(QImage::Format_Grayscale8);
    for (const QImage& source : {colour, grey}) {
        const QByteArray jpeg = Encoded(source, "jpeg");
        QImage expected = QImage::fromData(jpeg, "jpeg").convertToFormat(QImage::Format_RGB32);
        const LxPackedDib dib(DecodeRasterData(jpeg));
        const auto l = dib.Check();
        ASSERT_TRUE(l);
        ASSERT_EQ(l->bitCount, 24);
        // The sizes must agree before the loop, which uses the DIB's dimensions to read pixels
        // from the expected image.
        ASSERT_EQ(LxSize(l->width, l->height), LxSize(expected.width(), expected.height()));
        for (int y = 0; y < l->height; ++y) {
            // y counts from the top as in QImage, while the DIB's rows are numbered from the
            // bottom.
            const BYTE* row = dib.BottomUpRow(*l, l->height - 1 - y);
            for (int x = 0; x < l->width; ++x)
                ASSERT_EQ(qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]), expected.pixel(x, y)) << x << "," << y;
        }
        EXPECT_EQ(dib.InfoHeader().biXPelsPerMeter, expected.dotsPerMeterX());
        EXPECT_EQ(dib.InfoHeader().biYPelsPerMeter, expected.dotsPerMeterY());
    }
}

}  // namespace
