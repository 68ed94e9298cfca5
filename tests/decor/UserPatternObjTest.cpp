// Background patterns: seamless spacing, the tile grids, the package form with its picture
// part, damaged packages, and the drawing at screen and printer resolution.
#include "decor/UserPatternObj.h"
#include "decor/UserPatternPanel.h"

#include "DecorTestSupport.h"
#include "common/GoldenImage.h"
#include "common/LayoutImage.h"
#include "common/MessageRecorder.h"
#include "common/MetafileWriter.h"
#include "common/PdfRaster.h"
#include "graphics/BkgrObj.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxUserPattern.h"
#include "layout/ObjectTestSupport.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxPictureBudget.h"
#include "platform/DibHelpers.h"
#include "platform/ImageFileFormat.h"
#include "platform/LxProfile.h"
#include "platform/LxWorkProbe.h"
#include "platform/LxZipArchive.h"
#include "printer/LXPrinter.h"

#include <QBuffer>
#include <QDir>
#include <QPdfWriter>
#include <QPainter>
#include <QtEndian>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Fixture for the tests below. Measured gives a pattern with run sizes set by hand, so tile
// arithmetic can be checked without fonts. ThroughPackage takes a pattern through a background's
// XML writing, a zip package and the reading again, with hooks to damage the detail element, the
// XML text or the parts in between. CraftedPackage makes just the zip file, for tests that write
// their own layout. Tests that open a whole document use it with ThreeBackgrounds.
class UserPatternTest : public ObjectTest {
protected:
    // A text pattern measured as given, without shaping.
    static std::unique_ptr<CUserPatternObj> Measured(int runWidth, int runHeight,
                                                     const RECT& frame = RECT(0, 0, 720, 360))
    {
        // The run sizes normally follow from text and font. Setting them directly lets a test
        // state its pitches as plain numbers, and calling SetText afterwards would no longer leave
        // them as given.
        auto p = std::make_unique<CUserPatternObj>(frame);
        p->runWidth = runWidth;
        p->runHeight = runHeight;
        return p;
    }

    static QByteArray Encoded(const QImage& image, const char* format)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    // Squares of 4 pixels, the one at the top left dark. The coloured form raises blue by 4 a
    // column, so its dark squares hold several colours; qRgb keeps the low byte, so blue starts
    // again at 0 from x = 54 (40 + 216 = 256). The grey form holds just the two greys 60 and 255.
    // At 2 x 2 the whole image lies inside one dark square.
    static QImage Checks(int w, int h, bool grey = false)
    {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y,
                               ((x / 4 + y / 4) % 2) ? qRgb(255, 255, 255)
                               : grey                ? qRgb(60, 60, 60)
                                                     : qRgb(200, 30, 40 + x * 4));
        return image;
    }

    // A package file holding `xml` as its layout and the given parts.
    QString CraftedPackage(const QByteArray& xml, const std::vector<std::pair<QString, QByteArray>>& parts)
    {
        std::vector<LxZipArchive::Member> members{{QStringLiteral("label.xml"), QString(), xml}};
        for (const auto& [name, bytes] : parts)
            members.emplace_back(name, QString(), bytes);
        QString path = m_dir.filePath(QStringLiteral("crafted.lbx"));
        // The name is the same for each call, and a test may make several packages, so the one
        // left by the call before is removed first.
        QFile::remove(path);
        EXPECT_TRUE(LxZipArchive::Create(path, members));
        return path;
    }

    // A background holding `pattern`, written into a page element; `edit` changes the
    // detail element before the package is made with the given parts; the background read.
    // `partBytes` receives the picture part written, `xmlEdit` may change the layout's text.
    std::unique_ptr<CBkgrObj> ThroughPackage(CUserPatternObj& pattern, bool text,
                                             const std::function<void(LxXmlElement)>& edit = {},
                                             std::vector<std::pair<QString, QByteArray>> parts = {},
                                             QByteArray* partBytes = nullptr,
                                             const std::function<void(QByteArray&)>& xmlEdit = {})
    {
        CBkgrObj bg;
        // The pattern takes part through a copy inside a real background, so CopyPatternFrom is
        // tested along with the writing: a field it dropped would be missing from the package too.
        bg.SetRect(pattern.m_rect);
        // Kind 3 is the text pattern and kind 4 the picture pattern. The kind is set before the
        // pattern object is asked for and filled.
        bg.m_nFillKind = text ? 3 : 4;
        AsUserPattern(bg.GetPatternObject())->CopyPatternFrom(&pattern);
        PackageWriter writer(&m_doc);
        // The writer's working folder goes with it.
        writer.package.tempFolder = m_dir.filePath(QStringLiteral("work%1").arg(++m_packages));
        EXPECT_TRUE(QDir().mkpath(writer.package.tempFolder));
        const LxXmlElement page = writer.package.CreateElement(QStringLiteral("style:page"), writer.body);
        bg.XmlSerialize(&writer.package, page, FALSE);
        const LxXmlElement e = GetChildElement(QStringLiteral("style:backGround"), page, 0);
        const LxXmlElement detail = GetChildElement(QStringLiteral("style:userPatternDetail"), e, 0);
        // The attribute is empty when no picture part was written, as for a text pattern. Then
        // there is no file to pick up from the working folder, and partBytes stays as the caller
        // left it.
        const QString written = GetStringAttribute(QStringLiteral("fileName"), detail, QString());
        if (!written.isEmpty()) {
            QFile part(writer.package.tempFolder + QLatin1Char('/') + written);
            EXPECT_TRUE(part.open(QIODevice::ReadOnly));
            // The written part is added behind the caller's own parts and goes into the package
            // under the name the writer gave it, even if `edit` then points fileName at another
            // part.
            parts.emplace_back(written, part.readAll());
            if (partBytes)
                *partBytes = parts.back().second;
        }
        // The edit comes after the written part was looked up by its name. Done earlier, a changed
        // fileName would send the lookup above to a file the writer did not make.
        if (edit)
            edit(detail);
        // From here the layout is plain bytes. An xmlEdit can therefore do what the attribute
        // setters used in `edit` do not, such as taking an attribute out altogether.
        QByteArray xml = writer.Bytes();
        if (xmlEdit)
            xmlEdit(xml);
        // A second package object does the reading, so nothing the writer still holds in memory
        // can stand in for data absent from the file.
        CLayoutPackage package(&m_doc);
        EXPECT_TRUE(package.CreateDomDocument(FALSE));
        EXPECT_TRUE(package.Load(CraftedPackage(xml, parts)));
        auto read = std::make_unique<CBkgrObj>();
        // The first child of the body is the style:page element made above, the same parent the
        // background was written under. The last argument turns the direction: FALSE wrote, TRUE
        // reads.
        read->XmlSerialize(&package, package.GetBodyElement().FirstChildElement(), TRUE);
        package.RemoveTempFolder();
        return read;
    }

    // The picture patterns of fifty pages' backgrounds, sharing the picture's bytes.
    static std::vector<std::unique_ptr<CUserPatternObj>> FiftyPages(const QByteArray& picture)
    {
        // SetPicture gets the same QByteArray for all fifty pages. QByteArray shares its block
        // between copies, and the tests on shared images and decodes rest on that; a picture
        // encoded anew for each page would not show the sharing.
        std::vector<std::unique_ptr<CUserPatternObj>> pages;
        for (int i = 0; i < 50; ++i) {
            pages.push_back(std::make_unique<CUserPatternObj>(RECT(0, 0, 1440, 720)));
            pages.back()->isText = 0;
            pages.back()->colorDepth = 70;
            pages.back()->SetPicture(picture);
        }
        return pages;
    }
    // A layout of three sheets whose backgrounds name the picture part `part`.
    static QByteArray ThreeBackgrounds(const QString& part)
    {
        QByteArray sheets;
        // The sheets differ in name alone. Sheet1 must be among them, because the body below names
        // it as the current sheet.
        for (int page = 1; page <= 3; ++page)
            sheets += QStringLiteral(
                          "<style:sheet name=\"Sheet%1\"><style:backGround x=\"0pt\" y=\"0pt\" width=\"0pt\" "
                          "height=\"0pt\" brushStyle=\"NULL\" userPattern=\"IMAGE\"><style:userPatternDetail "
                          "colorDepth=\"70\" fileName=\"%2\"/></style:backGround><lx:objects/></style:sheet>")
                          .arg(page)
                          .arg(part)
                          .toUtf8();
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lx:document "
               "xmlns:lx=\"http://schemas.quenral.com/lumarix/2007/lbx/main\" "
               "xmlns:style=\"http://schemas.quenral.com/lumarix/2007/lbx/style\" version=\"1.4\">"
               "<lx:body currentSheet=\"Sheet1\">" +
               sheets + "</lx:body></lx:document>";
    }
    // Gives null when the background holds no pattern or one of another type, which is why callers
    // check the result with ASSERT_NE before using it.
    static CUserPatternObj* PatternOf(CBkgrObj& bg) { return dynamic_cast<CUserPatternObj*>(bg.GetPatternObject()); }

    // A picture background read back from a package whose part `name` holds `part`.
    std::unique_ptr<CBkgrObj> ReadPictureBackground(const QString& name, const QByteArray& part)
    {
        auto p = Measured(0, 0);
        p->isText = 0;
        // A small picture of its own makes the writer produce a complete picture detail. The edit
        // below then turns fileName to the part under test, so the 2 x 2 picture is not the one
        // read back.
        p->SetPicture(CreateDibFromBitmap(Checks(2, 2)).Bytes());
        return ThroughPackage(
            *p, false, [&name](LxXmlElement detail) { SetStringAttribute(QStringLiteral("fileName"), name, detail); },
            {{name, part}});
    }

    // Number of packages written so far in this test. It gives each writer a folder of its own, so
    // parts of one round trip cannot be mistaken for those of the next.
    int m_packages = 0;
};

