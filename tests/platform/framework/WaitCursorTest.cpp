#include "platform/framework/WaitCursor.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <gtest/gtest.h>

// A wait cursor set before any window is on screen would load the cursor theme while the
// program starts, with nothing to show it over.
TEST(WaitCursorTest, ShowsOverAWindowOnScreenOnly)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QWidget window;
    {
        const CWaitCursor wait;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    window.show();
    {
        const CWaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            const CWaitCursor inner;
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
