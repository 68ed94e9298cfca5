// The state of one command's user interface (a menu item or toolbar button, both one QAction,
// or a dialog control) handed to update handlers, which enable, check, radio-mark, retitle
// or remove it.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class CCmdTarget;
class QAction;
class QMenu;
class QWidget;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    CCmdUI(const CCmdUI&) = delete;
    CCmdUI& operator=(const CCmdUI&) = delete;

    virtual void Enable(BOOL bOn = TRUE);
    // 0 clear, 1 checked, 2 indeterminate (shown as checked on actions).
    virtual void SetCheck(int nCheck = 1);
    // The round mark of a choice among several.
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(const QString& text);
    // Takes the item off the menus it is on; toolbar buttons and the command stay.
    virtual void RemoveFromMenu();
    // Lets the next target of the routing decide as well.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Offers the update to the target's routing. With `disableIfNoHandler`, an item no
    // handler updated is enabled exactly when some target handles the command. TRUE when an
    // update handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    QAction* m_pAction = nullptr;  // the item's action, if it has one
    QWidget* m_pOther = nullptr;   // a control standing for the command, if any
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    BOOL m_bRemoved = FALSE;
    // During the update of a pop-up menu: the menu and its item count. A handler that
    // rebuilds part of the menu leaves m_nIndex on the last item it made and m_nIndexMax on
    // the new count, and the walk goes on after them.
    QMenu* m_pMenu = nullptr;
    UINT m_nIndexMax = 0;
    // The target the update was offered to, which the item's commands go to.
    CCmdTarget* m_pTarget = nullptr;
};