TEST_F(UserPatternTest, BackgroundsMakeThePatternAndSaveIt)
{
    EXPECT_TRUE(IsUserPatternAvailable());
    CBkgrObj bg;
    ASSERT_NE(PatternOf(bg), nullptr);
    // Without a document and with the panel's -1 the pattern does not decide.
    EXPECT_EQ(PatternOf(bg)->seamless, -1);
    EXPECT_EQ(PatternOf(bg)->savedSeamless, -1);
}

TEST_F(UserPatternTest, SeamlessFollowsTheSheetsPrinterFamily)
{
    CLXPrinter* printer = m_doc.GetCurrentSheet()->printer;
    ASSERT_NE(printer, nullptr);
    ASSERT_NE(printer->GetModelInfo(), nullptr);
    // The loop changes the model information of the sheet's own printer, so the code is kept here
    // and put back after it.
    const DWORD kept = printer->GetModelInfo()->modelCode;
    for (const auto& [family, expected] : {std::pair{'8', 1}, {'5', 0}}) {
        // The family is the low byte of the model code, held as a character. The rest stays: a
        // code of 0x1234 becomes 0x1238 for family '8' and 0x1235 for family '5'.
        printer->GetModelInfo()->modelCode = (kept & ~0xFFu) | BYTE(family);
        CUserPatternObj p(RECT(0, 0, 720, 360));
        p.SetDocument(&m_doc);
        p.UpdateSeamlessFromPrinter();
        EXPECT_EQ(p.seamless, expected) << family;
    }
    printer->GetModelInfo()->modelCode = kept;

    // A chosen value in the panel is taken as it stands.
    CLxPanelList::Instance().Singleton<CUserPatternPanel>()->Seamless = 0;
    CUserPatternObj chosen(RECT(0, 0, 720, 360));
    EXPECT_EQ(chosen.seamless, 0);
    EXPECT_EQ(chosen.savedSeamless, 0);
}

TEST_F(UserPatternTest, SeamlessSpacingAlongTheTape)
{
    auto p = Measured(250, 100);
    p->angle = 0;
    p->textColumnSpace = 20;
    // Spaces are percentages of the run. The column pitch starts at 250 x 1.20 = 300, and 720 /
    // 300 = 2.4 leaves two whole columns. Each then gets 360, which is 110 more than the run, and
    // 110 / 250 = 44 %. At angle 0 the tape runs along the columns, so the line space keeps its
    // 10.
    p->AdjustSeamless(720, false);
    EXPECT_EQ(p->textColumnSpace, 44);  // pitch 360: two columns per tape length
    EXPECT_EQ(p->textLineSpace, 10);
    EXPECT_EQ(p->seamlessImpossible, 0);
    EXPECT_EQ(p->seamlessPending, 0);
}

TEST_F(UserPatternTest, SeamlessAtAQuarterTurnNeedsWholeStaggers)
{
    // Row pitch 110; at offset 75 a repeat needs the row count to be a multiple of 4.
    for (int n = 1; n <= 9; ++n) {
        auto p = Measured(250, 100);
        p->angle = 90;
        p->offset = 75;
        // The 7 extra units keep the length off an exact multiple of the row pitch, so a fitted
        // spacing can differ from the old one. Each row moves on by 75 % of a column: after 4 rows
        // that is 300 %, whole columns, and the pattern meets itself; after 2 rows it is 150 %,
        // and it does not.
        p->AdjustSeamless(110 * n + 7, false);
        const bool exact = n % 4 == 0;
        EXPECT_EQ(p->seamlessImpossible, exact ? 0 : 1) << n;
        EXPECT_EQ(p->textColumnSpace, 20) << n;
        // An exact repeat fits the rows to the length; otherwise the spacing is kept.
        EXPECT_EQ(p->textLineSpace, exact ? int((double(110 * n + 7) / n - 100) * 100 / 100) : 10) << n;
    }
}

TEST_F(UserPatternTest, UndecidedSeamlessNeverAdjusts)
{
    auto p = Measured(250, 100);
    ASSERT_EQ(p->savedSeamless, -1);
    p->SetText(QStringLiteral("Cardeno"), 0);
    p->fontInfo = DecorTestFont(200);
    p->SetText(QStringLiteral("Cardeno"), 0);
    // Drawing is the step that could settle an open seamless value. With -1 it has to leave the
    // spacing alone, since the pattern has no document here whose printer could decide.
    QImage image = PaintLayoutImage(QSize(100, 50), 96, [&](LxDC& dc) { p->Draw(&dc, 0x8000); });
    EXPECT_EQ(p->seamless, -1);
    // The tape test expects 0 here once an adjustment has been made, so a 1 after drawing shows
    // that the adjustment is still outstanding.
    EXPECT_EQ(p->seamlessPending, 1);
    EXPECT_EQ(p->textColumnSpace, 20);
}

