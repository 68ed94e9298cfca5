// What the tests that drive the real main window share: a start, its menu items clicked, its
// contact grid's columns found by their titles and its cells clicked.
#pragma once

#include "ScenarioSupport.h"
#include "app/CnOpeningDlg.h"
#include "app/MainFrame.h"
#include "app/TextToolBar.h"
#include "common/ModalDriver.h"
#include "database/VSFlexGrid.h"
#include "layout/LxObj.h"
#include "layout/LxView.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

inline CMainFrame* SessionFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetApp()->GetMainWnd());
}

// Opens the menu that holds the command, as a click on its title would, and clicks the item.
inline void SessionMenuCommand(UINT id)
{
    CMainFrame* frame = SessionFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(ClickMenuItem(frame, id)) << id;
}

// The grid's column of that title, as its header row names it; -1 without one.
inline int SessionColumn(CVSFlexGrid* grid, const QString& title)
{
    for (int col = 2; col < grid->GetCols(); ++col) {
        if (grid->GetTextMatrix(0, col) == title)
            return col;
    }
    return -1;
}

// The grid's cell as the user sees it: the point to click in the view that shows the column.
inline void SessionClickCell(CVSFlexGrid* grid, int row, int col, Qt::KeyboardModifiers keys = {}, bool twice = false)
{
    QTableView* view = grid;
    if (col < grid->GetFixedCols())
        view = grid->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    const QModelIndex index = view->model()->index(row - 1, col);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, keys, at);
    else
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, at);
    QApplication::processEvents();
}

// A start of the program; the opening dialog is closed with Escape.
inline void SessionStart(CLxApp& app)
{
    WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) { QTest::keyClick(d, Qt::Key_Escape); });
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(Pump([] { return ContactView() && !QApplication::activeModalWidget(); }, 10000));
    QApplication::processEvents();
}

// A click on the middle of the object in the layout view.
inline void SessionClickObject(CLxView* view, CLxObj* obj)
{
    const RECT device = view->LayoutToDeviceRect(obj->m_rect);
    const QPoint at((device.left + device.right) / 2, (device.top + device.bottom) / 2);
    ASSERT_TRUE(view->viewport()->rect().contains(at));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// The main window's text toolbar, shown through the View menu when it is hidden; null without
// one.
inline CTextToolBar* SessionTextToolBar(CMainFrame* frame)
{
    CTextToolBar* bar = nullptr;
    for (QToolBar* candidate : frame->findChildren<QToolBar*>()) {
        if (auto* textBar = dynamic_cast<CTextToolBar*>(candidate))
            bar = textBar;
    }
    if (bar && !bar->isVisible())
        ClickMenuItem(frame, CnCmd::TextToolbar);
    return bar;
}
