// The picture-maker object: which library items its category and values choose, its XML
// with the clamping of read values, the archive and oldest-format records, the square mode
// and the placeholder; the picture at four angles against a golden image.
#include "common/GeometryPrinter.h"
#include "common/GoldenImage.h"
#include "common/WhiteImage.h"
#include "graphics/PictObj.h"
#include "graphics/PictPanel.h"
#include "layout/ObjectTestSupport.h"
#include "layout/files/LayoutXml.h"
#include "platform/LxDC.h"

#include <QtEndian>

#include <climits>

namespace {

using PictObjTest = ObjectTest;

// Bounding box of the pixels that are not white, with right and bottom exclusive: a single pixel
// at (5, 7) gives (5, 7, 6, 8). An all-white image gives an empty rectangle.
RECT Ink(const QImage& image)
{
    // The sides start inverted so that the first inked pixel sets all four. A left side still at
    // INT_MAX afterwards means that no pixel was found.
    RECT r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                r = RECT(std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                         std::max<LONG>(r.bottom, y + 1));
    return r.left == INT_MAX ? RECT() : r;
}

TEST_F(PictObjTest, CategoriesAndValuesChooseLibraryItems)
{
    // An item number is a base for the category and part plus the value: 250 + 5 = 255 for the
    // first part of category 0, 100 + 2 = 102 for its second. Value 0 gives item 0, no part at
    // all, and a category with one part ignores the second value, as the 7 in the VEHICLE row
    // shows.
    struct Case {
        int category, value1, value2;
        int library, item1, item2;
    };
    const Case cases[] = {
        {0, 5, 0, 201, 255, 0},     // FACECHILD: the second part is left out
        {0, 1, 2, 201, 251, 102},
        {4, 1, 1, 202, 601, 701},   // HEADBODY
        {9, 3, 7, 203, 1053, 0},    // VEHICLE has one part
        {12, 10, 0, 203, 1310, 0},  // BABY
        {5, 0, 0, 203, 0, 0},
    };
    for (const Case& c : cases) {
        CPictObj obj;
        obj.m_nCategory = c.category;
        obj.m_nValues[0] = c.value1;
        obj.m_nValues[1] = c.value2;
        int items[2];
        obj.GetItems(items);
        EXPECT_EQ(obj.GetLibraryCategory(), c.library) << c.category;
        EXPECT_EQ(items[0], c.item1) << c.category;
        EXPECT_EQ(items[1], c.item2) << c.category;
    }
}

// Writes the object, lets `edit` change its pictureStyle element, reads it into a new one.
template <class Edit>
std::unique_ptr<CPictObj> ReadBack(CPictObj& obj, CLxDoc* doc, Edit edit, QString* written = nullptr)
{
    PackageWriter writer(doc);
    const LxXmlElement element = writer.package.CreateElement(QStringLiteral("image:picture"), writer.body);
    obj.XmlSerialize(&writer.package, element, FALSE);
    const LxXmlElement style = GetChildElement(QStringLiteral("image:pictureStyle"), element, 0);
    EXPECT_FALSE(style.IsNull());
    // Taken before the edit, so it shows what the object itself wrote.
    if (written)
        *written = GetStringAttribute(QStringLiteral("category"), style, QString()) + QLatin1Char('|') +
                   GetStringAttribute(QStringLiteral("value"), style, QString());
    // Must come before writer.Bytes(), which is what the reader is given. The element refers to
    // the node in the package, so a change made through the copy passed to the edit still reaches
    // the bytes.
    edit(style);
    PackageReader reader(doc, writer.Bytes());
    EXPECT_TRUE(reader.loaded);
    auto read = std::make_unique<CPictObj>();
    // A marker in the last slot: it survives if reading leaves the values beyond the category's
    // parts alone.
    read->m_nValues[3] = 42;
    read->XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    return read;
}

TEST_F(PictObjTest, PackageFormAndItsClamping)
{
    CPictObj obj(RECT(0, 0, 720, 720));
    obj.m_nCategory = 3;  // PROFILE, two parts
    obj.m_nValues[0] = 7;
    obj.m_nValues[1] = 9;
    QString written;
    auto same = ReadBack(obj, &m_doc, [](LxXmlElement) {}, &written);
    EXPECT_EQ(written, QStringLiteral("PROFILE|7 9"));
    EXPECT_EQ(same->m_nCategory, 3);
    EXPECT_EQ(same->m_nValues[1], 9);
    EXPECT_EQ(same->m_nValues[3], 42);  // beyond the parts: untouched

    // The second value, 9, is still in the object but is not written, because this category has
    // one part.
    obj.m_nCategory = 9;
    ReadBack(obj, &m_doc, [](LxXmlElement) {}, &written);
    EXPECT_EQ(written, QStringLiteral("VEHICLE|7"));

    // An expected2 of -1 marks a category with one part, whose second value is not checked.
    struct Case {
        const char* category;
        const char* value;
        int expectedCategory, expected1, expected2;
    };
    const Case cases[] = {
        {"BABY", "99", 12, 10, -1},        // clamped to the row's largest value
        {"ANIMAL", "", 5, 1, -1},          // no value: the row's smallest, 1
        {"NOSUCH", "3 4", 0, 3, 4},        // unknown name: FACECHILD
        {"FACEADULT", "-5 200", 1, 0, 133},
        {"FACEVAR", "2", 2, 2, 0},         // a missing second number reads 0
    };
    for (const Case& c : cases) {
        auto read = ReadBack(obj, &m_doc, [&](LxXmlElement e) {
            SetStringAttribute(QStringLiteral("category"), QString::fromLatin1(c.category), e);
            SetStringAttribute(QStringLiteral("value"), QString::fromLatin1(c.value), e);
        });
        EXPECT_EQ(read->m_nCategory, c.expectedCategory) << c.category;
        EXPECT_EQ(read->m_nValues[0], c.expected1) << c.category;
        if (c.expected2 >= 0) {
            EXPECT_EQ(read->m_nValues[1], c.expected2) << c.category;
        }
    }
}

TEST_F(PictObjTest, ArchiveAndOldestFormat)
{
    CPictObj obj(RECT(0, 0, 720, 720));
    obj.m_nCategory = 4;
    // All four values go into the archive even though this category uses two, unlike the XML form,
    // which writes one number per part.
    const int values[4] = {2, 3, 4, 5};
    std::copy(values, values + 4, obj.m_nValues);
    const QByteArray bytes = WriteBaseRecord(obj, 80);
    // The category is the 16-bit word 14 bytes from the end, followed by the four values and 4
    // zero bytes.
    EXPECT_EQ(bytes.right(16), QByteArray::fromHex("0000040002000300040005000000" "0000"));
    CPictObj read;
    ReadBaseRecord(read, bytes, 80, &m_doc);
    EXPECT_EQ(read.m_nCategory, 4);
    EXPECT_EQ(read.m_nValues[3], 5);

    // A stored category past the table reads as the first.
    QByteArray damaged = bytes;
    qToLittleEndian<uint16_t>(99, damaged.data() + damaged.size() - 14);
    ReadBaseRecord(read, damaged, 80, &m_doc);
    EXPECT_EQ(read.m_nCategory, 0);

    // The oldest format, built by hand: a 110-byte header with 720 at byte 106, then a 24-byte
    // block and a 20-byte picture record. The two 360s at bytes 12 and 14 of the block come back
    // as the right and bottom of the rectangle. In the record the category is at byte 2 and the
    // two values at bytes 4 and 6.
    QByteArray header(110, '\0');
    qToLittleEndian<uint32_t>(720, header.data() + 106);
    QByteArray data(24 + 20, '\0');
    qToLittleEndian<int16_t>(360, data.data() + 12);
    qToLittleEndian<int16_t>(360, data.data() + 14);
    qToLittleEndian<uint16_t>(9, data.data() + 24 + 2);
    qToLittleEndian<uint16_t>(3, data.data() + 24 + 4);
    qToLittleEndian<uint16_t>(8, data.data() + 24 + 6);
    QBuffer file(&data);
    file.open(QIODevice::ReadOnly);
    CPictObj legacy;
    // 44 is 24 + 20, the whole of the data.
    ASSERT_EQ(legacy.ImportLegacy(file, 0, header), 44);
    EXPECT_EQ(legacy.m_nCategory, 9);
    EXPECT_EQ(legacy.m_nValues[0], 3);
    EXPECT_EQ(legacy.m_nValues[1], 8);
    EXPECT_EQ(legacy.m_rect, RECT(0, 0, 360, 360));

    // With the last byte of the record gone the import returns 0 instead of a length.
    QByteArray shortData = data.left(24 + 19);
    QBuffer shortFile(&shortData);
    shortFile.open(QIODevice::ReadOnly);
    EXPECT_EQ(CPictObj().ImportLegacy(shortFile, 0, header), 0);
}

TEST_F(PictObjTest, SquareModePlaceholderAndQueries)
{
    CPictObj obj(RECT(0, 0, 1440, 720));
    obj.m_nCategory = 9;
    obj.m_nValues[0] = 1;
    RECT shown;
    EXPECT_EQ(obj.QueryDisplayRect(shown), 1);
    // The square has the shorter side, 720, and is centred in the width: (1440 - 720) / 2 = 360 on
    // either side.
    EXPECT_EQ(shown, RECT(360, 0, 1080, 720));
    EXPECT_EQ(obj.QueryContentKind(), 85);
    EXPECT_EQ(obj.QueryInt(LxQuery::ContentExchangeable), 0x401);
    EXPECT_EQ(obj.GetCapabilities(0xFFFF), 0x29u);

    // 720 units map to 96 pixels, so the object covers 192 x 96 of the 200 x 100 image. The object
    // is captured by reference, so later changes to it show in the next rendering.
    const auto render = [&](DWORD flags) {
        QImage image = WhiteImage(200, 100);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(96, 96);
        obj.Draw(&dc, flags);
        return image;
    };
    // Square: the vehicle keeps to the middle 96 x 96 pixels.
    const RECT square = Ink(render(0x8000));
    // Units 360 to 1080 are pixels 48 to 144; one pixel of slack is allowed on each side.
    EXPECT_GE(square.left, 47);
    EXPECT_LE(square.right, 145);
    // Without the flag the picture is stretched over the full width and so starts well left of the
    // square.
    const RECT wide = Ink(render(0));
    EXPECT_LT(wide.left, 20);

    // From here on the object draws its placeholder. It must leave some ink, and a different box
    // from the picture's, so neither a blank result nor the old picture passes.
    obj.m_bTextSet = 1;
    EXPECT_EQ(obj.QueryInt(LxQuery::PlaceholderState), 2);
    const QImage placeholder = render(0);
    EXPECT_NE(placeholder, WhiteImage(200, 100));
    EXPECT_NE(Ink(placeholder), wide);
}

TEST_F(PictObjTest, PanelDefaultsAndClone)
{
    // The panel outlives the temporary object that hands it out, and it is not deleted here. It
    // holds the values that new objects start with.
    auto* panel = dynamic_cast<CPictPanel*>(CPictObj().GetPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_nCategory, 0);
    EXPECT_EQ(panel->m_nValues[2], 1);
    // Set before the next object is built, since the constructor is what takes the panel's values
    // over.
    panel->m_nCategory = 10;
    panel->m_nValues[0] = 4;
    CPictObj obj(RECT(0, 0, 100, 100));
    EXPECT_EQ(obj.m_nCategory, 10);
    EXPECT_EQ(obj.m_nValues[0], 4);
    // Now different from the panel's 4, so the clone's 6 must come from the object and not from
    // the defaults.
    obj.m_nValues[0] = 6;
    LxObjPtr clone = obj.Clone();
    auto* copy = dynamic_cast<CPictObj*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_nValues[0], 6);
    EXPECT_EQ(copy->m_rect, obj.m_rect);
    EXPECT_EQ(obj.GetTypeNameText(), QStringLiteral("Make Picture"));
}

