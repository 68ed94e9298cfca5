// The clip-art object: descriptor fields and the category table, drawing by the descriptor's
// category (also for packages that stored no identifier), the placeholder, the archive and
// package forms, the clipboard picture, and colour and mask drawing against a golden image.
#include "common/GoldenImage.h"
#include "common/WhiteImage.h"
#include "graphics/ClipartObj.h"
#include "graphics/ClipartPanel.h"
#include "graphics/GrpObj.h"
#include "graphics/LxOleObj.h"
#include "layout/ObjectTestSupport.h"
#include "layout/files/LayoutXml.h"
#include "platform/LxDC.h"
#include "platform/LxWorkProbe.h"

#include <QMimeData>
#include <QRegularExpression>

namespace {

using ClipartObjTest = ObjectTest;

// The object drawn at 96 dpi on white (layout units of 1/720 inch).
QImage Render(CLxObj& obj, DWORD flags = 0, int w = 120, int h = 120)
{
    // 720 units map to 96 pixels, so an object of 720 by 720 covers 96 by 96 pixels of the default
    // 120 by 120 image and leaves a white margin on the right and at the bottom.
    QImage image = WhiteImage(w, h);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    obj.Draw(&dc, flags);
    return image;
}

TEST_F(ClipartObjTest, DescriptorFieldsAndCategoryTable)
{
    struct Field {
        int n;
        const char* text;
        const char* expected;
    };
    // Fields count from 1, and a number past the end gives the last field: 5 of "a,b,c,d" is "d"
    // and 2 of "a" is "a". Empty fields keep their place, so 2 of ",,x" is an empty string.
    const Field fields[] = {
        {3, "a,b,c,d", "c"}, {2, "a", "a"},  {1, "a,b", "a"}, {4, "a,b,c,d", "d"},
        {5, "a,b,c,d", "d"}, {2, ",,x", ""}, {1, "", ""},
    };
    for (const Field& f : fields)
        EXPECT_EQ(GetCommaField(f.n, QString::fromLatin1(f.text)), QLatin1String(f.expected)) << f.n << f.text;
    EXPECT_EQ(GetCategoryField(QStringLiteral("x,STAR,3")), QStringLiteral("STAR"));

    struct Lookup {
        const char* descriptor;
        int id;
    };
    // The category is the second field and must match exactly, so lower case or a leading space
    // gives -1. "STAR" alone still finds 207, because asking for field 2 of a single field returns
    // that field. Several names may share one identifier, as STAR and STARMONOCHROME do.
    const Lookup lookups[] = {
        {"x,STARMONOCHROME,1", 207}, {"x,CLIPSHAPE,2", 205}, {"x,AUDIOVISUAL,1", 234},
        {"x,PARTSLX4000MONOCHROME", 228}, {"x,LX4_KIGOU2,1", 232}, {"STAR", 207},
        {"x,star,1", -1}, {"x, STAR,1", -1}, {"", -1},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(LookUpClipartCategory(QString::fromLatin1(l.descriptor)), l.id) << l.descriptor;
}

TEST_F(ClipartObjTest, PlaceholdersInAGroupFillTheirFramesWithoutAClipRegion)
{
    // 2,000 clip-art placeholders and embedded items in a group, overlapping and taller than
    // the image: each frame is a few rectangle fills, none through a clip region of its own.
    constexpr int kObjects = 2000;
    CGrpObj group;
    for (int i = 0; i < kObjects; ++i) {
        const RECT r(i % 50, i % 40, 700 + i % 30, 1400);
        // Odd numbers become embedded items and even ones clip art, 1000 of each. release() gives
        // the group the bare pointer, so the smart pointer no longer deletes the object.
        if (i % 2)
            group.AddObject(MakeLxObj<CLxOleObj>(r).release());
        else
            group.AddObject(MakeLxObj<CClipartObj>(r).release());
    }
    // The probe is a running count that earlier drawing may have raised, so only the difference
    // across this one render is compared.
    const qint64 before = LxWorkProbe::Read("LxDC.ClipRegionFills");
    const QImage image = Render(group, 0, 120, 200);
    EXPECT_EQ(LxWorkProbe::Read("LxDC.ClipRegionFills") - before, 0);
    // Something must have been drawn, or a count of zero would prove nothing.
    EXPECT_NE(image, WhiteImage(120, 200));
}

TEST_F(ClipartObjTest, DrawsTheDescriptorsCategoryAndKeepsIt)
{
    CClipartObj star(RECT(0, 0, 720, 720));
    star.m_strOriginalName = QStringLiteral("art,STARMONOCHROME,1");
    star.m_brush.lbColor = RGB(200, 0, 0);
    // A new object has no category yet. Draw looks it up from the descriptor and stores it, so
    // drawing changes the object: -1 becomes 207.
    ASSERT_EQ(star.m_nCategoryId, -1);
    const QImage drawn = Render(star);
    EXPECT_EQ(star.m_nCategoryId, 207);
    EXPECT_FALSE(drawn.allGray());  // the red star is there

    // A package without "categoryId" reads 0: the descriptor still decides.
    CClipartObj fromPackage(RECT(0, 0, 720, 720));
    fromPackage.m_strOriginalName = star.m_strOriginalName;
    fromPackage.m_brush.lbColor = RGB(200, 0, 0);
    fromPackage.m_nCategoryId = 0;
    // The same pixels as before show that the stored 0 was not taken as a category.
    EXPECT_EQ(Render(fromPackage), drawn);
    EXPECT_EQ(fromPackage.m_nCategoryId, 207);

    // No item number (or 0 or less), or an unknown category: nothing is drawn.
    for (const char* descriptor : {"art,STAR", "art,STAR,0", "art,STAR,-2", "art,NOSUCH,1"}) {
        CClipartObj none(RECT(0, 0, 720, 720));
        none.m_strOriginalName = QString::fromLatin1(descriptor);
        // The image stays fully white, so a descriptor that is present but unusable does not bring
        // up the placeholder either. That is kept for an empty descriptor.
        EXPECT_EQ(Render(none), WhiteImage(120, 120)) << descriptor;
    }
}

TEST_F(ClipartObjTest, EmptyDescriptorShowsThePlaceholderBitmap)
{
    CClipartObj obj(RECT(0, 0, 720, 720));
    obj.m_strOriginalName = QStringLiteral("art,STAR,1");
    EXPECT_EQ(obj.QueryInt(LxQuery::PlaceholderState), 0);
    // Importing no data counts as success, returning 1, and clears the descriptor. This moves the
    // placeholder state from 0 to 2.
    EXPECT_EQ(obj.ImportData(nullptr, 0, 0), 1);
    EXPECT_TRUE(obj.m_strOriginalName.isEmpty());
    EXPECT_EQ(obj.QueryInt(LxQuery::PlaceholderState), 2);

    QImage expected = WhiteImage(120, 120);
    {
        // The context is set up just as in Render, since the two images are compared pixel for
        // pixel.
        LxDC dc = LxDC::ForImage(expected, 96, 96);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(96, 96);
        CLxObj base(RECT(0, 0, 720, 720));
        // The expected picture comes from the base class drawing bitmap 566 itself, so the test
        // does not depend on how the clip-art object gets there.
        base.DrawPlaceholder(&dc, 566);
    }
    EXPECT_EQ(Render(obj), expected);
    // A placeholder that drew nothing would make the comparison above pass with two blank images.
    EXPECT_NE(expected, WhiteImage(120, 120));
}

TEST_F(ClipartObjTest, QueriesCapabilitiesAndClone)
{
    // The corners are given in reverse on purpose: QueryDisplayRect must return them in order, as
    // (0, 0, 720, 360).
    CClipartObj obj(RECT(720, 360, 0, 0));
    obj.m_strOriginalName = QStringLiteral("art,TOY,2");
    obj.m_nCategoryId = 226;
    obj.m_strCategoryName = QStringLiteral("TOY");
    obj.m_nAngle = 90;
    EXPECT_EQ(obj.m_pen.lopnStyle, UINT(PS_NULL));
    RECT shown;
    EXPECT_EQ(obj.QueryDisplayRect(shown), 1);
    EXPECT_EQ(shown, RECT(0, 0, 720, 360));
    EXPECT_EQ(obj.QueryContentKind(), 85);
    EXPECT_EQ(obj.QueryInt(LxQuery::ContentExchangeable), 1025);
    for (int code : {2, 14, 16, 18, 27, 33})
        EXPECT_EQ(obj.QueryInt(code), 0) << code;
    EXPECT_EQ(obj.QueryInt(3), 1);
    // A supported mask answers 1, not the mask itself.
    for (UINT mask : {0x01u, 0x04u, 0x08u, 0x20u})
        EXPECT_EQ(obj.GetCapabilities(mask), 1u) << mask;
    // The mask is compared as a whole, not bit by bit: 0x05 is 0x01 with 0x04, and 0x2D joins all
    // four supported masks, yet both give 0.
    for (UINT mask : {0x02u, 0x05u, 0x2Du, 0xFFFFFFFFu})
        EXPECT_EQ(obj.GetCapabilities(mask), 0u) << mask;
    EXPECT_EQ(obj.GetTypeNameText(), QStringLiteral("Clip Art"));
    EXPECT_NE(dynamic_cast<CClipartPanel*>(obj.GetPanel()), nullptr);

    LxObjPtr clone = obj.Clone();
    auto* copy = dynamic_cast<CClipartObj*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_nCategoryId, 226);
    EXPECT_EQ(copy->m_strCategoryName, QStringLiteral("TOY"));
    EXPECT_EQ(copy->m_strOriginalName, obj.m_strOriginalName);
    EXPECT_EQ(copy->m_nAngle, 90);
    // The clone is compared with the object's own rectangle, whichever way round its corners are
    // stored.
    EXPECT_EQ(copy->m_rect, obj.m_rect);
}

TEST_F(ClipartObjTest, ArchiveAndPackageForms)
{
    CClipartObj obj(RECT(0, 0, 720, 720));
    obj.m_strOriginalName = QStringLiteral("a,STAR,1");
    obj.m_nCategoryId = 207;
    obj.m_strCategoryName = QStringLiteral("STAR");
    // The last 20 bytes are four zero bytes, then 207 as the little-endian cf000000, then the name
    // as MFC stores a wide string: the mark ff fe ff, the length 04, and "STAR" in UTF-16 with two
    // bytes a letter.
    const QByteArray bytes = WriteBaseRecord(obj, 80);
    // The image record ends with the alignment; then the identifier and the wide name.
    EXPECT_EQ(bytes.right(4 + 4 + 4 + 8).toHex(), QByteArray("00000000" "cf000000" "fffeff04" "5300540041005200"));
    CClipartObj read;
    ReadBaseRecord(read, bytes, 80, &m_doc);
    EXPECT_EQ(read.m_nCategoryId, 207);
    EXPECT_EQ(read.m_strCategoryName, QStringLiteral("STAR"));
    EXPECT_EQ(read.m_strOriginalName, obj.m_strOriginalName);

    PackageWriter writer(&m_doc);
    const LxXmlElement element = writer.package.CreateElement(QStringLiteral("image:clipart"), writer.body);
    obj.XmlSerialize(&writer.package, element, FALSE);
    const LxXmlElement style = GetChildElement(QStringLiteral("image:clipartStyle"), element, 0);
    ASSERT_FALSE(style.IsNull());
    EXPECT_EQ(GetStringAttribute(QStringLiteral("originalName"), style, QString()), QStringLiteral("a,STAR,1"));
    const LxXmlElement category = GetChildElement(QStringLiteral("image:category"), style, 0);
    ASSERT_FALSE(category.IsNull());
    // The fallback -5 is neither 0 nor -1, which the identifier can hold elsewhere, so a missing
    // attribute cannot be mistaken for a stored value.
    EXPECT_EQ(GetIntAttribute(QStringLiteral("categoryId"), category, -5), 207);
    EXPECT_EQ(GetStringAttribute(QStringLiteral("categoryName"), category, QString()), QStringLiteral("STAR"));

    PackageReader reader(&m_doc, writer.Bytes());
    ASSERT_TRUE(reader.loaded);
    CClipartObj back;
    back.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_EQ(back.m_nCategoryId, 207);
    EXPECT_EQ(back.m_strCategoryName, QStringLiteral("STAR"));
    EXPECT_EQ(back.m_strOriginalName, QStringLiteral("a,STAR,1"));

    // Without the attributes: identifier 0 and no name; drawing still finds the category.
    QString xml = QString::fromUtf8(writer.Bytes());
    // The pattern takes the space before each attribute too, and leaves the rest of the package as
    // it was written.
    xml.remove(QRegularExpression(QStringLiteral(" categoryName=\"[^\"]*\"| categoryId=\"[^\"]*\"")));
    // If the removal missed its target, the checks below would read a complete package, so the
    // test stops here.
    ASSERT_FALSE(xml.contains(QStringLiteral("categoryId")));
    PackageReader bare(&m_doc, xml.toUtf8());
    ASSERT_TRUE(bare.loaded);
    CClipartObj old;
    // The old name is there to be cleared: reading a package without the attribute must empty it,
    // not leave it.
    old.m_strCategoryName = QStringLiteral("stale");
    old.XmlSerialize(&bare.package, bare.body.FirstChildElement(), TRUE);
    EXPECT_EQ(old.m_nCategoryId, 0);
    EXPECT_TRUE(old.m_strCategoryName.isEmpty());
    // Render has to run before the next check, because it is the drawing that replaces the 0 with
    // 207.
    EXPECT_NE(Render(old), WhiteImage(120, 120));
    EXPECT_EQ(old.m_nCategoryId, 207);
}

TEST_F(ClipartObjTest, ClipboardPictureIsScreenSized)
{
    // The rectangle is 720 by 360 units and does not start at zero, so the picture's size must
    // come from its width and height. The width gives 189 pixels, and half of that, 94.5, appears
    // as 94.
    CClipartObj obj(RECT(100, 100, 820, 460));
    obj.m_strOriginalName = QStringLiteral("a,STAR,1");
    obj.m_brush.lbColor = RGB(0, 0, 255);
    QMimeData data;
    ASSERT_EQ(obj.RenderData(0, &data), 1);
    for (const char* kind : {"image/bmp", "image/png"}) {
        const QImage picture = QImage::fromData(data.data(QString::fromLatin1(kind)));
        ASSERT_FALSE(picture.isNull()) << kind;
        EXPECT_EQ(picture.size(), QSize(189, 94)) << kind;
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white)) << kind;
        EXPECT_FALSE(picture.allGray()) << kind;  // the blue star is there
    }
    // The data must begin with the BMP file header, not with a bare bitmap header.
    EXPECT_TRUE(data.data(QStringLiteral("image/bmp")).startsWith("BM"));

    // At 189 pixels for 720 units, a width of 3 units is about 0.8 of a pixel. RenderData then
    // returns 0 and adds no format at all.
    CClipartObj tiny(RECT(0, 0, 3, 720));
    tiny.m_strOriginalName = obj.m_strOriginalName;
    QMimeData none;
    EXPECT_EQ(tiny.RenderData(0, &none), 0);
    EXPECT_TRUE(none.formats().isEmpty());
}

