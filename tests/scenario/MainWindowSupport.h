// What the tests that drive the real main window share: its menu items clicked and its
// contact grid's columns found by their titles.
#pragma once

#include "app/MainFrame.h"
#include "database/VSFlexGrid.h"
#include "platform/framework/WinApp.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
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
    QAction* item = frame->Commands().Action(id);
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>()) {
        if (menu->actions().contains(item))
            emit menu->aboutToShow();
    }
    ASSERT_TRUE(item->isEnabled()) << id;
    item->trigger();
    QApplication::processEvents();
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
