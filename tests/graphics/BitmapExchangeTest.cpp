// Pictures in and out of image objects: clipboard formats, merged columns, the return-address
// picture and the picture record of the oldest layouts.
#include "ShapeObjectSupport.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "common/MessageRecorder.h"
#include "common/MetafileWriter.h"
#include "common/TestStrings.h"
#include "graphics/BitmapObj.h"
#include "platform/DibHelpers.h"
#include "platform/LxDC.h"
#include "platform/LxMetafile.h"
#include "platform/db/LxVariant.h"

#include <QMimeData>
#include <QtEndian>

#include <random>

namespace {

// Feeds pictures to an image object through mime data, a merge link, the return-address setting
// and the oldest picture record, then checks what the object holds or offers back. FilledDib
// builds bitmaps, LegacyPicture a record whose sizes can be made to disagree, and ValueLink the
// answers of a merge source. Several tests reuse one object across steps, so a step can depend on
// the picture, name or source rectangle left by the one before. The last test repeats the imports
// with seeded damage and draws what was accepted.
TestStrings::Add exchangeStrings{
    {CnStr::DisplayMap, QStringLiteral("0,1,-1,2,3,-1,4,8,5,-1,6,7,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,"
                           "25,26,27")},
    {CnStr::UnreadablePicture, QStringLiteral("%1\nNon-corresponding format, or the format is incorrect.")}};

// The bytes begin with the 14-byte file header, which is why a caller can make a bare DIB with
// mid(14). Only the 24-bit path uses the filled image; at other depths the colour is ignored.
QByteArray FilledDib(int w, int h, int bits = 24)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(20, 120, 220));
    if (bits == 24)
        return CreateDibFromBitmap(image).Bytes();
    LxPackedDib dib = LxPackedDib::Create(w, h, bits, 0);
    return dib.Bytes();
}

