// Parts that many objects name. A picture part is read and decoded once a load and every object
// holds the same block; printed, every object is handed the same image made at the printer's
// resolution, so a PDF holds the picture once and no larger than it prints. The pictures an
// older layout stores in each object are shared by their bytes. An embedded item's
// part is read once and its bytes shared.
#include "DibTestSupport.h"
#include "common/MetafileWriter.h"
#include "layout/ObjectTestSupport.h"
#include "layout/files/PicturePackages.h"
#include "platform/LxWorkProbe.h"

#include "graphics/BitmapObj.h"
#include "graphics/LxOleObj.h"
#include "graphics/PreparedImage.h"
#include "layout/LayoutSheet.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxPictureBudget.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/DibHelpers.h"
#include "graphics/ImageFileLoader.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>

namespace {

class PicturePartsTest : public ObjectTest {
protected:
    // A package of one sheet holding `objects` beside the part, loaded for reading.
    std::unique_ptr<CLayoutPackage> Load(const QByteArray& objects, const QString& part, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("parts.lbx"));
        EXPECT_TRUE(PicturePackages::Write(path, objects, part, bytes));
        auto package = std::make_unique<CLayoutPackage>(&m_doc);
        EXPECT_TRUE(package->CreateDomDocument(FALSE));
        EXPECT_TRUE(package->Load(path));
        return package;
    }

    // A metafile part whose one record stretches a picture of 4000 x 4000 one-bit pixels over
    // it, named by 100 objects of a quarter inch side by side.
    std::unique_ptr<CLayoutPackage> LoadHundredMetafileObjects()
    {
        QByteArray objects;
        for (int i = 0; i < 100; ++i)
            objects += PicturePackages::ImageElement(QStringLiteral("Object0.emf"), i * 18, 18, 18);
        const QByteArray emf =
            metafile::StretchedMonoEmf(QRect(0, 0, 2000, 1500), QSize(4000, 4000), QRect(0, 0, 200, 150));
        return Load(objects, QStringLiteral("Object0.emf"), emf);
    }

    // Every object of the package's sheet, read as a T.
    template <class T>
    std::vector<std::unique_ptr<T>> Read(CLayoutPackage& package)
    {
        std::vector<std::unique_ptr<T>> read;
        const LxXmlElement sheet = GetChildElement(QStringLiteral("style:sheet"), package.GetBodyElement(), 0);
        for (LxXmlElement e = GetChildElement(QStringLiteral("lx:objects"), sheet, 0).FirstChildElement(); !e.IsNull();
             e = e.NextSiblingElement()) {
            read.push_back(std::make_unique<T>());
            read.back()->SetDocument(&m_doc);
            read.back()->XmlSerialize(&package, e, TRUE);
        }
        package.RemoveTempFolder();
        return read;
    }
};

void MapInches(LxDC& dc, int dpi)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(dpi, dpi);
}

