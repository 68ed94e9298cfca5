// Every dialog of the resource library as the dialog builder lays it out: controls that do not
// cover each other, and drop-down combo boxes one line high.
#include "common/GoldenImage.h"
#include "common/TestResourceLibrary.h"

#include "platform/LxResources.h"
#include "platform/framework/LxDialogBuilder.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <gtest/gtest.h>

namespace {

class DialogLayout : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_lib.Loaded()) << qPrintable(m_lib.Library().ErrorString()); }
    TestResourceLibrary m_lib;
};

QString Describe(const QWidget* w)
{
    return QStringLiteral("%1 %2 (%3,%4 %5x%6)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

TEST_F(DialogLayout, NoControlCoversAnotherAndCombosAreOneLineHigh)
{
    int dialogs = 0;
    int combos = 0;
    for (UINT id = 1; id < 0x10000; ++id) {
        LxDialogTemplate t;
        if (!LxResources::LoadDialog(id, t))
            continue;
        ++dialogs;
        SCOPED_TRACE(id);
        QDialog host;
        LxDialogBuilder(t).Build(&host);
        host.show();

        std::vector<QWidget*> shown;
        for (QWidget* w : host.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->isVisible())
                shown.push_back(w);
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                ++combos;
                EXPECT_LE(combo->height(), combo->sizeHint().height()) << qPrintable(Describe(combo));
                EXPECT_GE(combo->height(), combo->minimumSizeHint().height()) << qPrintable(Describe(combo));
            }
        }
        // A group box frames the controls inside it; any other meeting of two controls hides one.
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const QRect a = shown[i]->geometry(), b = shown[j]->geometry();
                if (!a.intersects(b))
                    continue;
                const bool framed = (qobject_cast<QGroupBox*>(shown[i]) && a.contains(b)) ||
                                    (qobject_cast<QGroupBox*>(shown[j]) && b.contains(a));
                EXPECT_TRUE(framed) << qPrintable(Describe(shown[i])) << " meets " << qPrintable(Describe(shown[j]));
            }
        }
    }
    // The library's dialogs with the combo boxes of Sort, Printer Setup, the delimiter dialog,
    // Print and Filter were all looked at.
    EXPECT_GE(dialogs, 29);
    EXPECT_GE(combos, 9);
}

TEST_F(DialogLayout, SortDialogMatchesItsPicture)
{
    LxDialogTemplate t;
    ASSERT_TRUE(LxResources::LoadDialog(17101, t));
    QDialog host;
    LxDialogBuilder(t).Build(&host);
    host.show();
    EXPECT_TRUE(GoldenImage::Matches(host.grab().toImage(), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("sort-dialog"), {8, 0.01}));
}

}  // namespace
