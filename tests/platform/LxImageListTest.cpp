#include "platform/LxImageList.h"

#include <QColor>
#include <QPainter>
#include <gtest/gtest.h>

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