// The pictures printed at 300 dpi into a PDF file of one page of `points`: the file's bytes.
QByteArray PrintedPdf(const QString& path, const std::vector<std::unique_ptr<CBitmapObj>>& pictures, QSizeF points)
{
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        LxDC dc = LxDC::ForPrinter(writer, 300, 300);
        MapInches(dc, 300);
        for (const auto& picture : pictures)
            picture->Draw(&dc, 0);
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST_F(PicturePartsTest, AHundredPicturesOfOnePartShareOneDecodeAndPrintOneImageAtThePrintedSize)
{
    // Pictures of 400 x 200 pixels, each framed 1 x 0.5 inch: 300 x 150 pixels at 300 dpi.
    QByteArray objects;
    for (int i = 0; i < 100; ++i)
        objects += PicturePackages::ImageElement(QStringLiteral("Object0.png"), i * 72, 72, 36);
    for (const bool twoColours : {false, true}) {
        SCOPED_TRACE(twoColours ? "two colours" : "colour");
        const std::unique_ptr<CLayoutPackage> package =
            Load(objects, QStringLiteral("Object0.png"), PicturePackages::Png(400, 200, twoColours));
        std::vector<std::unique_ptr<CBitmapObj>> pictures;
        qint64 charged = 0;
        {
            const LxPictureBudget::Scope read;
            pictures = Read<CBitmapObj>(*package);
            charged = read.Charged();
        }
        ASSERT_EQ(pictures.size(), 100u);
        EXPECT_EQ(package->PartReads(), 1);
        // One decode and the one image drawn from it are counted, not a hundred; a two-colour
        // picture is decoded through the generic reader into its DIB's own block.
        EXPECT_EQ(charged, 2 * 400 * 200);
        for (const auto& picture : pictures) {
            EXPECT_EQ(picture->GetImageSize(), LxSize(400, 200));
            EXPECT_EQ(picture->m_imageData.constData(), pictures[0]->m_imageData.constData());
            EXPECT_EQ(picture->m_originalBytes.constData(), pictures[0]->m_originalBytes.constData());
        }

        const int64_t made = LxWorkProbe::Read("CPreparedImage.ImagesMade");
        const QByteArray written =
            PrintedPdf(m_dir.filePath(QStringLiteral("pictures.pdf")), pictures, QSizeF(7200, 36));
        EXPECT_EQ(LxWorkProbe::Read("CPreparedImage.ImagesMade") - made, 1);
        EXPECT_EQ(written.count("/Subtype /Image"), 1);
        EXPECT_TRUE(written.contains("/Width 300\n/Height 150\n"));

        // The screen shows the picture at 96 x 48 pixels, a seventeenth of its own: all of them
        // draw one image made at that size, not the whole picture.
        QImage screen(QSize(9600, 48), QImage::Format_RGB32);
        LxDC dc = LxDC::ForImage(screen, 96, 96);
        MapInches(dc, 96);
        for (const auto& picture : pictures)
            picture->Draw(&dc, 0);
        EXPECT_EQ(LxWorkProbe::Read("CPreparedImage.ImagesMade") - made, 2);
        CPreparedImage probe;
        CPreparedImage::Options drawn;
        drawn.key = pictures[0]->m_clrTransparent;
        const QImage& shown =
            probe.GetScaled(pictures[0]->GetDrawDib(&dc, 0), drawn, QRect(0, 0, 400, 200), QSize(96, 48), false);
        EXPECT_EQ(shown.size(), QSize(96, 48));
        EXPECT_EQ(LxWorkProbe::Read("CPreparedImage.ImagesMade") - made, 2);
    }
}

TEST_F(PicturePartsTest, AHundredObjectsOfOneMetafilePartChargeItOnceAndDecodeWhatTheyShowOnce)
{
    // A metafile part whose one record stretches a picture of 4000 x 4000 one-bit pixels over
    // it, named by objects of a quarter inch: 24 x 24 pixels on the screen, 75 x 75 printed.
    const std::unique_ptr<CLayoutPackage> package = LoadHundredMetafileObjects();
    LxWorkProbe& decoded = LxWorkProbe::Find("LxMetafile.PixelsDecoded");
    LxWorkProbe& played = LxWorkProbe::Find("LxMetafile.RecordsPlayed");
    decoded.Reset();
    played.Reset();
    std::vector<std::unique_ptr<CBitmapObj>> pictures;
    {
        const LxPictureBudget::Scope read;
        pictures = Read<CBitmapObj>(*package);
        // The pixels its record can show, once; its chain checked once, no pixel decoded.
        EXPECT_EQ(read.Charged(), 4000 * 4000);
    }
    ASSERT_EQ(pictures.size(), 100u);
    EXPECT_EQ(played.Value(), 1);
    EXPECT_EQ(decoded.Value(), 0);

    QImage screen(QSize(2400, 24), QImage::Format_RGB32);
    {
        LxDC dc = LxDC::ForImage(screen, 96, 96);
        MapInches(dc, 96);
        for (const auto& picture : pictures)
            picture->Draw(&dc, 0);
    }
    EXPECT_EQ(played.Value(), 1 + 100);
    EXPECT_EQ(decoded.Value(), 24 * 24);
    EXPECT_EQ(screen.pixel(2400 - 18, 12), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(2400 - 6, 12), qRgb(255, 255, 255));

    // Printed, every object hands the PDF the one image decoded at the printer's resolution.
    const QByteArray written = PrintedPdf(m_dir.filePath(QStringLiteral("metafiles.pdf")), pictures, QSizeF(1800, 18));
    EXPECT_EQ(played.Value(), 1 + 200);
    EXPECT_EQ(decoded.Value(), 24 * 24 + 75 * 75);
    EXPECT_EQ(written.count("/Subtype /Image"), 1);
}

TEST_F(PicturePartsTest, AHundredObjectsOfOneGreyMetafilePartTintedOnTheScreenPlayItOnce)
{
    // The same part drawn with the sheet's colours: its grey test and its tinted picture are
    // played once for all hundred objects, and each still shows the picture in ink and paper.
    constexpr DWORD kTint = 0x40 | 0x400000;
    const std::unique_ptr<CLayoutPackage> package = LoadHundredMetafileObjects();
    std::vector<std::unique_ptr<CBitmapObj>> pictures;
    {
        const LxPictureBudget::Scope read;
        pictures = Read<CBitmapObj>(*package);
    }
    ASSERT_EQ(pictures.size(), 100u);
    CLayoutSheet* sheet = m_doc.GetCurrentSheet();
    sheet->paperInk = RGB(0, 0, 160);
    sheet->paperColor = RGB(255, 255, 170);
    LxWorkProbe& played = LxWorkProbe::Find("LxMetafile.RecordsPlayed");
    played.Reset();
    const int64_t alive = LxWorkProbe::Read("CPreparedImage.ImagesAlive");

    QImage screen(QSize(2400, 24), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(screen, 96, 96);
        MapInches(dc, 96);
        for (const auto& picture : pictures)
            picture->Draw(&dc, kTint);
    }
    // The grey test's small play and the tinted play, once each.
    EXPECT_EQ(played.Value(), 2);
    for (const int left : {0, 2400 - 24}) {
        EXPECT_EQ(screen.pixel(left + 6, 12), qRgb(0, 0, 160)) << left;
        EXPECT_EQ(screen.pixel(left + 18, 12), qRgb(255, 255, 170)) << left;
    }
    // The two images live while the objects do, and go with them.
    EXPECT_EQ(LxWorkProbe::Read("CPreparedImage.ImagesAlive") - alive, 2);
    pictures.clear();
    EXPECT_EQ(LxWorkProbe::Read("CPreparedImage.ImagesAlive"), alive);
}

// A picture stored without its placement (a layout written by hand or by another tool) lies in
// its frame, as a new picture does, instead of drawing nowhere.
TEST_F(PicturePartsTest, APictureStoredWithoutItsPlacementDrawsInItsFrame)
{
    const QByteArray objects =
        "<image:image>" + PicturePackages::ObjectStyle(10, 40, 20) +
        "<image:imageStyle fileName=\"Object0.png\"><image:effect effect=\"NONE\"/></image:imageStyle></image:image>";
    const std::unique_ptr<CLayoutPackage> package =
        Load(objects, QStringLiteral("Object0.png"), PicturePackages::Png(400, 200));
    const std::vector<std::unique_ptr<CBitmapObj>> pictures = Read<CBitmapObj>(*package);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->m_rcPlacement, pictures[0]->m_rect);

    // 72 dpi: the frame is pixels 10-49 across and 0-19 down; the picture's gradient shows there.
    QImage page(QSize(60, 20), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        LxDC dc = LxDC::ForImage(page, 72, 72);
        MapInches(dc, 72);
        pictures[0]->Draw(&dc, 0);
    }
    EXPECT_EQ(page.pixel(5, 10), qRgb(255, 255, 255));
    for (const QPoint at : {QPoint(12, 2), QPoint(30, 10), QPoint(47, 17)})
        EXPECT_EQ(qBlue(page.pixel(at)), 128) << at.x() << "," << at.y();
}

