// What the tests that drive the real main window share: a start, its menu items clicked, its
// contact grid's columns found by their titles and its cells clicked.
#pragma once

#include "ScenarioSupport.h"
#include "app/CnOpeningDlg.h"
#include "app/MainFrame.h"
#include "common/ModalDriver.h"
#include "database/VSFlexGrid.h"
#include "platform/framework/WinApp.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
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
