#include "common/TestStrings.h"
#include "platform/LxImageList.h"

#include <QColor>
#include <QPainter>
#include <gtest/gtest.h>

#include <map>

TEST(LxImageList, CutsStripsMasksAndDraws)
{
    LxImageList list;
    QImage strip(5, 2, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    strip.setPixelColor(0, 0, Qt::red);
    strip.setPixelColor(2, 0, Qt::blue);
    EXPECT_EQ(list.Add(strip, RGB(255, 0, 255)), -1);  // not created

    EXPECT_FALSE(list.Create(0, 2));
    ASSERT_TRUE(list.Create(2, 2));
    EXPECT_EQ(list.Add(strip, RGB(255, 0, 255)), 0);  // two whole images, the fifth column is left over
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(list.Add(strip.copy(0, 0, 1, 2), RGB(255, 0, 255)), -1);
    EXPECT_EQ(list.GetImage(0).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(qAlpha(list.GetImage(0).pixel(1, 1)), 0);
    EXPECT_EQ(list.GetImage(1).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(list.GetImage(2).isNull());

    QImage green(2, 2, QImage::Format_RGB32);
    green.fill(Qt::green);
    EXPECT_TRUE(list.Replace(1, green, RGB(255, 0, 255)));
    EXPECT_FALSE(list.Replace(2, green, RGB(255, 0, 255)));

    QImage target(4, 2, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        EXPECT_TRUE(list.Draw(p, 0, QPoint(0, 0)));
        EXPECT_TRUE(list.Draw(p, 1, QPoint(2, 0)));
        EXPECT_FALSE(list.Draw(p, 5, QPoint(0, 0)));
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::white));  // the mask colour lets the white through
    EXPECT_EQ(target.pixelColor(3, 1), QColor(Qt::green));
}

namespace {

// The test string table plus bitmaps of our own, installed while it lives.
class BitmapSource : public LxResourceSource {
public:
    BitmapSource() : m_previous(LxResources::SetSource(this)) {}
    ~BitmapSource() override { LxResources::SetSource(m_previous); }
    bool String(UINT id, QString* out) const override { return m_previous && m_previous->String(id, out); }
    QImage Bitmap(UINT id) const override
    {
        auto it = bitmaps.find(id);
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
    EXPECT_EQ(list.GetImage(2).pixelColor(9, 5), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(list.GetImage(1).pixel(0, 5)), 0);

    // No count: square images.
    ASSERT_TRUE(LoadImageListBitmap(list, 567, false, 0));
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.GetImageSize(), LxSize(10, 10));

    EXPECT_FALSE(LoadImageListBitmap(list, 568, false, 0));  // taller than wide: no square fits
    EXPECT_FALSE(LoadImageListBitmap(list, 567, false, 31));  // images without width
    EXPECT_FALSE(LoadImageListBitmap(list, 999, false, 3));
}