namespace {

// The record an older layout stores for an image object showing `dib` (with `jpeg`, a photo).
QByteArray StoredRecord(const QByteArray& dib, const QByteArray& jpeg = QByteArray())
{
    CBitmapObj stored(RECT(0, 0, 720, 360));
    stored.SetImageData(dib);
    stored.m_originalBytes = jpeg;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    stored.Serialize(ar);
    ar.Close();
    return buffer.data();
}

// One object read from its own copy of `record`, as each object of an older layout is.
std::unique_ptr<CBitmapObj> ReadRecord(const QByteArray& record, CLxDoc* doc)
{
    QBuffer buffer;
    buffer.setData(QByteArray(record.constData(), record.size()));
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    ar.m_pDocument = doc;
    auto read = std::make_unique<CBitmapObj>();
    read->SetDocument(doc);
    read->Serialize(ar);
    return read;
}

}  // namespace

// An older layout keeps each object's picture in the object: the same picture stored by a
// hundred objects is told by its bytes, decoded and charged once, and drawn through one image.
TEST_F(PicturePartsTest, AHundredObjectsOfAnOlderLayoutStoringOnePictureShareOneDecode)
{
    const QByteArray jpeg = PicturePackages::Jpeg(400, 200);
    const QByteArray photo = DecodeRasterData(jpeg);
    const QByteArray bitmap = CreateDibFromBitmap(QImage::fromData(PicturePackages::Png(400, 200))).Bytes();
    const struct {
        const char* name;
        QByteArray record;
    } cases[] = {{"bitmap", StoredRecord(bitmap)}, {"photo", StoredRecord(photo, jpeg)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CBitmapObj>> pictures;
        qint64 charged = 0;
        {
            const LxPictureBudget::Scope read;
            for (int i = 0; i < 100; ++i)
                pictures.push_back(ReadRecord(c.record, &m_doc));
            charged = read.Charged();
        }
        EXPECT_EQ(charged, 2 * 400 * 200);
        for (const auto& picture : pictures) {
            EXPECT_EQ(picture->GetImageSize(), LxSize(400, 200));
            EXPECT_EQ(picture->m_imageData.constData(), pictures[0]->m_imageData.constData());
        }
        const int64_t made = LxWorkProbe::Read("CPreparedImage.ImagesMade");
        QImage screen(QSize(200, 100), QImage::Format_RGB32);
        LxDC dc = LxDC::ForImage(screen, 96, 96);
        for (const auto& picture : pictures)
            picture->Draw(&dc, 0);
        EXPECT_EQ(LxWorkProbe::Read("CPreparedImage.ImagesMade") - made, 1);
    }
}

// Different large pictures each charge their decode as they are read: the one that passes the
// budget is refused, and those after it are not expanded at all.
TEST_F(PicturePartsTest, DifferentLargePicturesOfAnOlderLayoutAreRefusedAtTheBudget)
{
    // One-bit pictures of 36 Mpx, each charged 72 Mpx: the third passes the budget.
    std::vector<std::unique_ptr<CBitmapObj>> pictures;
    {
        const LxPictureBudget::Scope read;
        for (int i = 0; i < 4; ++i) {
            LxPackedDib dib = LxPackedDib::Create(6000, 6000, 1, 2);
            const auto layout = dib.Check();
            ASSERT_TRUE(layout);
            dib.StoredRow(*layout, 0)[0] = BYTE(i + 1);
            pictures.push_back(ReadRecord(StoredRecord(dib.Bytes()), &m_doc));
        }
        EXPECT_TRUE(LxPictureBudget::Exceeded());
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pictures[size_t(i)]->GetDataSize() > 0, i < 2) << i;
}

TEST_F(PicturePartsTest, MetafilesOfAnOlderLayoutAreChargedForTheirPicturesOnce)
{
    // Metafiles stretching pictures of 4000 x 4000 one-bit pixels (16 Mpx each): one stored
    // by a hundred objects is charged once; one of thirteen passes the budget and stays empty;
    // a damaged one is kept as stored.
    const std::pair<QByteArray, QByteArray> dib = metafile::HalvedMonoDib(QSize(4000, 4000));
    const auto emf = [&dib](int pictures) {
        metafile::EmfWriter w(QRect(0, 0, 2000, 1500));
        for (int i = 0; i < pictures; ++i)
            w.StretchDibits(QRect(0, 0, 200, 150), dib.first, dib.second, QRect(0, 0, 4000, 4000));
        return w.Finish();
    };
    const QByteArray one = StoredRecord(emf(1));
    // Its end record made a comment: the chain has no end.
    QByteArray damaged = emf(1);
    damaged[damaged.size() - 20] = char(70);
    std::vector<std::unique_ptr<CBitmapObj>> pictures;
    pictures.reserve(102);
    const LxPictureBudget::Scope read;
    for (int i = 0; i < 100; ++i)
        pictures.push_back(ReadRecord(one, &m_doc));
    EXPECT_EQ(read.Charged(), 4000 * 4000);
    pictures.push_back(ReadRecord(StoredRecord(damaged), &m_doc));
    EXPECT_EQ(read.Charged(), 4000 * 4000);
    EXPECT_GT(pictures.back()->GetDataSize(), 0);
    EXPECT_FALSE(LxPictureBudget::Exceeded());
    pictures.push_back(ReadRecord(StoredRecord(emf(13)), &m_doc));
    EXPECT_TRUE(LxPictureBudget::Exceeded());
    EXPECT_EQ(pictures.back()->GetDataSize(), 0);
    EXPECT_GT(pictures[0]->GetDataSize(), 0);
}

// A part that is a picture in a format no reader here takes refuses the read with a message that
// names it, instead of an empty frame; damaged and unknown bytes leave the picture empty as ever.
TEST_F(PicturePartsTest, APictureInAFormatNotTakenRefusesTheReadNamingIt)
{
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='8000' height='8000'>"
        "<circle cx='8' cy='8' r='6' stroke='black' stroke-dasharray='1 1'/></svg>";
    QByteArray webp;
    QBuffer buffer(&webp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(&buffer, "webp"));
    const struct {
        const char* part;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"Object0.svg", svg, true},
        {"Object0.webp", webp, true},
        {"Object0.png", PicturePackages::Png(40, 20, false).left(60), false},
        {"Object0.bin", QByteArray("not a picture at all"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const QString part = QLatin1String(c.part);
        const std::unique_ptr<CLayoutPackage> package =
            Load(PicturePackages::ImageElement(part, 0, 72, 36), part, c.bytes);
        const LxSymbolBudget::Scope read;
        const std::vector<std::unique_ptr<CBitmapObj>> pictures = Read<CBitmapObj>(*package);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0]->GetDataSize(), 0);
        const LxSymbolBudget::Refused refused = read.Refusal();
        EXPECT_EQ(bool(refused), c.refused);
        if (c.refused) {
            EXPECT_EQ(LxSymbolBudget::Message(refused),
                      QStringLiteral("The picture \"%1\" of this layout is in a format that pictures cannot have here, "
                                     "and the layout cannot be opened or printed. Replace it with a BMP, TIFF, ICO, "
                                     "GIF, JPEG, PNG, WMF or EMF picture.")
                          .arg(part));
        }
    }
}