TEST_F(UserPatternTest, TextTilesStaggerAndTurn)
{
    auto p = Measured(100, 50, RECT(0, 0, 1000, 400));
    p->textColumnSpace = 0;
    p->textLineSpace = 0;
    p->offset = 50;
    // Without spaces the pitches equal the run: 1000 / 100 = 10 columns and 400 / 50 = 8 rows,
    // with one more tile on either side in both directions. The extra tiles fill the edges that
    // the stagger would leave bare.
    CUserPatternObj::TileGrid grid = p->TextTiles();
    ASSERT_EQ(grid.columns, 12);  // 10 across the frame and one on either side
    ASSERT_EQ(grid.rows, 10);
    for (int r = 0; r + 1 < grid.rows; ++r) {
        // The origins are stored row after row, so tile c of row r is at r * columns + c. The
        // drawing order and the tests below depend on this layout.
        const POINT a = grid.origins[size_t(r) * size_t(grid.columns)],
                    b = grid.origins[size_t(r + 1) * size_t(grid.columns)];
        EXPECT_EQ(b.y - a.y, 50);
        // Every second row is shifted by half a column pitch.
        EXPECT_EQ(((b.x - a.x) % 100 + 100) % 100, 50) << r;
        EXPECT_EQ(grid.origins[size_t(r) * size_t(grid.columns) + 1].x - a.x, 100);
    }

    // At a quarter turn the two directions change places. Columns now step along the height, 400 /
    // 100 = 4, and rows along the width, 1000 / 50 = 20. The next tile of a row lies at a smaller
    // y, hence the -100 below.
    p->angle = 90;
    grid = p->TextTiles();
    EXPECT_EQ(grid.columns, 4 + 2);  // the frame's height across the turned rows
    EXPECT_EQ(grid.rows, 20 + 2);    // its width along them
    EXPECT_EQ(grid.origins[1].y - grid.origins[0].y, -100);
}

TEST_F(UserPatternTest, PictureTilesOverlapByFourUnits)
{
    auto p = Measured(0, 0, RECT(0, 0, 960, 480));
    p->isText = 0;
    p->offset = 0;
    // The metafile is given 720 units to the inch, which is the layout's own unit, so its 100
    // units come out as a tile of 100 without scaling.
    p->SetPicture(metafile::WmfWriter(QRect(0, 0, 100, 100), 720).Finish());
    ASSERT_EQ(p->PictureTileSize(), LxSize(100, 100));
    const CUserPatternObj::TileGrid grid = p->PictureTiles();
    ASSERT_GE(grid.origins.size(), 4u);
    // Neighbours overlap by 4, so the pitch is 96: 960 / 96 = 10 columns, and one more on either
    // side makes 12.
    EXPECT_EQ(grid.columns, 12);
    EXPECT_EQ(grid.origins[1].x - grid.origins[0].x, 96);
    EXPECT_EQ(grid.origins[size_t(grid.columns)].y - grid.origins[0].y, 96);
}

TEST_F(UserPatternTest, PitchesOfZeroOrLessDrawNothing)
{
    // The three pairs give a column pitch of 0 (no run width), a row pitch of 40 x (1 - 1.00) = 0,
    // and one of 40 x (1 - 1.50) = -20. A step of zero or less would not get across the frame, so
    // the grid must come back empty instead.
    for (const auto& [width, lineSpace] : {std::pair{0, 10}, {100, -100}, {100, -150}}) {
        auto p = Measured(width, 40);
        p->textLineSpace = lineSpace;
        EXPECT_TRUE(p->TextTiles().origins.empty()) << width << " " << lineSpace;
    }
    auto picture = Measured(0, 0);
    picture->isText = 0;
    // -100 % takes away the whole tile width before the overlap is even counted, so no positive
    // column step is left.
    picture->pictureColumnSpace = -100;
    picture->SetPicture(metafile::WmfWriter(QRect(0, 0, 100, 100), 720).Finish());
    EXPECT_TRUE(picture->PictureTiles().origins.empty());
}

TEST_F(UserPatternTest, PictureSizesClaimedPastTheBufferGiveNoPicture)
{
    const QByteArray dib = CreateDibFromBitmap(Checks(8, 8)).Bytes();
    const QByteArray wmf = metafile::WmfWriter(QRect(0, 0, 100, 100), 720).Finish();
    metafile::EmfWriter emfWriter(QRect(0, 0, 1000, 1000));
    emfWriter.Record(43, {10, 10, 50, 50});
    const QByteArray emf = emfWriter.Finish();
    // The size comes from what the data says of itself. Bytes after the end do not count towards
    // it, and with one byte missing the answer is 0, not the shorter length. This holds for a
    // bitmap and for both kinds of metafile.
    for (const QByteArray& whole : {dib, wmf, emf}) {
        EXPECT_EQ(CUserPatternObj::PictureDataSize(whole + "tail"), whole.size());
        EXPECT_EQ(CUserPatternObj::PictureDataSize(whole.left(whole.size() - 1)), 0);
    }
    // Data in none of these three forms also gives 0, so 0 is the single answer for "no usable
    // picture".
    EXPECT_EQ(CUserPatternObj::PictureDataSize("GIF89a"), 0);
}

TEST_F(UserPatternTest, TextPatternRoundTrip)
{
    // The values set below are chosen away from one another, so a field read from the wrong
    // attribute would show up in the comparison at the end.
    auto p = Measured(0, 0);
    p->fontInfo = DecorTestFont(160);
    p->fontInfo.effect = LxFontEffect::Shadow;
    p->angle = 30, p->offset = 40, p->charSpace = 15, p->colorDepth = 55, p->vertical = 1;
    p->textLineSpace = 12, p->textColumnSpace = 33;
    p->seamless = p->savedSeamless = 1;
    p->SetText(QStringLiteral("Two\r\nlines"), 0);
    // A line break becomes one space when the text is set: the pair of carriage return and line
    // feed is replaced together and does not leave two spaces.
    EXPECT_EQ(p->text, QStringLiteral("Two lines"));
    const auto bg = ThroughPackage(*p, true);
    CUserPatternObj* q = PatternOf(*bg);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text, QStringLiteral("Two lines"));
    EXPECT_FALSE(q->glyphs.empty());
    EXPECT_EQ(q->fontInfo.FaceName(), p->fontInfo.FaceName());
    EXPECT_EQ(q->fontInfo.effect, LxFontEffect::Shadow);
    // watermarkDepth is not set on the pattern written. It comes back as 55 because reading gives
    // it the same value as colorDepth.
    EXPECT_EQ(std::tie(q->angle, q->offset, q->charSpace, q->colorDepth, q->watermarkDepth, q->vertical),
              std::tuple(30, 40, 15, 55, 55, 1));
    EXPECT_EQ(std::tie(q->textLineSpace, q->textColumnSpace, q->seamless, q->savedSeamless), std::tuple(12, 33, 1, 1));
}

