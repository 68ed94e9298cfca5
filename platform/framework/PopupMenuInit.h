// Gives a dialog (or any window of ours) the frame windows' update of pop-up menus: before a
// menu of the hooked window opens, each item is offered to the window's update handlers.
#pragma once

#include "platform/framework/SubclassWnd.h"

#include <QMetaObject>

#include <vector>

class CCmdTarget;
class QMenu;

class CPopupMenuInit : public CSubclassWnd {
    DECLARE_DYNAMIC(CPopupMenuInit)
public:
    CPopupMenuInit() = default;
    ~CPopupMenuInit() override;

    // As the base; the menus the window has already are watched from now on.
    BOOL Attach(QWidget* window);

    // Starts watching menus that appear under the window, then passes the event on.
    BOOL WindowProc(QEvent* event) override;
    // Runs before the pop-up opens; a system menu is left alone.
    virtual void OnInitMenuPopup(QMenu* popup, UINT index, BOOL sysMenu);

    // Items without an update handler are disabled, as in frame windows.
    BOOL m_bAutoMenuEnable = TRUE;

private:
    void Watch(QMenu* menu);
    void ForgetMenus();

    std::vector<QMetaObject::Connection> m_connections;
};

// The update walk of a pop-up menu against a target: separators skipped, a sub-menu's item
// updated through the id of the sub-menu's first item (never auto-disabled), other items
// auto-disabled only with the flag and below 0xF000. An item that its handler removes does
// not make the walk skip the next.
void UpdatePopupMenuUI(CCmdTarget* target, QMenu* popup, BOOL autoMenuEnable);