TEST(PreparedImage, APartAtASmallerSizeAveragesOrTakesTheNearestPixel)
{
    // Columns of black and white one pixel wide, a red block at the right, made half as wide.
    QImage stripes(8, 2, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 2; ++y)
            stripes.setPixel(x, y, x >= 6 ? qRgb(255, 0, 0) : (x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0)));
    const QByteArray dib = CreateDibFromBitmap(stripes).Bytes();
    CPreparedImage::Options keyed;
    keyed.keyed = true;
    keyed.key = RGB(255, 0, 0);
    const struct {
        const char* name;
        bool nearest;
        CPreparedImage::Options options;
        QRgb left, right;
    } cases[] = {
        {"average", false, {}, qRgb(128, 128, 128), qRgb(255, 0, 0)},
        {"nearest", true, {}, qRgb(255, 255, 255), qRgb(255, 0, 0)},
        // A keyed pixel is transparent, and counts so in the average.
        {"keyed", false, keyed, qRgb(128, 128, 128), qRgba(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage half = CPreparedImage::FromDibScaled(dib, QRect(0, 0, 8, 2), QSize(4, 1), c.nearest, c.options);
        ASSERT_EQ(half.size(), QSize(4, 1));
        EXPECT_EQ(half.pixel(0, 0), c.left);
        EXPECT_EQ(half.pixel(3, 0), c.right);
    }
    // A part of it: the two middle columns of stripes and the red ones at a quarter of the size.
    const QImage part = CPreparedImage::FromDibScaled(dib, QRect(4, 0, 4, 2), QSize(1, 1), false, {});
    EXPECT_EQ(part.pixel(0, 0), qRgb(191, 64, 64));
    // Never larger than the part, never outside the picture.
    EXPECT_TRUE(CPreparedImage::FromDibScaled(dib, QRect(0, 0, 8, 2), QSize(16, 2), false, {}).isNull());
    EXPECT_TRUE(CPreparedImage::FromDibScaled(dib, QRect(4, 0, 8, 2), QSize(2, 1), false, {}).isNull());
}

// A large picture's part shown many times smaller at a few sizes close together (frames in
// cells a unit or two apart) is read once, into a base that every size is averaged from; each
// comes out as the picture itself averaged at that size would, the flip applied.
TEST(PreparedImage, APartOfALargePictureShownMuchSmallerIsReadOnceForEverySize)
{
    QImage picture(2048, 1024, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 2047, y * 255 / 1023, (x ^ y) & 0xFF));
    const QByteArray dib = CreateDibFromBitmap(picture).Bytes();
    CPreparedImage::Options flipped;
    flipped.flip = 1;
    // The part is named in the flipped picture: it is stored from column 2048 - 128 - 1536 on.
    const QRect part(128, 128, 1536, 768);
    const QRect stored(384, 128, 1536, 768);
    const QSize sizes[] = {{40, 20}, {41, 20}, {43, 21}};
    std::vector<CPreparedImage> objects(std::size(sizes));
    const qint64 before = LxWorkProbe::Read("CPreparedImage.PicturePixelsRead");
    for (size_t i = 0; i < std::size(sizes); ++i)
        ASSERT_EQ(objects[i].GetScaled(dib, flipped, part, sizes[i], false).size(), sizes[i]);
    EXPECT_EQ(LxWorkProbe::Read("CPreparedImage.PicturePixelsRead") - before, qint64(part.width()) * part.height());
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(i);
        const QImage& made = objects[i].GetScaled(dib, flipped, part, sizes[i], false);
        const QImage direct = CPreparedImage::FromDibScaled(dib, stored, sizes[i], false, {}).mirrored(true, false);
        int most = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb a = made.pixel(x, y), b = direct.pixel(x, y);
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(most, 1);
    }
}