TEST_F(UserPatternTest, MissingAttributesTakeTheirDefaults)
{
    auto p = Measured(0, 0);
    p->isText = 0;
    p->vertical = 1;
    p->watermark = 0;
    p->SetPicture(CreateDibFromBitmap(Checks(8, 8)).Bytes());
    const auto bg = ThroughPackage(
        *p, false,
        [](LxXmlElement detail) {
            // The attribute is set to TRUE by hand, so the 0 expected below proves that the reader
            // drops the value for a picture and not merely that none was written.
            SetBoolAttribute(QStringLiteral("vertical"), TRUE, detail);
            SetBoolAttribute(QStringLiteral("seamless"), FALSE, detail);
        },
        {}, nullptr,
        [](QByteArray& xml) {
            // 70 is the depth the pattern has without anyone setting it. The check makes sure the
            // replacement finds something; if the written form changed, the attribute would stay
            // in and the test would no longer cover a missing one.
            EXPECT_TRUE(xml.contains("colorDepth=\"70\""));
            xml.replace("colorDepth=\"70\"", "");
        });
    CUserPatternObj* q = PatternOf(*bg);
    ASSERT_NE(q, nullptr);
    // A missing depth reads as 100, which is not the 70 of a new pattern. Using the new object's
    // value as the reading default would make such backgrounds paler.
    EXPECT_EQ(q->colorDepth, 100);
    EXPECT_EQ(q->watermarkDepth, 100);
    EXPECT_EQ(q->vertical, 0);  // pictures stand upright
    EXPECT_EQ(q->seamless, 0);
    EXPECT_EQ(q->savedSeamless, 0);
    EXPECT_FALSE(q->pictureData.isEmpty());
}

TEST_F(UserPatternTest, PictureParts)
{
    const QImage checks = Checks(12, 8);
    const QByteArray png = Encoded(checks, "png"), jpeg = Encoded(checks, "jpeg");
    struct Case {
        const char* name;
        QByteArray part;
        int writtenFormat;
        bool sameBytes;
    } cases[] = {
        {"Object0.png", png, IMAGE_FORMAT_BMP, false},
        {"Object0.jpg", jpeg, IMAGE_FORMAT_JPEG, true},
    };
    // The PNG is kept as decoded pixels and so goes out as a BMP. The JPEG goes out with the very
    // bytes it came in with, so saving a document again does not compress its picture again and
    // lose detail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Measured(0, 0);
        p->isText = 0;
        p->SetPicture(CreateDibFromBitmap(Checks(2, 2)).Bytes());
        // The read picture, then the same object written again.
        const auto bg =
            ThroughPackage(*p, false,
                           [&](LxXmlElement detail) {
                               SetStringAttribute(QStringLiteral("fileName"), QString::fromLatin1(c.name), detail);
                           },
                           {{QString::fromLatin1(c.name), c.part}});
        CUserPatternObj* q = PatternOf(*bg);
        ASSERT_NE(q, nullptr);
        const std::optional<LxPackedDib::Layout> layout = LxPackedDib(q->pictureData).Check();
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->width, 12);
        QByteArray bytes;
        // ThroughPackage copies q into a new background before writing. The JPEG's original bytes
        // therefore have to survive CopyPatternFrom as well as the reading.
        const auto again = ThroughPackage(*q, false, {}, {}, &bytes);
        EXPECT_EQ(DetectImageDataFormat(bytes), c.writtenFormat);
        if (c.sameBytes) {
            EXPECT_EQ(bytes, c.part);
        }
        // Reading what was written gives the same pixel block as the first reading, so the picture
        // has settled after one round and further saves do not change it.
        EXPECT_EQ(PatternOf(*again)->pictureData, q->pictureData);
    }
}

TEST_F(UserPatternTest, APictureOfAByteAPixelIsKeptAtThatAndDrawsAsItsColourBlock)
{
    // A grey or palette PNG decodes to one byte a pixel and is kept at that, with a table of 256
    // colours; at a colour depth it draws as the same picture read as 24 bits does. A palette
    // with a transparent colour is laid out at 24 bits.
    QImage palette = Checks(12, 8, false).convertToFormat(QImage::Format_Indexed8);
    QImage seeThrough = palette;
    QList<QRgb> table = seeThrough.colorTable();
    // An alpha of 0 on one entry is enough to change the result: the picture can no longer be kept
    // as indexes into a plain colour table, and the 24-bit case below expects that.
    table[0] = qRgba(10, 20, 30, 0);
    seeThrough.setColorTable(table);
    const struct {
        const char* name;
        QImage image;
        int bitCount;
        int greyscale;
    } cases[] = {
        {"grey", Checks(12, 8, true).convertToFormat(QImage::Format_Grayscale8), 8, 1},
        {"palette", palette, 8, 0},
        {"palette with a transparent colour", seeThrough, 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray part = Encoded(c.image, "png");
        const auto bg = ReadPictureBackground(QStringLiteral("Object0.png"), part);
        CUserPatternObj* q = PatternOf(*bg);
        ASSERT_NE(q, nullptr);
        const std::optional<LxPackedDib::Layout> layout = LxPackedDib(q->pictureData).Check();
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->bitCount, c.bitCount);
        // The block ends exactly with its last row. Twelve pixels take 12 bytes a row at 8 bits
        // and 36 at 24 bits, both already multiples of 4, so the eight rows come to 96 or 288
        // bytes after the header and table.
        EXPECT_EQ(q->pictureData.size(), layout->bitsOffset + layout->stride * 8);
        EXPECT_EQ(layout->width, 12);
        EXPECT_EQ(q->greyscale, c.greyscale);
        CUserPatternObj colour(RECT(0, 0, 1440, 720));
        colour.isText = 0;
        // The reference is the same PNG decoded by Qt and set directly as a colour block, so the
        // two patterns differ in how they store the picture and not in its colours.
        colour.SetPicture(CreateDibFromBitmap(QImage::fromData(part)).Bytes());
        for (const int depth : {100, 50}) {
            SCOPED_TRACE(depth);
            q->colorDepth = colour.colorDepth = depth;
            // The pattern read from the package must have the reference's frame, or the tiles
            // would start elsewhere and the images would differ for that reason alone. 1440 x 720
            // units are 192 x 96 pixels at 96 dpi.
            q->SetRect(RECT(0, 0, 1440, 720));
            const auto draw = [](CUserPatternObj& pattern) {
                return PaintLayoutImage(QSize(192, 96), 96, [&](LxDC& dc) { pattern.Draw(&dc, 0x8000); });
            };
            EXPECT_EQ(draw(*q), draw(colour));
        }
    }
}

TEST_F(UserPatternTest, AGifBackgroundIsDecodedStraightIntoItsRows)
{
    // Two pixels, white and black: decoded into the 24-bit rows the reader's picture would
    // make, never through the reader's 32-bit picture.
    const QByteArray gif = QByteArray::fromHex(
        "474946383961020001008000"
        "00ffffff000000"
        "2c000000000200010000"
        "0202440a00"
        "3b");
    LxWorkProbe& rows = LxWorkProbe::Find("CGifDecoder.RowsDecoded");
    rows.Reset();
    const auto bg = ReadPictureBackground(QStringLiteral("Object0.gif"), gif);
    CUserPatternObj* q = PatternOf(*bg);
    ASSERT_NE(q, nullptr);
    // The count is taken before the comparison below, which decodes the GIF once more for its
    // reference and must not add to the figure.
    EXPECT_EQ(rows.Value(), 1);
    EXPECT_EQ(q->pictureData, CreateDibFromBitmap(QImage::fromData(gif, "gif")).Bytes());
}

