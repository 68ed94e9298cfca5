/*
 * Checks how a bitmap strip is cut into an image list, and how text is converted between UTF-16
 * and code pages and sorted without regard to case. The image test draws its own strips and serves
 * them by number through a source that takes the place of the installed one until the test ends.
 * One list is loaded again and again, so the later counts also show that a load replaces the
 * images of the one before.
 */
#include "common/TestStrings.h"
#include "platform/ResourceHelpers.h"
#include "platform/LxImageList.h"

#include <QColor>
#include <gtest/gtest.h>

#include <map>

namespace {

// The test string table plus bitmaps of our own, installed while it lives.
class BitmapSource : public LxResourceSource {
public:
    // SetSource hands back the source it displaces. The destructor puts that one back, so it must
    // outlive this object, and nested instances must end in reverse order.
    BitmapSource() : m_previous(LxResources::SetSource(this)) {}
    ~BitmapSource() override { LxResources::SetSource(m_previous); }
    bool String(UINT id, QString* out) const override { return m_previous && m_previous->String(id, out); }
    QImage Bitmap(UINT id) const override
    {
        auto it = bitmaps.find(id);
        // An unknown number gives a null image; the load of 999 below fails on it.
        return it == bitmaps.end() ? QImage() : it->second;
    }
    std::map<UINT, QImage> bitmaps;

private:
    const LxResourceSource* m_previous;
};

// Cells of 10 x 10: cell i has a coloured left column (red, green, blue), grey elsewhere.
QImage Strip(int cells)
{
    QImage img(cells * 10, 10, QImage::Format_RGB888);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < cells; ++i) {
        for (int y = 0; y < 10; ++y)
            img.setPixelColor(i * 10, y, colours[i % 3]);
    }
    return img;
}

}  // namespace

TEST(LoadImageListBitmap, CutsMirrorsAndMasks)
{
    BitmapSource source;
    source.bitmaps[567] = Strip(3);
    // 10 wide and 30 high: a square of the strip's height would need 30 columns.
    source.bitmaps[568] = Strip(1).scaled(10, 30);

    LxImageList list;
    ASSERT_TRUE(LoadImageListBitmap(list, 567, false, 3));
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.GetImageSize(), LxSize(10, 10));
    EXPECT_EQ(list.GetImage(1).pixelColor(0, 5), QColor(Qt::green));
    EXPECT_EQ(qAlpha(list.GetImage(1).pixel(5, 5)), 0);  // grey is see-through

    // Each image is flipped on its own: the strip keeps its order.
    ASSERT_TRUE(LoadImageListBitmap(list, 567, true, 3));
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.GetImage(1).pixelColor(9, 5), QColor(Qt::green));
    // Flipping the whole strip would also leave green in the middle but would put red here, so
    // this is the check that tells the two apart.
    EXPECT_EQ(list.GetImage(2).pixelColor(9, 5), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(list.GetImage(1).pixel(0, 5)), 0);

    // No count: square images.
    ASSERT_TRUE(LoadImageListBitmap(list, 567, false, 0));
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.GetImageSize(), LxSize(10, 10));

    EXPECT_FALSE(LoadImageListBitmap(list, 568, false, 0));  // taller than wide: no square fits
    // 30 pixels shared among 31 images leave 0 whole pixels for each.
    EXPECT_FALSE(LoadImageListBitmap(list, 567, false, 31));  // images without width
    EXPECT_FALSE(LoadImageListBitmap(list, 999, false, 3));
}

TEST(StringHelpers, ConversionsAndCaseInsensitiveSort)
{
    // Starts as true so that the first check proves the call clears it.
    bool usedDefault = true;
    EXPECT_EQ(WideToMultiByte(QStringLiteral("A\u00E9\u20AC"), &usedDefault, 1252), QByteArray("A\xE9\x80"));
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(WideToMultiByte(QStringLiteral("A\u4E00"), &usedDefault, 1252), QByteArray("A?"));
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(MultiByteToWide(QByteArray("\x82\xA0"), 932), QStringLiteral("\u3042"));
    EXPECT_EQ(AnsiToWideString(QByteArray("caf\xE9")), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(WideToAnsiString(QStringLiteral("caf\u00E9")), QByteArray("caf\xE9"));
    // Empty input must give an empty string that is not null.
    EXPECT_FALSE(AnsiToWideString(QByteArray()).isNull());

    QStringList list{"b", "A", "a", "C", "\u00C4b"};
    SortStringArrayNoCase(list);
    // "A" stays before its equal "a" as in the input, and "Äb" comes after "C": the accented
    // letter is not sorted as a plain A.
    EXPECT_EQ(list, (QStringList{"A", "a", "b", "C", "\u00C4b"}));
    QStringList one{"x"};
    SortStringArrayNoCase(one);
    EXPECT_EQ(one, QStringList{"x"});
}