// The objects that show one picture share its block: the screen's grey test looks at its pixels
// once, not once for each object, and a block with other pixels is looked at anew.
TEST(PreparedImage, TheGreyTestLooksAtASharedBlockOnce)
{
    const QByteArray grey =
        dibtest::FromValues(2, 3, 24, {0x101010, 0x808080, 0, 0xFFFFFF, 0x404040, 0x202020}).Bytes();
    const QByteArray tinted =
        dibtest::FromValues(2, 3, 24, {0x101010, 0x808080, 0, 0xFFFFFF, 0x404040, 0x202021}).Bytes();
    const qint64 before = LxWorkProbe::Read("CPreparedImage.GreyRowsScanned");
    for (int object = 0; object < 100; ++object) {
        const QByteArray shared = grey;  // as each object holds the part's block
        EXPECT_TRUE(CPreparedImage::IsGrey24(shared));
    }
    EXPECT_EQ(LxWorkProbe::Read("CPreparedImage.GreyRowsScanned") - before, 3);
    EXPECT_FALSE(CPreparedImage::IsGrey24(tinted));
    QByteArray changed = grey;
    changed[LxPackedDib::HeadersSize] = char(0x21);  // detaches: another block at another address
    EXPECT_FALSE(CPreparedImage::IsGrey24(changed));
    EXPECT_TRUE(CPreparedImage::IsGrey24(grey));
}