// Does no bounds check, so the caller must make sure that the two bytes exist.
int Word(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// A placeable WMF header stores at byte 20 the XOR of the ten 16-bit words before it, so the data
// must hold at least 22 bytes.
bool ChecksumHolds(const QByteArray& placeable)
{
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= Word(placeable, 2 * i);
    return sum == Word(placeable, 20);
}

// A link whose field values the test sets.
class ValueLink : public FakeMergeLink {
public:
    LxVariant GetFieldValue(LxMergeField*, int) override { return value; }
    LxVariant GetFieldValueByIndex(int column, int) override
    {
        // Lets a test check which column the object asked for, not only what it did with the
        // answer.
        askedColumn = column;
        return option;
    }
    LxVariant value;
    LxVariant option;
    int askedColumn = -1;
};

using BitmapExchangeTest = ObjectTest;

TEST_F(BitmapExchangeTest, BareMetafileGetsAPlaceableHeaderFromItsExtent)
{
    metafile::WmfWriter wmf(QRect(0, 0, 10, 10), 1000);
    wmf.Record(0x020C, {1000, 2000});  // SetWindowExt: y, x
    QMimeData data;
    data.setData(QStringLiteral("image/x-wmf"), wmf.Standard());
    CBitmapObj obj(RECT(0, 0, 100, 100));
    EXPECT_EQ(obj.Query(LxQuery::ImageDetail, 0, &data), 3);
    ASSERT_EQ(obj.ImportData(&data, 0, 0), 1);
    ASSERT_EQ(obj.GetImageKind(), CBitmapObj::KindPlaceable);
    // The right edge of the box. The 2000 by 1000 extent becomes 3000 by 1500, in the same
    // proportion, at the 1000 units per inch found at byte 14.
    EXPECT_EQ(Word(obj.m_imageData, 10), 3000);
    EXPECT_EQ(Word(obj.m_imageData, 12), 1500);
    EXPECT_EQ(Word(obj.m_imageData, 14), 1000);
    EXPECT_TRUE(ChecksumHolds(obj.m_imageData));
    // The box is 3 by 1.5 inches; at 720 layout units per inch that makes 2160 by 1080.
    EXPECT_EQ(obj.GetImageSize(), LxSize(2160, 1080));
    EXPECT_EQ(obj.m_pen.lopnStyle, UINT(PS_NULL));
    // Without a window extent the box is square.
    QMimeData square;
    square.setData(QStringLiteral("image/wmf"), metafile::WmfWriter(QRect(0, 0, 10, 10), 1000).Standard());
    ASSERT_EQ(obj.ImportData(&square, 3, 0), 1);
    EXPECT_EQ(obj.GetImageSize(), LxSize(2160, 2160));
}

TEST_F(BitmapExchangeTest, FormatsArePreferredInOrderAndBadDataRefused)
{
    const QByteArray emf = metafile::EmfWriter(QRect(0, 0, 2540, 1270)).Finish();
    QByteArray bmp = FilledDib(8, 4);
    QMimeData both;
    both.setData(QStringLiteral("image/bmp"), bmp);
    // Added after the bitmap, so the EMF wins below by the object's own preference and not by its
    // place in the data.
    both.setData(QStringLiteral("image/emf"), emf);
    CBitmapObj obj(RECT(0, 0, 100, 100));
    ASSERT_EQ(obj.ImportData(&both, 0, 0), 1);
    EXPECT_EQ(obj.GetImageKind(), CBitmapObj::KindEnhanced);
    // A format of 0 leaves the choice to the object; 8 takes the bitmap although the EMF is
    // offered too.
    ASSERT_EQ(obj.ImportData(&both, 8, 0), 1);
    EXPECT_EQ(obj.GetImageKind(), CBitmapObj::KindBitmap);

    // A bare DIB gets its file header.
    QMimeData bare;
    bare.setData(QStringLiteral("image/bmp"), bmp.mid(14));
    ASSERT_EQ(obj.ImportData(&bare, 0, 0), 1);
    EXPECT_EQ(obj.GetImageSize(), LxSize(8, 4));

    // Damaged metafiles keep the picture; a refused bitmap leaves none.
    QMimeData damaged;
    damaged.setData(QStringLiteral("image/x-emf"), emf.left(60));
    EXPECT_EQ(obj.ImportData(&damaged, 0, 0), 0);
    EXPECT_EQ(obj.GetImageKind(), CBitmapObj::KindBitmap);
    QMimeData lying;
    // A WMF header alone takes 18 bytes, so these eight cannot be a whole one, whatever sizes they
    // state.
    lying.setData(QStringLiteral("image/x-wmf"), QByteArray("\x01\x00\x09\x00\xff\xff\xff\x7f", 8));
    EXPECT_EQ(obj.ImportData(&lying, 0, 0), 0);
    EXPECT_EQ(obj.GetImageKind(), CBitmapObj::KindBitmap);
    // In turn: a depth that is not accepted, a DIB cut inside its info header (14 + 26 bytes), and
    // a file mark with nothing behind it.
    for (const QByteArray& bad : {FilledDib(8, 4, 32), bmp.left(40), QByteArray("BM")}) {
        // Loaded again in each round; otherwise the emptiness left by the previous refusal would
        // satisfy the check below.
        obj.SetImageData(bmp);
        QMimeData refused;
        refused.setData(QStringLiteral("image/bmp"), bad);
        EXPECT_EQ(obj.ImportData(&refused, 0, 0), 0);
        EXPECT_TRUE(obj.m_imageData.isEmpty());
    }
    QMimeData text;
    text.setText(QStringLiteral("no picture"));
    EXPECT_EQ(obj.Query(LxQuery::ImageDetail, 0, &text), 0);
    EXPECT_EQ(obj.ImportData(&text, 0, 0), 0);
    // Any picture Qt reads.
    QMimeData image;
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image.setImageData(picture);
    EXPECT_EQ(obj.Query(LxQuery::ImageDetail, 0, &image), 2);
    ASSERT_EQ(obj.ImportData(&image, 0, 0), 1);
    EXPECT_EQ(obj.GetImageSize(), LxSize(5, 3));
    // No data object empties the picture and its name.
    obj.m_strOriginalName = QStringLiteral("x.png");
    EXPECT_EQ(obj.ImportData(nullptr, 0, 0), 1);
    EXPECT_TRUE(obj.m_imageData.isEmpty());
    EXPECT_TRUE(obj.m_strOriginalName.isEmpty());
}

TEST_F(BitmapExchangeTest, RenderOffersEachKindWithAPicture)
{
    CBitmapObj obj(RECT(0, 0, 1440, 720));
    QMimeData none;
    // Having no picture is not a failure: the call returns 1 and simply adds no format.
    EXPECT_EQ(obj.RenderData(0, &none), 1);
    EXPECT_TRUE(none.formats().isEmpty());

    obj.SetImageData(FilledDib(8, 4));
    QMimeData bitmap;
    ASSERT_EQ(obj.RenderData(0, &bitmap), 1);
    EXPECT_EQ(bitmap.data(QStringLiteral("image/bmp")), obj.m_imageData);
    EXPECT_EQ(QImage::fromData(bitmap.data(QStringLiteral("image/png"))).size(), QSize(8, 4));

    obj.SetImageData(metafile::WmfWriter(QRect(0, 0, 2000, 1000), 1000).Finish());
    for (int angle : {0, 90, 270}) {
        // The angle is set directly, so the frame stays 1440 by 720 and only the box in the
        // offered header swaps its sides.
        obj.m_nAngle = angle;
        QMimeData out;
        ASSERT_EQ(obj.RenderData(0, &out), 1);
        const QByteArray wmf = out.data(QStringLiteral("image/x-wmf"));
        // Word and ChecksumHolds read up to byte 22 unchecked, so a shorter result has to end the
        // test here.
        ASSERT_GE(wmf.size(), 22);
        // 1440 x 720 layout units are 5080 x 2540 hundredths of a millimetre.
        const bool turned = angle != 0;
        EXPECT_EQ(Word(wmf, 10), turned ? 2540 : 5080) << angle;
        EXPECT_EQ(Word(wmf, 12), turned ? 5080 : 2540) << angle;
        EXPECT_EQ(Word(wmf, 14), 2540);
        EXPECT_TRUE(ChecksumHolds(wmf));
        EXPECT_TRUE(LxMetafile::CheckChain(wmf));
        EXPECT_FALSE(out.data(QStringLiteral("image/png")).isEmpty());
    }
    obj.m_nAngle = 0;
    const QByteArray emf = metafile::EmfWriter(QRect(0, 0, 2540, 1270)).Finish();
    obj.SetImageData(emf);
    QMimeData enhanced;
    ASSERT_EQ(obj.RenderData(0, &enhanced), 1);
    EXPECT_EQ(enhanced.data(QStringLiteral("image/x-emf")), emf);
}

TEST_F(BitmapExchangeTest, MergedPictures)
{
    ValueLink link;
    CBitmapObj obj(RECT(0, 0, 720, 720));
    obj.SetMergeField(link.GetMergeField(0), 0);
    EXPECT_EQ(obj.m_bFirstMerge, 1);
    obj.SetImageData(FilledDib(40, 20));
    obj.UpdateOriginalData(TRUE);

    // An empty value clears the picture (and with it the name).
    obj.ApplyMergeRecord(&link, FALSE);
    EXPECT_TRUE(obj.m_imageData.isEmpty());
    EXPECT_TRUE(obj.m_strOriginalName.isEmpty());

    // The first merge takes the whole picture; column 27's 0x31 asks for Photo Enhance 3.
    link.value = LxVariant::Bytes(FilledDib(40, 20));
    // The high hex digit is the photo index and the 1 in the low digit turns the effect on. So
    // 0x31 gives EffectPhoto with index 3, while the later 0x20 gives EffectNone with index 2.
    link.option = LxVariant::I4(0x31);
    obj.ApplyMergeRecord(&link, FALSE);
    EXPECT_EQ(obj.GetImageSize(), LxSize(40, 20));
    EXPECT_EQ(obj.m_rcSource, RECT(0, 0, 40, 20));
    EXPECT_EQ(obj.m_bFirstMerge, 0);
    EXPECT_EQ(obj.m_strOriginalName, QStringLiteral("[Name]"));
    EXPECT_EQ(link.askedColumn, 27);
    EXPECT_EQ(obj.m_nEffect, CnCmd::EffectPhoto);
    EXPECT_EQ(obj.m_nPhotoIndex, 3);

    // Later merges carry the visible part over, scaled to the new picture.
    obj.m_bTrimming = 1;
    // The old picture is 40 by 20 and the next one 80 by 40, so the coordinates double: 10, 5, 30,
    // 15 becomes 20, 10, 60, 30.
    obj.m_rcSource = RECT(10, 5, 30, 15);
    link.value = LxVariant::Bytes(FilledDib(80, 40));
    link.option = LxVariant::I4(0x20);
    obj.ApplyMergeRecord(&link, FALSE);
    EXPECT_EQ(obj.m_rcSource, RECT(20, 10, 60, 30));
    EXPECT_EQ(obj.m_nEffect, CnCmd::EffectNone);
    EXPECT_EQ(obj.m_nPhotoIndex, 2);

    // A 32-bit picture is refused and the old one freed.
    link.value = LxVariant::Bytes(FilledDib(8, 8, 32));
    obj.ApplyMergeRecord(&link, FALSE);
    EXPECT_TRUE(obj.m_imageData.isEmpty());

    // A value that is no picture sizes an empty object to one inch and keeps a picture.
    link.value = LxVariant::Str(QStringLiteral("not a picture"));
    // The top left corner stays and both sides become 720 units: 100 + 720 = 820.
    obj.m_rect = RECT(100, 100, 200, 150);
    obj.m_rcSaved = RECT();
    obj.ApplyMergeRecord(&link, FALSE);
    EXPECT_TRUE(obj.m_imageData.isEmpty());
    EXPECT_EQ(obj.m_rect, RECT(100, 100, 820, 820));
    obj.SetImageData(FilledDib(4, 4));
    obj.ApplyMergeRecord(&link, FALSE);
    EXPECT_EQ(obj.GetImageSize(), LxSize(4, 4));
}

TEST_F(BitmapExchangeTest, ReturnAddressPicture)
{
    MessageRecorder messages;
    const QString path = m_dir.filePath(QStringLiteral("sender.png"));
    QImage sender(60, 30, QImage::Format_RGB32);
    sender.fill(Qt::blue);
    ASSERT_TRUE(sender.save(path));
    CBitmapObj obj(RECT(0, 0, 720, 720));
    obj.m_nLock = 0;
    obj.m_strName = QStringLiteral("[@ins_1]");
    EXPECT_EQ(obj.InsertUserInfo(TRUE), 1);  // no path: cleared, still handled
    LxProfile::Instance().WriteProfileString(QStringLiteral("Settings\\ReturnAddress"), QStringLiteral("ImgPath"), path);
    ASSERT_EQ(obj.InsertUserInfo(TRUE), 1);
    EXPECT_EQ(obj.GetImageSize(), LxSize(60, 30));
    // Fitted into the old frame, keeping the picture's proportions.
    EXPECT_EQ(obj.m_rect.Width(), 720);
    EXPECT_NEAR(obj.m_rect.Height(), 360, 2);  // the natural size is rounded first

    CBitmapObj locked(RECT(0, 0, 720, 720));
    locked.m_strName = QStringLiteral("[@INS_1]");
    locked.m_nLock = LxLock::User;
    EXPECT_EQ(locked.InsertUserInfo(TRUE), 0);
    EXPECT_TRUE(locked.m_imageData.isEmpty());
    CBitmapObj other(RECT(0, 0, 720, 720));
    other.m_nLock = 0;
    EXPECT_EQ(other.InsertUserInfo(TRUE), 0);

    LxProfile::Instance().WriteProfileString(QStringLiteral("Settings\\ReturnAddress"), QStringLiteral("ImgPath"),
                                             m_dir.filePath(QStringLiteral("gone.png")));
    // The argument decides what a missing file does: FALSE keeps the picture, TRUE removes it.
    // Both return 1, because the object's name was recognised.
    EXPECT_EQ(obj.InsertUserInfo(FALSE), 1);
    EXPECT_FALSE(obj.m_imageData.isEmpty());
    EXPECT_EQ(obj.InsertUserInfo(TRUE), 1);
    EXPECT_TRUE(obj.m_imageData.isEmpty());
    EXPECT_TRUE(messages.messages.empty());
}

// The oldest format's picture record: two DWORDs, the base record, two DWORDs (the second the
// block's length) and the block: x and y at 4 and 6, the bits' size at 8, then the 1-bit DIB.
QByteArray LegacyPicture(bool trimmed, quint32 statedBits = 0, int cut = 0)
{
    // A statedBits of 0 writes the true size of the bits and another value is written as it
    // stands; cut drops bytes from the end of the block.
    QByteArray record = LegacyBaseRecord(1, 0, 0, 320, 160);
    // Byte 6 turns trimming on, and the four words at 16 are the visible rectangle relative to the
    // block's x and y. With 0, 0, 8, 4 and an origin of 4, 2 the source becomes 4, 2, 12, 6.
    if (trimmed) {
        record[6] = 1;
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<qint16>(qint16(QList<int>{0, 0, 8, 4}[i]), record.data() + 16 + 2 * i);
    }
    const int w = 32, h = 16;
    const quint32 bits = quint32(DibStride(w, 1) * h);
    // A row of 32 one-bit pixels takes 4 bytes, so 16 rows take 64. The 12 bytes of block head,
    // the 40-byte info header and two palette entries put the bits at 60, for 124 bytes in all.
    QByteArray block(12 + 40 + 8 + int(bits), '\0');
    qToLittleEndian<qint16>(4, block.data() + 4);
    qToLittleEndian<qint16>(2, block.data() + 6);
    qToLittleEndian<quint32>(statedBits ? statedBits : bits, block.data() + 8);
    char* info = block.data() + 12;
    qToLittleEndian<quint32>(40, info);
    qToLittleEndian<qint32>(w, info + 4);
    qToLittleEndian<qint32>(h, info + 8);
    qToLittleEndian<quint16>(1, info + 12);
    qToLittleEndian<quint16>(1, info + 14);
    qToLittleEndian<quint32>(0x00FFFFFF, info + 44);  // second colour white
    for (int i = 0; i < int(bits); ++i)
        block[60 + i] = char(i % 3 ? 0xF0 : 0x0F);
    // Must come before the length is written below: the tail then agrees with the shortened block,
    // and only the stated size of the bits contradicts it.
    block.chop(cut);
    QByteArray out(8, '\0');
    out += record;
    QByteArray tail(8, '\0');
    qToLittleEndian<quint32>(quint32(block.size()), tail.data() + 4);
    return out + tail + block;
}

TEST_F(BitmapExchangeTest, OldestFormatPictureRecord)
{
    CBitmapObj plain;
    const QByteArray untrimmed = LegacyPicture(false);
    EXPECT_EQ(ImportLegacyBytes(plain, untrimmed), untrimmed.size());
    EXPECT_EQ(plain.GetImageSize(), LxSize(32, 16));
    EXPECT_EQ(plain.m_bTrimming, 0);
    // Without the trimming flag the block's origin of 4, 2 has no effect.
    EXPECT_EQ(plain.m_rcSource, RECT(0, 0, 32, 16));
    EXPECT_EQ(plain.m_rect, RECT(0, 0, 320, 160));
    const auto info = GetDibInfoHeader(LxPackedDib(plain.m_imageData));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->biBitCount, 1);
    EXPECT_EQ(plain.m_imageData.size(), 62 + 64);

    CBitmapObj trimmed;
    const QByteArray bytes = LegacyPicture(true);
    EXPECT_EQ(ImportLegacyBytes(trimmed, bytes), bytes.size());
    EXPECT_EQ(trimmed.m_bTrimming, 1);
    EXPECT_EQ(trimmed.m_nClipShape, CBitmapObj::Rectangle);
    EXPECT_EQ(trimmed.m_rcSource, RECT(4, 2, 12, 6));

    // Sizes that lie, and short records, are refused without reading past the record.
    for (const QByteArray& bad : {LegacyPicture(false, 0xFFFFFFF0u), LegacyPicture(false, 8), LegacyPicture(false, 0, 10),
                                  untrimmed.left(untrimmed.size() - 1), untrimmed.left(30)}) {
        // The records state far too many bits, state too few (8 of 64), carry a block 10 bytes
        // short, lack their last byte, or end after 30 bytes.
        CBitmapObj obj;
        EXPECT_EQ(ImportLegacyBytes(obj, bad), 0);
        EXPECT_TRUE(obj.m_imageData.isEmpty());
    }
}

}  // namespace