TEST_F(UserPatternTest, CraftedPackagesLoadNothingHarmful)
{
    // A part outside the working folder, a bitmap whose header claims more than the part, an
    // enhanced metafile cut short, and text rows of pitch 0.
    QByteArray bigDib = CreateDibFromBitmap(Checks(8, 8)).Bytes();
    qToLittleEndian<qint32>(4000, bigDib.data() + 22);  // biHeight
    metafile::EmfWriter emfWriter(QRect(0, 0, 1000, 1000));
    emfWriter.Record(43, {10, 10, 50, 50});
    const QByteArray shortEmf = emfWriter.Finish().left(120);
    QFile outside(m_dir.filePath(QStringLiteral("x")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    // The file holds a complete picture, so an empty pattern cannot be put down to bad content.
    outside.write(CreateDibFromBitmap(Checks(8, 8)).Bytes());
    outside.close();
    const struct {
        const char* fileName;
        QByteArray part;
    } pictures[] = {{"../x", QByteArray()}, {"Object0.bmp", bigDib}, {"Object0.emf", shortEmf}, {"", QByteArray()}};
    for (const auto& c : pictures) {
        SCOPED_TRACE(c.fileName);
        auto p = Measured(0, 0);
        p->isText = 0;
        std::vector<std::pair<QString, QByteArray>> parts;
        if (!c.part.isEmpty())
            parts.emplace_back(QString::fromLatin1(c.fileName), c.part);
        const auto bg = ThroughPackage(
            *p, false,
            [&](LxXmlElement detail) {
                SetStringAttribute(QStringLiteral("fileName"), QString::fromLatin1(c.fileName), detail);
            },
            parts);
        CUserPatternObj* q = PatternOf(*bg);
        ASSERT_NE(q, nullptr);
        // All four cases end the same way: the pattern object exists but has no picture. Reading
        // such a background does not fail as a whole.
        EXPECT_TRUE(q->pictureData.isEmpty());
        QImage image = PaintLayoutImage(QSize(40, 40), 96, [&](LxDC& dc) { q->Draw(&dc, 0x8000); });
        // The middle of the image still has the colour of the paper, so a pattern without a
        // picture draws nothing there and does not fall back to a substitute.
        EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
    }

    auto text = Measured(0, 0);
    text->fontInfo = DecorTestFont(160);
    text->SetText(QStringLiteral("Ab"), 0);
    const auto bg = ThroughPackage(
        *text, true, [](LxXmlElement detail) { SetIntAttribute(QStringLiteral("lineSpace"), -100, detail); });
    CUserPatternObj* q = PatternOf(*bg);
    ASSERT_NE(q, nullptr);
    // The value is kept as read and not corrected, so it falls to the drawing to cope with a row
    // pitch of 0: the run height less 100 % of itself.
    EXPECT_EQ(q->textLineSpace, -100);
    QImage image = PaintLayoutImage(QSize(96, 48), 96, [&](LxDC& dc) { q->Draw(&dc, 0x8000); });
    EXPECT_EQ(image.pixel(48, 24), qRgb(255, 255, 255));
}

TEST_F(UserPatternTest, DocumentWithATextPatternSavesAndReloadsEqual)
{
    CLxDoc doc;
    doc.InitNewDocument(FALSE);
    auto* bg = dynamic_cast<CBkgrObj*>(doc.GetCurrentPage()->background.get());
    ASSERT_NE(bg, nullptr);
    // The kind has to be the text pattern before saving, since it tells which form of the
    // background is in use. It is compared again after loading.
    bg->m_nFillKind = 3;
    CUserPatternObj* p = PatternOf(*bg);
    ASSERT_NE(p, nullptr);
    p->fontInfo = DecorTestFont(160);
    p->angle = 30;
    p->textColumnSpace = 40;
    p->SetText(QStringLiteral("Cardeno"), 0);
    EXPECT_FALSE(doc.HoldsUnsavableObjects());
    const QString path = m_dir.filePath(QStringLiteral("pattern.lbx"));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // A second document does the loading, so the values compared below can have come from the file
    // alone.
    CLxDoc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(path));
    auto* back = dynamic_cast<CBkgrObj*>(loaded.GetCurrentPage()->background.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_nFillKind, 3);
    CUserPatternObj* q = PatternOf(*back);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text, p->text);
    EXPECT_EQ(q->glyphs, p->glyphs);
    // textLineSpace and offset were left at their starting values. Comparing them too shows that
    // values nobody set also come back unchanged.
    EXPECT_EQ(std::tie(q->angle, q->textColumnSpace, q->textLineSpace, q->offset),
              std::tie(p->angle, p->textColumnSpace, p->textLineSpace, p->offset));
    EXPECT_EQ(q->fontInfo.FaceName(), p->fontInfo.FaceName());
}

TEST_F(UserPatternTest, PanelSavesOnlySeamless)
{
    auto* panel = CLxPanelList::Instance().Singleton<CUserPatternPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Seamless, -1);
    panel->Seamless = 1;
    // The colour gets a value of its own, so that there would be something to find in the profile
    // if the panel saved it.
    panel->m_clrBack = 0x123456;
    panel->SaveProfile();
    const LxProfile& profile = LxProfile::Instance();
    // 7 is the fallback for a missing entry and is not a value set here. Getting 1 proves that
    // Seamless was stored, and getting 7 on the next line proves that BkColor was not.
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("Objects\\UserPattern"), QStringLiteral("Seamless"), 7), 1);
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("Objects"), QStringLiteral("BkColor"), 7), 7);
}

// ---- Drawing ------------------------------------------------------------------------------------

const ImageTolerance kPatternTolerance{8, 0.004};
// The PDF's picture against the printed page, both at a quarter of their size: the most
// that differs by more than 64 is 1.3 % of the pixels (the shadowed text).
const ImageTolerance kPatternPrintTolerance{64, 0.015};

// One picture to compare. The name serves both as the test's name and as part of the golden
// image's file name, so renaming a scene means renaming its goldens. `make` fills a new pattern,
// and `flags` is added to the drawing flags; the scenes below leave it 0.
struct PatternScene {
    const char* name;
    std::function<void(CUserPatternObj&)> make;
    DWORD flags = 0;
};

void TextScene(CUserPatternObj& p, int effect, int angle)
{
    // Font and effect come before SetText, which works out the glyphs and the run from them. The
    // full depth of 100 replaces the paler starting value, so that differences between the effects
    // show clearly.
    p.fontInfo = DecorTestFont(160);
    p.fontInfo.effect = effect;
    p.angle = angle;
    p.colorDepth = 100;
    p.SetText(QStringLiteral("Ab"), 0);
}

// Cells of 12 x 8 pixels, four across and four down. The colour ranges stay inside a byte: red
// ends at 30 + 47 x 4 = 218 and green is fixed, while blue ends at 200 - 31 x 5 = 45. With `grey`
// the picture is pure black and white; `bits` matters just when it is 1.
QByteArray PatternDib(bool grey, int bits = 24)
{
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            image.setPixel(x, y,
                           (x / 12 + y / 8) % 2 ? qRgb(255, 255, 255)
                           : grey               ? qRgb(0, 0, 0)
                                                : qRgb(30 + x * 4, 80, 200 - y * 5));
    if (bits == 1)
        image = image.convertToFormat(QImage::Format_Mono);
    return CreateDibFromBitmap(image).Bytes();
}

class UserPatternRenderTest : public UserPatternTest, public testing::WithParamInterface<PatternScene> {};

