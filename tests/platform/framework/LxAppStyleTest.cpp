/*
 * Compares an LxAppStyle built over Fusion with a Fusion style that QStyleFactory makes directly,
 * and checks that its two tool bar extension arrows can be made without loading an image plug-in.
 * The plug-ins are counted from the process's own memory map, while the pictures are compared as
 * images, pixel by pixel. Each test builds its own styles, so what they share is just the process
 * and the libraries loaded into it.
 */
#include "platform/framework/LxAppStyle.h"

#include <QFile>
#include <QImage>
#include <QStyleFactory>
#include <QStyleOption>
#include <gtest/gtest.h>

namespace {

// How many image plug-ins the process has loaded.
int LoadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Where the map cannot be read the answer is -1, not 0, so the checks for 0 fail instead of
    // passing unmeasured.
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // One library is mapped in several pieces, each with its own line, so the path after the
        // last space is the key: four lines for one plug-in count as 1.
        if (line.contains("/imageformats/") && !libraries.contains(line.mid(line.lastIndexOf(' '))))
            libraries.push_back(line.mid(line.lastIndexOf(' ')));
    }
    return int(libraries.size());
}

// Making the arrows loads no image plug-in (in a process of its own: nothing has loaded one yet).
TEST(LxAppStyleFreshProcessTest, ExtensionArrowsLoadNoImagePlugin)
{
    ASSERT_EQ(LoadedImagePlugins(), 0);
    LxAppStyle ours(QStringLiteral("Fusion"));
    EXPECT_FALSE(ours.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).isNull());
    EXPECT_FALSE(ours.standardIcon(QStyle::SP_ToolBarVerticalExtensionButton).isNull());
    EXPECT_EQ(LoadedImagePlugins(), 0);
}

// The arrows are the platform style's, in both directions and at every size and mode.
TEST(LxAppStyleTest, ExtensionArrowsAreThePlatformStylesPictures)
{
    LxAppStyle ours(QStringLiteral("Fusion"));
    std::unique_ptr<QStyle> platform(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(platform);
    for (const QStyle::StandardPixmap arrow :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << "arrow " << int(arrow) << ", direction " << int(direction));
            QStyleOption option;
            // Both styles get the same option, so a difference in the pictures cannot come from
            // the direction asked for.
            option.direction = direction;
            const QIcon mine = ours.standardIcon(arrow, &option);
            const QIcon theirs = platform->standardIcon(arrow, &option);
            ASSERT_FALSE(mine.isNull());
            // QIcon scales a pixmap down but not up, so two icons with different size lists could
            // still agree at some of the sizes below.
            EXPECT_EQ(mine.availableSizes(), theirs.availableSizes());
            for (const int size : {5, 8, 16, 24, 32, 48}) {
                for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
                    EXPECT_EQ(mine.pixmap(QSize(size, size), mode).toImage(),
                              theirs.pixmap(QSize(size, size), mode).toImage())
                        << "size " << size << ", mode " << int(mode);
            }
        }
    }
}

// Another icon comes from the platform style as it stands.
TEST(LxAppStyleTest, OtherIconsAreThePlatformStyles)
{
    LxAppStyle ours(QStringLiteral("Fusion"));
    std::unique_ptr<QStyle> platform(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(platform);
    EXPECT_EQ(ours.standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32).toImage(),
              platform->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32).toImage());
}

}  // namespace