TEST_F(ClipartObjTest, ColourAndMaskDrawingMatchTheGoldenImage)
{
    // The image holds four columns and two rows of 96 by 96 pixel cells, one column for each
    // descriptor, with colour drawing above and the mask below.
    QImage image = WhiteImage(384, 192);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    const char* descriptors[] = {"a,STAR,1", "a,STAR,2", "a,DIRECTION,1", "a,ANIMAL,2"};
    int i = 0;
    for (const char* descriptor : descriptors) {
        for (int row = 0; row < 2; ++row) {
            // Each object sits 40 units inside its 720 unit cell. In column 1 of the first row it
            // runs from 760 to 1400 across and from 40 to 680 down.
            CClipartObj obj(RECT(i * 720 + 40, row * 720 + 40, i * 720 + 680, row * 720 + 680));
            obj.m_strOriginalName = QString::fromLatin1(descriptor);
            // The odd columns are turned by 90, so the second STAR and the ANIMAL item cover
            // rotation in both passes.
            obj.m_nAngle = i % 2 ? 90 : 0;
            obj.m_brush.lbColor = RGB(0, 90, 200);
            obj.m_clrBack = RGB(255, 220, 0);
            if (row == 0) {
                obj.Draw(&dc, 0);
            } else {
                // The mask pass: dark shapes in the text colour, light ones in the background.
                dc.SetTextColor(RGB(0, 0, 0));
                dc.SetBkColor(RGB(255, 255, 255));
                obj.Draw(&dc, LxDraw::MonoMask);
            }
        }
        ++i;
    }
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("clipart"), {2, 0.002}));
}

}  // namespace