TEST_P(UserPatternRenderTest, MatchesGoldensAndPrintsTheSame)
{
    const PatternScene& scene = GetParam();
    CUserPatternObj p(RECT(0, 0, 1440, 720));
    scene.make(p);
    for (int dpi : {96, 300}) {
        // The frame of 1440 x 720 units is 2 x 1 inches, so the image is 192 x 96 pixels at 96 dpi
        // and 600 x 300 at 300 dpi, and the pattern fills it exactly.
        const QSize size(2 * dpi, dpi);
        // The same pattern is drawn at both resolutions. Emptying the kept one-colour picture
        // makes the second pass start afresh and not from what the first one left at another size.
        p.monoPicture.clear();
        const QImage image = PaintLayoutImage(size, dpi, [&](LxDC& dc) { p.Draw(&dc, scene.flags | 0x8000); });
        const QString name = QStringLiteral("pattern_%1_%2").arg(QString::fromLatin1(scene.name)).arg(dpi);
        EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), name, kPatternTolerance));
        if (dpi != 300)
            continue;
        // Shared by the image and the PDF, so the two differ in the device and not in what is
        // asked of the pattern.
        const auto print = [&](LxDC& dc) {
            dc.SetPrinting(true);
            p.Draw(&dc, scene.flags | 0x8000 | LxDraw::NoDecorations);
        };
        const QImage printed = PaintLayoutImage(size, dpi, print);
        const QImage pdf = RenderPdf(size, dpi, dpi, [&](LxDC& dc) {
            // Maps 720 layout units to one inch of dpi pixels, so at 300 dpi a point at 360 units
            // falls on pixel 150. The PDF's device context needs this set before drawing to match
            // the printed image's scale.
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(720, 720);
            dc.SetViewportExt(dpi, dpi);
            print(dc);
        });
        // The pattern reaches the PDF as one picture, which the writer stores compressed and the
        // rasteriser smooths: compared at a quarter of the size, the pages must agree.
        const auto small = [](const QImage& i) {
            // 600 x 300 becomes 150 x 75. Averaging over blocks of 4 x 4 pixels evens out
            // differences at edges but keeps a shifted or missing tile visible.
            return i.scaled(i.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        };
        EXPECT_TRUE(
            GoldenImage::Similar(small(pdf), small(printed), name + QStringLiteral("_pdf"), kPatternPrintTolerance));
    }
}

// The angles 0 and 30 are spread over the effects, so straight and turned tiles are both covered
// without drawing each effect twice. Names are limited to letters, digits and underscores, as
// GoogleTest requires of parameter names.
const PatternScene kPatternScenes[] = {
    {"text_plain_0", [](CUserPatternObj& p) { TextScene(p, LxFontEffect::NoEffect, 0); }},
    {"text_plain_30", [](CUserPatternObj& p) { TextScene(p, LxFontEffect::NoEffect, 30); }},
    {"text_shadowlight_30", [](CUserPatternObj& p) { TextScene(p, LxFontEffect::ShadowLight, 30); }},
    {"text_shadow_0", [](CUserPatternObj& p) { TextScene(p, LxFontEffect::Shadow, 0); }},
    {"text_horizontal_0", [](CUserPatternObj& p) { TextScene(p, LxFontEffect::Horizontal, 0); }},
    {"text_outline_30", [](CUserPatternObj& p) { TextScene(p, LxFontEffect::Outline, 30); }},
    {"text_surround_0", [](CUserPatternObj& p) { TextScene(p, LxFontEffect::Surround, 0); }},
    {"text_frameout_0", [](CUserPatternObj& p) { TextScene(p, LxFontEffect::FrameOut, 0); }},
    {"text_reversal_30", [](CUserPatternObj& p) { TextScene(p, LxFontEffect::Reversal, 30); }},
    {"text_vertical_cjk",
     [](CUserPatternObj& p) {
         p.fontInfo = DecorTestFont(160);
         p.vertical = 1;
         p.SetText(QStringLiteral(u"日本"), 0);
     }},
    {"picture_colour",
     [](CUserPatternObj& p) {
         p.isText = 0;
         p.colorDepth = 100;
         p.angle = 30;
         p.SetPicture(PatternDib(false));
     }},
    {"picture_depth50",
     [](CUserPatternObj& p) {
         p.isText = 0;
         p.colorDepth = 50;
         p.SetPicture(PatternDib(false));
     }},
    {"picture_mono",
     [](CUserPatternObj& p) {
         p.isText = 0;
         p.colorDepth = 100;
         p.SetPicture(PatternDib(false, 1));
     }},
    {"picture_emf",
     [](CUserPatternObj& p) {
         p.isText = 0;
         p.colorDepth = 100;
         metafile::EmfWriter emf(QRect(0, 0, 600, 400));
         // The order of the records matters: the brush is created under index 1, then selected,
         // and just then does the ellipse use it. The colour is a COLORREF with red in the low
         // byte, so 0x0000C0 is a red of 192.
         emf.Record(39, {1, 0, 0x0000C0, 0});  // a red solid brush
         emf.Record(37, {1});
         emf.Record(42, {5, 5, 50, 35});  // ellipse
         p.SetPicture(emf.Finish());
     }},
};

INSTANTIATE_TEST_SUITE_P(Scenes, UserPatternRenderTest, testing::ValuesIn(kPatternScenes),
                         [](const testing::TestParamInfo<PatternScene>& info) { return std::string(info.param.name); });

TEST_F(UserPatternTest, GreyPicturesTakeTheSheetsInkAndPaperOnScreen)
{
    m_doc.GetCurrentSheet()->monochromeDisplay = 1;
    m_doc.GetCurrentSheet()->workFlag = 0;
    // Blue ink on yellow paper, far from black and white, so a drawing that ignored the sheet's
    // colours would miss the golden image clearly.
    m_doc.GetCurrentSheet()->paperInk = RGB(0, 0, 200);
    m_doc.GetCurrentSheet()->paperColor = RGB(255, 255, 0);
    CUserPatternObj p(RECT(0, 0, 1440, 720));
    // The sheet's colours are reached through the document, so the pattern must know it before it
    // is drawn.
    p.SetDocument(&m_doc);
    p.isText = 0;
    p.colorDepth = 100;
    p.SetPicture(PatternDib(true));
    // A precondition for the rest: were the picture not taken as grey, the golden comparison would
    // test another path.
    ASSERT_EQ(p.greyscale, 1);
    const QImage image = PaintLayoutImage(
        QSize(192, 96), 96, [&](LxDC& dc) { p.Draw(&dc, 0x8000 | LxDraw::MonoMask | LxDraw::CallerDefault); });
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("pattern_picture_grey_96"), kPatternTolerance));
}

// A PNG whose header claims w x h pixels: what a reader learns before it decodes anything.
QByteArray PngClaiming(const QByteArray& png, quint32 w, quint32 h)
{
    QByteArray bytes = png;
    // In a PNG the signature takes 8 bytes, then come the header chunk's length and type with 4
    // each, so the width stands at 16 and the height at 20, both big-endian. The pixel data stays
    // that of the small picture.
    qToBigEndian(w, bytes.data() + 16);
    qToBigEndian(h, bytes.data() + 20);
    // The header chunk's CRC covers its type and data.
    quint32 crc = 0xFFFFFFFFu;
    // Bytes 12 to 28 are the 4 of the chunk type and the 13 of its data; the checksum follows at
    // 29. Without a matching one a reader may reject the header and never get as far as judging
    // the size.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        // CRC-32 bit by bit, lowest bit first. 0 - (crc & 1) is all ones when the low bit is set
        // and 0 otherwise, so the polynomial is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    qToBigEndian(~crc, bytes.data() + 29);
    return bytes;
}

