#include "platform/framework/PopupMenuInit.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/Wnd.h"

#include <QAction>
#include <QChildEvent>
#include <QEvent>
#include <QMenu>
#include <QVariant>
#include <QWidget>

IMPLEMENT_DYNAMIC(CPopupMenuInit, CSubclassWnd)

namespace {

constexpr UINT kFirstSystemCommand = 0xF000;
const char* const kWatchedBy = "lxPopupMenuInit";

// The id that updates the item: its own, or for a sub-menu the first item's; 0 when the item
// is not updated (separators, empty sub-menus, sub-menus that start with a separator or
// another sub-menu).
UINT UpdateId(const QAction* action)
{
    if (action->isSeparator())
        return 0;
    if (QMenu* sub = action->menu()) {
        const QList<QAction*> items = sub->actions();
        if (items.isEmpty() || items.first()->isSeparator() || items.first()->menu())
            return 0;
        return LxCommandRegistry::CommandId(items.first());
    }
    return LxCommandRegistry::CommandId(action);
}

}  // namespace

CPopupMenuInit::~CPopupMenuInit()
{
    ForgetMenus();
}

BOOL CPopupMenuInit::Attach(QWidget* window)
{
    ForgetMenus();
    CSubclassWnd::Attach(window);
    if (window) {
        for (QMenu* menu : window->findChildren<QMenu*>())
            Watch(menu);
    }
    return TRUE;
}

BOOL CPopupMenuInit::WindowProc(QEvent* event)
{
    // A menu made under the window is polished before it first opens.
    if (event->type() == QEvent::ChildPolished) {
        if (auto* menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child()))
            Watch(menu);
    }
    return CSubclassWnd::WindowProc(event);
}

void CPopupMenuInit::OnInitMenuPopup(QMenu* popup, UINT, BOOL sysMenu)
{
    if (sysMenu)
        return;
    UpdatePopupMenuUI(CWnd::FromWidget(m_hWnd), popup, m_bAutoMenuEnable);
}

void CPopupMenuInit::Watch(QMenu* menu)
{
    const QVariant self = QVariant::fromValue(quintptr(this));
    if (menu->property(kWatchedBy) == self)
        return;
    menu->setProperty(kWatchedBy, self);
    m_connections.push_back(QObject::connect(menu, &QMenu::aboutToShow, [this, menu] {
        // Sub-menus added since are watched before they open.
        for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            Watch(sub);
        if (m_hWnd)
            OnInitMenuPopup(menu, 0, FALSE);
    }));
}

void CPopupMenuInit::ForgetMenus()
{
    for (const QMetaObject::Connection& c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
}

void UpdatePopupMenuUI(CCmdTarget* target, QMenu* popup, BOOL autoMenuEnable)
{
    if (!target || !popup)
        return;
    CCmdUI ui;
    ui.m_pMenu = popup;
    int count = int(popup->actions().size());
    for (int index = 0; index < count; ++index) {
        QAction* action = popup->actions().at(index);
        const UINT id = UpdateId(action);
        if (id == 0)
            continue;
        ui.m_nIndex = UINT(index);
        ui.m_nIndexMax = UINT(count);
        ui.m_nID = id;
        ui.m_pAction = action;
        ui.m_bRemoved = FALSE;
        if (action->menu())
            ui.DoUpdate(target, FALSE);
        else
            ui.DoUpdate(target, autoMenuEnable && id < kFirstSystemCommand);
        // A handler that rebuilt items says where it left off.
        index = int(ui.m_nIndex);
        count = int(ui.m_nIndexMax);

        // A handler that removed items moves the walk back by as many, then past the items
        // of this id: what follows the removed items is updated next.
        const int newCount = int(popup->actions().size());
        if (newCount < count) {
            index -= count - newCount;
            while (index >= 0 && index < newCount && UpdateId(popup->actions().at(index)) == id)
                ++index;
        }
        count = newCount;
    }
}
