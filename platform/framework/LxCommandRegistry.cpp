/*
 * Maps command numbers to shared actions and carries their triggers to the target window as
 * WM_COMMAND. The menu and accelerator loaders obtain their actions through Action, which makes
 * each on first use, so a change to one action shows wherever it was added. UpdateActions goes the
 * other way: it reads the number stored on an action and asks the target for its state, for a menu
 * about to open or for the lists ToolBarActions gathers. Signals are received by m_context, so
 * they end with the registry.
 */
#include "platform/framework/LxCommandRegistry.h"

#include "platform/LxAcceleratorTable.h"
#include "platform/LxResources.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/Wnd.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kCommandProperty = "lxCommand";
}

LxCommandRegistry::LxCommandRegistry(CWnd* target) : m_pTarget(target), m_context(std::make_unique<QObject>())
{
}

LxCommandRegistry::~LxCommandRegistry() = default;

void LxCommandRegistry::SplitPrompt(const QString& text, QString* status, QString* tip)
{
    // Only the first newline splits the text. Without one the whole text is the status and the tip
    // is empty; either output pointer may be null.
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    if (status)
        *status = newline < 0 ? text : text.left(newline);
    if (tip)
        *tip = newline < 0 ? QString() : text.mid(newline + 1);
}

QAction* LxCommandRegistry::FindAction(UINT id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

UINT LxCommandRegistry::CommandId(const QAction* action)
{
    return action ? action->property(kCommandProperty).toUInt() : 0;
}

// The action is not entered in m_actions, so Action and FindAction do not return it, and a second
// call for the same number makes a second action.
QAction* LxCommandRegistry::MenuCommand(QMenu* menu, UINT id, const QString& text, CCmdTarget* target)
{
    auto* action = new QAction(text, menu);
    action->setProperty(kCommandProperty, id);
    // A target that is no window leaves the pointer null, and triggering the item then does
    // nothing.
    auto* wnd = dynamic_cast<CWnd*>(target);
    QPointer<QWidget> window = wnd ? wnd->GetWidget() : nullptr;
    // The widget is held by a guarded pointer and its CWnd is looked up only when the item is
    // triggered, so a window destroyed in the meantime is not called.
    QObject::connect(action, &QAction::triggered, action, [window, id] {
        if (CWnd* w = window ? CWnd::FromWidget(window) : nullptr)
            w->SendMessage(WM_COMMAND, id, 0);
    });
    return action;
}

QAction* LxCommandRegistry::Action(UINT id)
{
    if (QAction* existing = FindAction(id))
        return existing;
    // With no target, or a target without a widget, the action has no parent to delete it.
    QWidget* owner = m_pTarget ? m_pTarget->GetWidget() : nullptr;
    auto* action = new QAction(owner);
    action->setProperty(kCommandProperty, id);
    QString prompt, status, tip;
    if (LxResources::LoadString(id, prompt)) {
        SplitPrompt(prompt, &status, &tip);
        action->setStatusTip(status);
        action->setToolTip(tip);
    }
    // Connected through the registry's own context: nothing reaches a registry that is gone.
    CWnd* target = m_pTarget;
    QObject::connect(action, &QAction::triggered, m_context.get(), [target, id] {
        if (target)
            target->SendMessage(WM_COMMAND, id, 0);
    });
    // When the owning widget deletes the action, its entry goes too, so Action makes a new one
    // instead of returning a dangling pointer. m_context is the last member and so is destroyed
    // first, which cuts this connection before the map goes.
    QObject::connect(action, &QObject::destroyed, m_context.get(), [this, id] { m_actions.erase(id); });
    m_actions[id] = action;
    return action;
}

BOOL LxCommandRegistry::LoadMenuBar(UINT id, QMenuBar* bar)
{
    LxMenuTemplate menu;
    if (!bar || !LxResources::LoadMenu(id, menu))
        return FALSE;
    // Cleared only once the template has loaded, so a failure leaves the old menu standing. The
    // command actions belong to the target's widget and survive the clearing.
    bar->clear();
    for (const LxMenuTemplate::Item& item : menu.items) {
        if (item.IsPopup()) {
            QMenu* popup = bar->addMenu(item.text);
            FillMenu(popup, item.items);
        } else if (item.IsSeparator()) {
            bar->addSeparator();
        } else if (item.id) {
            QAction* action = Action(item.id);
            // The action is shared, so the text set last is the one shown in all its places.
            action->setText(item.text);
            bar->addAction(action);
        }
    }
    return TRUE;
}

// Calls itself for each pop-up, so every sub-menu gets its own update pass when it opens.
void LxCommandRegistry::FillMenu(QMenu* menu, const std::vector<LxMenuTemplate::Item>& items)
{
    if (!menu)
        return;
    for (const LxMenuTemplate::Item& item : items) {
        if (item.IsPopup()) {
            FillMenu(menu->addMenu(item.text), item.items);
        } else if (item.IsSeparator() || item.id == 0) {
            // An item without a number becomes a separator here, whereas LoadMenuBar leaves it
            // out.
            menu->addSeparator();
        } else {
            QAction* action = Action(item.id);
            action->setText(item.text);
            // These flags give only a starting state; the update pass before the menu shows may
            // change it.
            if (item.flags & (MF_GRAYED | MF_DISABLED))
                action->setEnabled(false);
            if (item.flags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            menu->addAction(action);
        }
    }
    // Before the menu shows, its commands say whether they are available.
    QObject::connect(menu, &QMenu::aboutToShow, m_context.get(), [this, menu] {
        if (m_pTarget)
            UpdateActions(menu->actions(), m_pTarget);
    });
}

BOOL LxCommandRegistry::LoadAccelerators(UINT id)
{
    // The two vectors run in parallel, entry i of one belonging to entry i of the other, so they
    // are cleared and filled together. Clearing before the load means a failed load leaves no
    // accelerators.
    m_keys.clear();
    m_keyCommands.clear();
    LxAcceleratorTable table;
    if (!LxResources::LoadAccelerators(id, table))
        return FALSE;
    for (const LxAcceleratorTable::Entry& e : table.entries) {
        m_keys.emplace_back(e.flags, e.key);
        m_keyCommands.push_back(e.command);
        // A command reached only by its key has its action too, for the update pass.
        if (e.command)
            Action(e.command);
    }
    return TRUE;
}

UINT LxCommandRegistry::TranslateAccelerator(const MSG& msg) const
{
    if ((msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) || !msg.event)
        return 0;
    // The cast relies on the two key messages carrying a QKeyEvent.
    const auto* key = static_cast<const QKeyEvent*>(msg.event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    WORD flags = 0;
    if (mods & Qt::ShiftModifier) flags |= FSHIFT;
    if (mods & Qt::ControlModifier) flags |= FCONTROL;
    if (mods & Qt::AltModifier) flags |= FALT;
    const QString text = key->text();
    // The first matching entry wins, so the table's order matters when two entries fit the same
    // key.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const auto [entryFlags, entryKey] = m_keys[i];
        if (entryFlags & FVIRTKEY) {
            // For a virtual key the modifiers must match exactly: an entry with FCONTROL alone
            // does not answer Ctrl+Shift with the same key.
            if (msg.wParam == entryKey && (entryFlags & (FSHIFT | FCONTROL | FALT)) == flags)
                return m_keyCommands[i];
        } else if (text.size() == 1 && text.at(0).unicode() == entryKey && !(mods & Qt::ControlModifier)) {
            // A character entry compares the typed text, so Shift has already had its effect and
            // case counts: an entry for 'a' does not match 'A'. Keys with Ctrl held are left to
            // the virtual-key entries.
            return m_keyCommands[i];
        }
    }
    return 0;
}

void LxCommandRegistry::UpdateActions(const QList<QAction*>& actions, CCmdTarget* target)
{
    if (!target)
        return;
    // An update handler may remove items: walk a copy, each action guarded.
    QList<QPointer<QAction>> list;
    for (QAction* a : actions)
        list << a;
    for (const QPointer<QAction>& action : list) {
        // An action deleted by an earlier handler reads as null here and gives number 0, so it is
        // skipped. Items that open a sub-menu are skipped too, since their contents are updated
        // when that menu opens.
        const UINT id = CommandId(action);
        if (!action || !id || action->menu())
            continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_pAction = action;
        ui.DoUpdate(target, TRUE);
    }
}

// The result holds plain pointers, so it should be used before any bar or action can be deleted.
std::vector<std::pair<QToolBar*, QList<QAction*>>> LxCommandRegistry::ToolBarActions(QWidget* window) const
{
    std::vector<std::pair<QToolBar*, QList<QAction*>>> result;
    if (!window)
        return result;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        // A bar the user closed needs no update; one of a frame not shown yet does.
        if (!bar->isVisibleTo(window))
            continue;
        // A bar of a dialog in the window (the contact form's) is its dialog's to update.
        if (bar->window() != window->window())
            continue;
        QList<QAction*> actions;
        for (QAction* a : bar->actions()) {
            if (CommandId(a))
                actions << a;
        }
        // Bars without a command action are left out, so a caller gets no empty lists.
        if (!actions.isEmpty())
            result.emplace_back(bar, std::move(actions));
    }
    return result;
}
