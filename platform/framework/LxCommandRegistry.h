// The commands of one frame: one QAction per command number, shared by the menu bar, pop-up
// menus and toolbars. An action's status text and tip are the two parts of the command's
// string ("Opens a layout\nOpen"). Triggering an action sends WM_COMMAND with the number to
// the frame, which routes it. Menus and accelerators come from the resource library; their
// update pass runs before a menu opens.
#pragma once

#include "platform/LxMenuTemplate.h"
#include "platform/framework/LxWindowMessages.h"

#include <QList>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CCmdTarget;
class CWnd;
class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QToolBar;
class QWidget;

class LxCommandRegistry {
public:
    // Commands go to `target` (the frame); the actions belong to its widget.
    explicit LxCommandRegistry(CWnd* target);
    ~LxCommandRegistry();
    LxCommandRegistry(const LxCommandRegistry&) = delete;
    LxCommandRegistry& operator=(const LxCommandRegistry&) = delete;

    // The command's action, made on first use.
    QAction* Action(UINT id);
    // The action when it exists, else null.
    QAction* FindAction(UINT id) const;
    // The command number an action stands for, 0 for others.
    static UINT CommandId(const QAction* action);
    // An item a menu update makes for a command: owned by the menu, it sends the command to
    // `target` (when that is a window still there).
    static QAction* MenuCommand(QMenu* menu, UINT id, const QString& text, CCmdTarget* target);

    // Fills the menu bar from menu resource `id`; FALSE (the bar left as it was) when absent.
    BOOL LoadMenuBar(UINT id, QMenuBar* bar);
    // Adds the template's items to a menu, pop-ups as sub-menus.
    void FillMenu(QMenu* menu, const std::vector<LxMenuTemplate::Item>& items);

    // Reads accelerator resource `id`; FALSE (none kept) when absent.
    BOOL LoadAccelerators(UINT id);
    // The command of a key message, 0 when no accelerator matches.
    UINT TranslateAccelerator(const MSG& msg) const;

    // The update pass: each command's action is offered to the target's routing; actions no
    // target handles are disabled.
    void UpdateActions(const QList<QAction*>& actions, CCmdTarget* target);
    // The toolbars of `window` the idle pass updates, each with its command actions.
    std::vector<std::pair<QToolBar*, QList<QAction*>>> ToolBarActions(QWidget* window) const;

    // The status text (first part) and tip (second part) of a command string.
    static void SplitPrompt(const QString& text, QString* status, QString* tip);

private:
    CWnd* m_pTarget;
    std::map<UINT, QAction*> m_actions;
    std::vector<std::pair<WORD, WORD>> m_keys;  // flags, key
    std::vector<UINT> m_keyCommands;
    std::unique_ptr<QObject> m_context;  // the receiver of the actions' and menus' signals
};