// The grey test's memo holds the block it last looked at only while an object shows it: the
// picture of a closed layout is not kept alive by it.
TEST(PreparedImage, TheGreyMemoLetsGoOfABlockItsObjectLetsGo)
{
    QByteArray block;
    {
        CBitmapObj shown;
        shown.SetImageData(dibtest::FromValues(2, 1, 24, {0x101010, 0x808080}).Bytes());
        block = shown.m_imageData;
        EXPECT_TRUE(CPreparedImage::IsGrey24(shown.m_imageData));
    }
    EXPECT_TRUE(block.isDetached());
}

TEST_F(PicturePartsTest, AHundredEmbeddedItemsOfOnePartReadItOnceAndShareItsBytes)
{
    const QByteArray item = QByteArray("\xd0\xcf\x11\xe0", 4) + QByteArray(1 << 20, '\x5a');
    QByteArray objects;
    for (int i = 0; i < 100; ++i)
        objects += PicturePackages::OleElement(QStringLiteral("Object0"), i * 20);
    const std::unique_ptr<CLayoutPackage> package = Load(objects, QStringLiteral("Object0"), item);
    const std::vector<std::unique_ptr<CLxOleObj>> items = Read<CLxOleObj>(*package);
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(package->PartReads(), 1);
    for (const auto& read : items) {
        EXPECT_EQ(read->m_extent, SIZE(1000, 500));
        EXPECT_EQ(read->m_item.constData(), items[0]->m_item.constData());
    }
    EXPECT_EQ(items[0]->m_item, item);
}
