// The zoom steps, the zoom box's Enter key and the zoom dialog.
#include "common/ModalDriver.h"
#include "common/TestResourceLibrary.h"
#include "layout/ZoomBox.h"
#include "layout/ZoomDlg.h"
#include "platform/LxControlId.h"
#include "platform/framework/LxWindowMessages.h"
#include "platform/framework/Wnd.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks that the step function, the box and the dialog agree on one zoom scale, where 1000 is 100
// % and the values 1 and -1 lie outside the ordered steps. Stepping is tested from a table of
// inputs. The box test sends key events to the edit field and counts what reaches a parent that
// records its commands. The dialog test registers a callback before each DoModal, because that
// call blocks until the callback closes the dialog.
TEST(ZoomStep, StepsSkipOneToOneAndFit)
{
    struct Case {
        int zoom;
        bool up;
        int expected;
    };
    // The result -100 means there is no further step: 4000 is the top and 250 the bottom. 1 and -1
    // count as lying below 250, so up gives 250 and down gives -100. An unlisted zoom moves to the
    // next step in the asked direction, such as 3500 down to 3000.
    const Case cases[] = {
        {4000, true, -100}, {250, false, -100}, {1, true, 250}, {-1, true, 250}, {1, false, -100},
        {-1, false, -100}, {900, true, 1000}, {1000, false, 750}, {1000, true, 1250}, {2000, true, 3000},
        {3500, false, 3000}, {100, true, 250}, {9000, false, 4000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetZoomStep(c.zoom, c.up), c.expected) << c.zoom << (c.up ? " up" : " down");
}

// The toolbar that holds the box: it keeps the commands it is posted.
class BoxParent : public QWidget, public CWnd {
public:
    // QWidget comes first in the base list and is built first, so CWnd receives a pointer to a
    // finished widget.
    BoxParent() : CWnd(this) {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back({wParam, lParam});
        return TRUE;
    }
    std::vector<std::pair<WPARAM, LPARAM>> commands;
};

TEST(ZoomBox, ListsTheStepsAndAHeldEnterPostsOneCommand)
{
    TestResourceLibrary resources;
    ASSERT_TRUE(resources.Loaded());
    BoxParent parent;
    auto* box = new CZoomBox(&parent);
    LxControlId::Set(box, 1234);
    box->FillZoomList();
    ASSERT_EQ(box->count(), 12);
    EXPECT_EQ(box->itemText(0), QStringLiteral("25 %"));
    EXPECT_EQ(box->itemText(9), QStringLiteral("400 %"));
    EXPECT_EQ(box->itemText(10), QStringLiteral("1:1"));
    EXPECT_EQ(box->itemText(11), QStringLiteral("Fit"));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    QWidget* target = box->lineEdit();
    QTest::keyPress(target, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the press as an auto-repeat, which is how a held key reports
        // itself.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(target, &repeat);
    }
    QTest::keyRelease(target, Qt::Key_Return);
    // A posted command waits for the event loop, so the loop has to run before the commands are
    // counted.
    QTest::qWait(20);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(LOWORD(DWORD(parent.commands[0].first)), 1234);
    EXPECT_EQ(HIWORD(DWORD(parent.commands[0].first)), CZoomBox::kCloseUp);
    EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(parent.commands[0].second)), box);
}

TEST(ZoomDlg, SelectsTheZoomKeepsAnUnlistedOneAndTakesADoubleClick)
{
    TestResourceLibrary resources;
    ASSERT_TRUE(resources.Loaded());
    CZoomDlg dlg(1234);
    WhenModalShows<CZoomDlg>([](CZoomDlg* d) {
        auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(CZoomDlg::kList));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 12);
        EXPECT_TRUE(list->selectedItems().isEmpty());
        // OK with no row selected leaves the 1234 in m_nZoom untouched.
        static_cast<QPushButton*>(d->GetDlgItem(IDOK))->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nZoom, 1234);

    dlg.m_nZoom = 1500;
    WhenModalShows<CZoomDlg>([](CZoomDlg* d) {
        auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(CZoomDlg::kList));
        EXPECT_EQ(list->currentRow(), 5);
        list->setCurrentRow(11);
        // Emitting the signal stands in for the mouse: the dialog must close with IDOK although
        // its OK button is not clicked.
        emit list->itemDoubleClicked(list->item(11));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nZoom, -1);

    WhenModalShows<CZoomDlg>([](CZoomDlg* d) {
        qobject_cast<QListWidget*>(d->GetDlgItem(CZoomDlg::kList))->setCurrentRow(0);
        // Row 0 is selected but Cancel discards it, so m_nZoom keeps the -1 stored by the run
        // before on the same dialog object.
        d->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_nZoom, -1);
}

}  // namespace