namespace {

// Seeded byte damage to every kind of incoming picture: each is refused or taken whole, and a
// taken one draws, all under the sanitizers.
TEST_F(BitmapExchangeTest, DamagedPicturesAreRefusedOrTakenCleanly)
{
    metafile::WmfWriter wmf(QRect(0, 0, 99, 99), 100);
    wmf.Record(0x020C, {100, 100});
    wmf.Record(0x041B, {60, 60, 10, 10});
    // An empty mime type marks the legacy record, which is read by ImportLegacyBytes and not
    // through mime data.
    const std::pair<QString, QByteArray> seeds[] = {
        {QStringLiteral("image/bmp"), FilledDib(9, 7)},
        {QStringLiteral("image/x-wmf"), wmf.Standard()},
        {QStringLiteral("image/x-wmf"), wmf.Finish()},
        {QStringLiteral("image/x-emf"), metafile::EmfWriter(QRect(0, 0, 2540, 1270)).Finish()},
        {QString(), LegacyPicture(true)},
    };
    // The fixed seed repeats the same damage in each run, so a failing round can be reproduced. An
    // added or removed rng call changes the rounds after it.
    std::mt19937 rng(30);
    QImage page(64, 64, QImage::Format_RGB32);
    for (const auto& [mime, seed] : seeds) {
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = seed;
            const int flips = 1 + int(rng() % 4);
            for (int i = 0; i < flips; ++i)
                bytes[qsizetype(rng() % quint32(bytes.size()))] = char(rng());
            // Removes from 0 to size - 1 bytes, so at least one byte is left.
            if (round % 7 == 0)
                bytes.chop(qsizetype(rng() % quint32(bytes.size())));
            CBitmapObj obj(RECT(0, 0, 480, 480));
            if (mime.isEmpty()) {
                const int consumed = ImportLegacyBytes(obj, bytes);
                EXPECT_TRUE(consumed == 0 || consumed == bytes.size());
            } else {
                QMimeData data;
                data.setData(mime, bytes);
                // A refused import ends the round here, whereas a refused legacy record goes on
                // and draws the object without a picture.
                if (!obj.ImportData(&data, 0, 0))
                    continue;
            }
            page.fill(Qt::white);
            LxDC dc = LxDC::ForImage(page, 96, 96);
            // Window and viewport extents take effect only in a scalable mapping mode, so the mode
            // is set first. The 720 units then span 96 pixels, and the 480-unit object covers the
            // 64-pixel page.
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(720, 720);
            dc.SetViewportExt(96, 96);
            obj.Draw(&dc, 0x40 | 0x400000);
            QMimeData out;
            EXPECT_EQ(obj.RenderData(0, &out), 1);
        }
    }
}

}  // namespace