TEST_F(UserPatternTest, ABackgroundPictureAtTheBudgetIsRefusedAtReadWithThePictureMessage)
{
    // Pages whose backgrounds name one picture part: the part is charged once, its decode and
    // its drawn image, before any pixel is decoded. A picture past the budget is never decoded.
    const QByteArray png = Encoded(Checks(8, 8), "png");
    const qint64 side = 12000;
    // One picture of 12000 x 12000 is 144 million pixels, charged twice as 288 million. The check
    // keeps the case meaningful: if the budget were raised past that figure, the test would stop
    // here and not fail further down with a misleading result.
    ASSERT_GT(2 * side * side, LxPictureBudget::kMaxPixels);
    const struct {
        quint32 side;
        bool opens;
    } cases[] = {{8, true}, {quint32(side), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        const QString path =
            CraftedPackage(ThreeBackgrounds(QStringLiteral("Object0.png")),
                           {{QStringLiteral("Object0.png"), c.side == 8 ? png : PngClaiming(png, c.side, c.side)}});
        // The recorder stands before the document is opened, so a message given while loading is
        // caught.
        MessageRecorder messages;
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        EXPECT_EQ(bool(doc.OnOpenDocument(path)), c.opens);
        if (c.opens) {
            EXPECT_TRUE(messages.messages.empty());
            continue;
        }
        // Three sheets name the part, yet one message is expected: the refusal is told once for
        // the document and not once a sheet.
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, LxPictureBudget::Message());
    }
}

TEST_F(UserPatternTest, ABackgroundPictureIsReadOnlyInItsImportFormatAndRefusedWhenTooLargeToDecode)
{
    // A vector document under a picture's name costs its elements, whatever size it says: it is
    // never picked by its content. A 16-bit picture that the reader could not hold is refused
    // with the picture message, not drawn as nothing; one it holds, and a bitmap in runs, are
    // decoded once for the three sheets that name them.
    LxWorkProbe& decoded = LxWorkProbe::Find("CUserPatternObj.RastersDecoded");
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">";
    // A few bytes stand for much drawing work. Each circle is about 188 units round and its dashes
    // repeat every 2, which makes some 94 dashes, or nearly 19,000 for the 200 circles, although
    // the picture claims just 64 x 64.
    for (int i = 0; i < 200; ++i)
        svg += "<circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"none\" stroke=\"#000\" stroke-dasharray=\"1 1\"/>";
    svg += "</svg>";
    const QByteArray deep = Encoded(Checks(8, 8).convertToFormat(QImage::Format_RGBA64), "png");
    // Byte 24 of a PNG is its bit depth. The check makes sure the encoder really wrote 16 bits a
    // channel; at 8 bits the cases below would not test what they say.
    ASSERT_EQ(quint8(deep[24]), 16);
    // An 8-bit bitmap of 8 x 8 pixels whose rows are runs (RLE8), grey and white.
    QByteArray runs;
    for (int y = 0; y < 8; ++y)
        runs += QByteArray("\x08\x01\x00\x00", 4);
    runs += QByteArray("\x00\x01", 2);
    // 14 bytes of file header, 40 of bitmap header and two table entries of 4 bytes make 62. The
    // runs add 8 x 4 + 2 = 34, for a file of 96 bytes.
    QByteArray rle(14 + 40 + 8, '\0');
    rle[0] = 'B';
    rle[1] = 'M';
    qToLittleEndian<quint32>(quint32(rle.size() + runs.size()), rle.data() + 2);
    // The pixel data starts where the headers and table end, at 62. This must be written while the
    // array still has that size, so the runs are appended last.
    qToLittleEndian<quint32>(quint32(rle.size()), rle.data() + 10);
    // The fourth value packs two 16-bit fields into one: written little-endian, the low word 1 is
    // the number of planes and the high word 8 the bits a pixel. The 1 after it marks the rows as
    // RLE8, and the 2 near the end is the number of table entries.
    const quint32 info[] = {40, 8, 8, 1 | (8u << 16), 1, quint32(runs.size()), 2835, 2835, 2, 0};
    for (int i = 0; i < 10; ++i)
        qToLittleEndian<quint32>(info[i], rle.data() + 14 + 4 * i);
    // Blue, green and red of table entry 1, which starts at 14 + 40 + 4 = 58. It is the entry the
    // runs refer to.
    rle[14 + 40 + 4] = rle[14 + 40 + 5] = rle[14 + 40 + 6] = char(0x80);
    rle += runs;
    // `opens` and `picture` are separate because a part can be passed over without the document
    // being refused: the vector document opens with an empty picture and no message. `decodes`
    // counts for all three sheets together. The last case claims 6000 x 6000 pixels, at 8 bytes
    // each 288 million bytes.
    const struct {
        const char* name;
        QByteArray part;
        bool opens;
        bool picture;
        int decodes;
    } cases[] = {
        {"vector document", svg, true, false, 0},
        {"16-bit, held", deep, true, true, 1},
        {"8-bit bitmap in runs", rle, true, true, 1},
        {"16-bit, past what the reader holds", PngClaiming(deep, 6000, 6000), false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            CraftedPackage(ThreeBackgrounds(QStringLiteral("Object0.png")), {{QStringLiteral("Object0.png"), c.part}});
        decoded.Reset();
        MessageRecorder messages;
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        EXPECT_EQ(bool(doc.OnOpenDocument(path)), c.opens);
        // Read straight after opening and before anything is drawn, so the figure covers the
        // loading alone.
        EXPECT_EQ(decoded.Value(), c.decodes);
        if (!c.opens) {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].text, LxPictureBudget::Message());
            continue;
        }
        EXPECT_TRUE(messages.messages.empty());
        auto* bg = dynamic_cast<CBkgrObj*>(doc.GetCurrentPage()->background.get());
        ASSERT_NE(bg, nullptr);
        const CUserPatternObj* pattern = PatternOf(*bg);
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(!pattern->pictureData.isEmpty(), c.picture);
    }
}