TEST_F(PictObjTest, PicturesAtFourAnglesMatchTheGoldenImage)
{
    QImage image = WhiteImage(384, 192);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    // 96 pixels for 720 units divide the 384 x 192 image into four columns and two rows of square
    // cells.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    int i = 0;
    // One column per angle, with the two-part face above and the one-part vehicle below. Each
    // picture is 640 units square and sits 40 units inside its cell, so neighbours do not touch.
    // Any change to these positions, values or colours needs a new golden image.
    for (int angle : {0, 90, 180, 270}) {
        CPictObj face(RECT(i * 720 + 40, 40, i * 720 + 680, 680));
        face.m_nCategory = 0;
        face.m_nValues[0] = 2;
        face.m_nValues[1] = 3;
        face.m_nAngle = angle;
        face.m_brush.lbColor = RGB(160, 40, 0);
        face.Draw(&dc, 0);
        CPictObj car(RECT(i * 720 + 40, 760, i * 720 + 680, 1400));
        car.m_nCategory = 9;
        car.m_nValues[0] = 2;
        car.m_nAngle = angle;
        car.m_brush.lbColor = RGB(0, 80, 160);
        car.Draw(&dc, 0);
        ++i;
    }
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("pictures"), {2, 0.002}));
}

}  // namespace