TEST_F(UserPatternTest, MetafileBackgroundsChargeTheirPicturesOnceAndDecodeWhatTheirTilesShow)
{
    // Backgrounds whose picture is a metafile stretching pictures of 8000 x 8000 one-bit pixels
    // over it: one such picture is within the budget, four pass it. The part is checked once
    // for the three sheets that name it, without a pixel decoded.
    LxWorkProbe& decoded = LxWorkProbe::Find("LxMetafile.PixelsDecoded");
    LxWorkProbe& played = LxWorkProbe::Find("LxMetafile.RecordsPlayed");
    const QSize side(8000, 8000);
    // Each such picture has 64 million pixels but just 1000 bytes a row at one bit a pixel. Four
    // of them claim 256 million, which is what takes the second case past the budget.
    const auto [info, rows] = metafile::HalvedMonoDib(side);
    for (const int pictures : {1, 4}) {
        SCOPED_TRACE(pictures);
        metafile::EmfWriter w(QRect(0, 0, 2000, 1500));
        // The pictures lie over one another on the same small area. They are charged by what they
        // hold and not by the space they cover, so the four are refused although they show no more
        // than one.
        for (int i = 0; i < pictures; ++i)
            w.StretchDibits(QRect(0, 0, 200, 150), info, rows, QRect(QPoint(0, 0), side));
        const QString path = CraftedPackage(ThreeBackgrounds(QStringLiteral("Object0.emf")),
                                            {{QStringLiteral("Object0.emf"), w.Finish()}});
        decoded.Reset();
        played.Reset();
        MessageRecorder messages;
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        const bool opens = pictures == 1;
        EXPECT_EQ(bool(doc.OnOpenDocument(path)), opens);
        if (!opens) {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].text, LxPictureBudget::Message());
            // Each of the four records was gone through once, although three sheets name the part,
            // and the refusal came before the grey test could play them again.
            EXPECT_EQ(played.Value(), pictures);
            EXPECT_EQ(decoded.Value(), 0);
            continue;
        }
        EXPECT_TRUE(messages.messages.empty());
        // The check, and the grey test's play at its own small size.
        EXPECT_EQ(played.Value(), 2);
        // 16,384 pixels at most, out of the 64 million the picture holds: the grey test samples it
        // at a small size and does not unpack it whole.
        EXPECT_LE(decoded.Value(), 128 * 128);
    }

    // Fifty pages' backgrounds of that picture decode the part their tiles show once.
    const QByteArray emf = metafile::StretchedMonoEmf(QRect(0, 0, 2000, 1500), side, QRect(0, 0, 200, 150));
    const std::vector<std::unique_ptr<CUserPatternObj>> pages = FiftyPages(emf);
    // The counters are cleared after the pages are made, so the work SetPicture does on the
    // picture is left out and just the drawing is counted.
    decoded.Reset();
    played.Reset();
    const SIZE tile = pages[0]->PictureTileSize();
    for (const auto& page : pages)
        PaintLayoutImage(QSize(192, 96), 96, [&](LxDC& dc) { page->Draw(&dc, 0x8000); });
    // Each page still plays its one record. The saving lies in the pixels: the limit below is that
    // of a single tile for all fifty pages together.
    EXPECT_EQ(played.Value(), 50);
    EXPECT_GT(decoded.Value(), 0);
    // The tile's size in pixels at 96 dpi, from 720 units an inch, with one pixel more each way
    // for rounding. A tile of 720 units may thus take up to 97 pixels.
    EXPECT_LE(decoded.Value(), qint64(tile.cx * 96 / 720 + 1) * (tile.cy * 96 / 720 + 1));
}

TEST_F(UserPatternTest, ThePagesOfOnePictureDrawItThroughOneImage)
{
    // The backgrounds of many pages share the picture block they were read from; at the same
    // depth and colours the first page's image serves every page, and another depth makes one
    // more.
    const QByteArray dib = PatternDib(false);
    const std::vector<std::unique_ptr<CUserPatternObj>> pages = FiftyPages(dib);
    // The counter is compared with its value beforehand and not reset, so the checks below speak
    // of the images made since this line.
    const int64_t before = LxWorkProbe::Read("CUserPatternObj.TileImagesMade");
    QImage first;
    for (const auto& page : pages) {
        const QImage image = PaintLayoutImage(QSize(192, 96), 96, [&](LxDC& dc) { page->Draw(&dc, 0x8000); });
        if (first.isNull())
            first = image;
        EXPECT_EQ(image, first);
    }
    EXPECT_EQ(LxWorkProbe::Read("CUserPatternObj.TileImagesMade") - before, 1);
    // From 70 to 100 on one page: the image is shared by picture and depth together. If the depth
    // were left out of the match, this page would come out as pale as the others.
    pages[0]->colorDepth = 100;
    const QImage deeper = PaintLayoutImage(QSize(192, 96), 96, [&](LxDC& dc) { pages[0]->Draw(&dc, 0x8000); });
    EXPECT_NE(deeper, first);
    EXPECT_EQ(LxWorkProbe::Read("CUserPatternObj.TileImagesMade") - before, 2);
}

TEST_F(UserPatternTest, ATileLargerThanItsAreaCountsOnlyTheAreaItCovers)
{
    // Pictures whose tile is larger than the area, one sixteen times the other: the larger
    // counts no more work than the smaller (it has no more tiles, and they cover the same area),
    // and of either only the part the area shows is made.
    std::vector<qint64> work, made;
    // 2400 x 2400 has sixteen times the pixels of 600 x 600, while the area drawn stays the same
    // 192 x 96 pixels.
    for (const int side : {600, 2400}) {
        CUserPatternObj p(RECT(0, 0, 1440, 720));
        p.isText = 0;
        p.colorDepth = 100;
        p.SetPicture(CreateDibFromBitmap(Checks(side, side)).Bytes());
        ASSERT_GT(p.PictureTileSize().cx, 1440);
        const qint64 before = LxWorkProbe::Read("CUserPatternObj.TilePixelsMade");
        PaintLayoutImage(QSize(192, 96), 96, [&](LxDC& dc) {
            p.Draw(&dc, 0x8000);
            EXPECT_FALSE(dc.Stopped());
            // The page's work is read inside the painting function, because the device context is
            // there for the length of that call.
            work.push_back(dc.PageWork());
        });
        made.push_back(LxWorkProbe::Read("CUserPatternObj.TilePixelsMade") - before);
    }
    ASSERT_EQ(work.size(), 2u);
    EXPECT_GT(work[0], 0);
    EXPECT_LE(work[1], work[0]);
    EXPECT_GT(made[0], 0);
    EXPECT_LE(made[1], made[0]);
    // A square tile more than 1440 units wide meets an area just 720 high, so less than half of it
    // can show. Making the whole tile would count 360,000 pixels; the limit is 180,000.
    EXPECT_LT(made[0], 600 * 600 / 2);
}

}  // namespace

namespace {

// A picture background is drawn anew on every label of a print: the document holds its image
// once, as it holds a picture object's, and another picture on the same pages once more.
TEST_F(UserPatternTest, APictureBackgroundOnEveryLabelOfAPrintIsWrittenOnce)
{
    auto pattern = [](const QImage& picture) {
        auto p = std::make_unique<CUserPatternObj>(RECT(0, 0, 1440, 720));
        p->isText = 0;
        p->colorDepth = 100;
        p->SetPicture(CreateDibFromBitmap(picture).Bytes());
        return p;
    };
    // Both pictures have the same size and differ in their colours alone, so the writer must tell
    // them apart by content. Matching them by size would write one image where two are needed.
    const auto first = pattern(Checks(300, 200)), second = pattern(Checks(300, 200, true));
    auto imagesWritten = [&](int labels, bool both) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(96);
            LxDC dc = LxDC::ForPrinter(writer, 96, 96);
            for (int label = 0; label < labels; ++label) {
                // The writer starts with a page in place, so a new one is asked for from the
                // second label on. The test of `label` stands first, so NewPage is not called for
                // label 0.
                EXPECT_TRUE(label == 0 || dc.NewPage());
                first->Draw(&dc, 0x8000);
                if (both)
                    second->Draw(&dc, 0x8000);
            }
            EXPECT_FALSE(dc.Stopped());
        }
        // An image in a PDF is an object with this entry in its dictionary, and pages refer to it.
        // Counting the entries thus gives the images stored and not the times they are drawn.
        return buffer.data().count("/Subtype /Image");
    };
    EXPECT_EQ(imagesWritten(1, false), 1);
    // Twelve labels are compared with one: the number of images must follow the number of
    // different pictures and stay the same however many labels are printed.
    EXPECT_EQ(imagesWritten(12, false), 1);
    EXPECT_EQ(imagesWritten(12, true), 2);
}

}  // namespace
