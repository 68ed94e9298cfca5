/*
 * Tests the chain of hooks on a widget and the menu updating that rests on it. Each hook attached
 * goes to the head of its widget's chain, linked through m_pNext, and one global map gives the
 * first hook for a widget. An event meets the hooks from the newest to the oldest and then the
 * widget, unless a hook returns TRUE. The menu tests then route command ids to the update handlers
 * of an owner window, first by a direct call and then through a hook that acts when a menu opens.
 */
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/PopupMenuInit.h"
#include "platform/framework/SubclassWnd.h"
#include "platform/framework/SubclassWndMap.h"
#include "platform/framework/Wnd.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A type from Qt's user range, so the events Qt itself sends to the widget leave no mark in the
// log.
const QEvent::Type kProbe = QEvent::Type(QEvent::User + 42);

// Notes each event of the probe type and stops it when told.
class NoteHook : public CSubclassWnd {
public:
    // The log is held by reference and shared with the widget, so one vector shows the order
    // across all of them; it must outlive the hooks.
    NoteHook(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    BOOL WindowProc(QEvent* event) override
    {
        // Noted before the check of stop, so a hook that ends the event still appears in the log.
        if (event->type() == kProbe)
            m_log.push_back(m_name);
        if (event->type() == kProbe && stop)
            return TRUE;
        return CSubclassWnd::WindowProc(event);
    }
    bool stop = false;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class ProbeWidget : public QWidget {
public:
    explicit ProbeWidget(std::vector<std::string>& log) : m_log(log) {}
    bool event(QEvent* e) override
    {
        if (e->type() == kProbe) {
            // The widget is the end of the chain: this entry is present only when no hook stopped
            // the event.
            m_log.push_back("widget");
            return true;
        }
        return QWidget::event(e);
    }

private:
    std::vector<std::string>& m_log;
};

// Clears the log, sends one probe and returns what it left. sendEvent delivers before it returns,
// so the log is complete without running an event loop.
std::vector<std::string> Probe(QWidget& w, std::vector<std::string>& log)
{
    log.clear();
    QEvent e(kProbe);
    QCoreApplication::sendEvent(&w, &e);
    return log;
}

using Log = std::vector<std::string>;

TEST(SubclassWnd, LastHookSeesEventsFirstAndRemovalRestoresTheChain)
{
    Log log;
    ProbeWidget w(log);
    NoteHook a("a", log), b("b", log);
    ASSERT_TRUE(a.Attach(&w));
    ASSERT_TRUE(b.Attach(&w));
    EXPECT_EQ(GetSubclassWndMap().Lookup(&w), &b);
    EXPECT_EQ(b.m_pNext, &a);
    EXPECT_EQ(Probe(w, log), (Log{"b", "a", "widget"}));

    b.stop = true;
    EXPECT_EQ(Probe(w, log), (Log{"b"})) << "a hook that handles the event ends it";
    b.stop = false;

    // Unhooking the first makes the other first again.
    b.Attach(nullptr);
    EXPECT_EQ(b.m_hWnd, nullptr);
    EXPECT_EQ(GetSubclassWndMap().Lookup(&w), &a);
    EXPECT_EQ(Probe(w, log), (Log{"a", "widget"}));

    // A hook in the middle of a chain unlinks as well.
    NoteHook c("c", log);
    b.Attach(&w);
    c.Attach(&w);
    // The chain is c, b, a at this point. Taking b out has to join c to a, while the map's entry,
    // c, stays as it is.
    b.Attach(nullptr);
    EXPECT_EQ(Probe(w, log), (Log{"c", "a", "widget"}));
    c.Attach(nullptr);

    // Removing the last one leaves the widget as it was.
    const size_t before = GetSubclassWndMap().GetCount();
    a.Attach(nullptr);
    EXPECT_EQ(GetSubclassWndMap().Lookup(&w), nullptr);
    // The map holds one entry for each hooked widget, not for each hook, so the count drops only
    // when the last hook goes.
    EXPECT_EQ(GetSubclassWndMap().GetCount(), before - 1);
    EXPECT_EQ(Probe(w, log), (Log{"widget"}));
}

TEST(SubclassWnd, DestroyedWidgetLeavesNoEntryAndHooksGoQuietly)
{
    Log log;
    // The map is global, so counts are compared with this starting value and not with 0.
    const size_t before = GetSubclassWndMap().GetCount();
    // The hooks are made outside the widget's block so that they outlive it, and must find out
    // that it is gone.
    auto a = std::make_unique<NoteHook>("a", log);
    auto b = std::make_unique<NoteHook>("b", log);
    {
        auto w = std::make_unique<ProbeWidget>(log);
        a->Attach(w.get());
        b->Attach(w.get());
        EXPECT_EQ(GetSubclassWndMap().GetCount(), before + 1);
    }
    EXPECT_EQ(GetSubclassWndMap().GetCount(), before);
    EXPECT_EQ(a->m_hWnd, nullptr);
    EXPECT_EQ(b->m_hWnd, nullptr);
    // The link is cleared too; otherwise b would go on pointing at a, which may be deleted in any
    // order.
    EXPECT_EQ(b->m_pNext, nullptr);
    // A hook whose widget is gone does nothing more when it goes (ASan watches).
    b.reset();
    a.reset();

    // A hook destroyed while attached unhooks itself.
    ProbeWidget w(log);
    {
        // Declared after the widget and in an inner block, so the hook dies while its widget is
        // still alive.
        NoteHook brief("brief", log);
        brief.Attach(&w);
    }
    EXPECT_EQ(GetSubclassWndMap().Lookup(&w), nullptr);
    EXPECT_EQ(Probe(w, log), (Log{"widget"}));
}

// kPlain and kSystem have no handler in the message map below. They differ in that kSystem lies in
// the system command range, from 0xF000 up.
constexpr UINT kCut = 100, kCopy = 101, kPaste = 102, kPlain = 103, kSubFirst = 104, kSystem = 0xF010;

class MenuOwner : public QWidget, public CWnd {
public:
    // QWidget is the first base, so it is already built when CWnd receives the pointer to it.
    MenuOwner() : CWnd(this), commands(this) {}

    void OnUpdateCut(CCmdUI* ui)
    {
        seen.push_back(ui->m_nID);
        // Takes itself off: the next item must still be updated.
        ui->RemoveFromMenu();
    }
    void OnUpdateAny(CCmdUI* ui)
    {
        seen.push_back(ui->m_nID);
        ui->SetCheck(1);
    }

    LxCommandRegistry commands;
    std::vector<UINT> seen;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuOwner, CWnd)
    ON_UPDATE_COMMAND_UI(kCut, OnUpdateCut)
    ON_UPDATE_COMMAND_UI(kCopy, OnUpdateAny)
    ON_UPDATE_COMMAND_UI(kPaste, OnUpdateAny)
    ON_UPDATE_COMMAND_UI(kSubFirst, OnUpdateAny)
END_MESSAGE_MAP()

TEST(PopupMenuInit, UpdateWalkSurvivesRemovedItemsAndHandlesSubMenus)
{
    MenuOwner owner;
    QMenu menu(&owner);
    menu.addAction(owner.commands.Action(kCut));
    menu.addAction(owner.commands.Action(kCopy));
    menu.addSeparator();
    menu.addAction(owner.commands.Action(kPlain));
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    sub->addAction(owner.commands.Action(kSubFirst));
    // A sub-menu without items has no first id to be updated by; the walk must pass over it and go
    // on to kSystem.
    menu.addMenu(QStringLiteral("Empty"));
    menu.addAction(owner.commands.Action(kSystem));

    UpdatePopupMenuUI(&owner, &menu, TRUE);
    // kSubFirst is there once, for the item "More", which borrows the first id of its sub-menu.
    // The walk does not go into the sub-menu, or the id would appear twice.
    EXPECT_EQ(owner.seen, (std::vector<UINT>{kCut, kCopy, kSubFirst}));
    // The item left the menu, but its action is still held by the registry and can be asked for.
    EXPECT_FALSE(menu.actions().contains(owner.commands.Action(kCut)));
    EXPECT_TRUE(owner.commands.Action(kCopy)->isChecked());
    EXPECT_FALSE(owner.commands.Action(kPlain)->isEnabled()) << "no handler: disabled";
    EXPECT_TRUE(owner.commands.Action(kSystem)->isEnabled()) << "system commands are never auto-disabled";
    EXPECT_TRUE(sub->menuAction()->isChecked()) << "the sub-menu's item is updated by its first id";
    EXPECT_TRUE(owner.commands.Action(kSubFirst)->isEnabled());

    // Without auto-disable an item without a handler stays as it is.
    owner.commands.Action(kPlain)->setEnabled(true);
    UpdatePopupMenuUI(&owner, &menu, FALSE);
    EXPECT_TRUE(owner.commands.Action(kPlain)->isEnabled());
}

TEST(PopupMenuInit, HookedWindowUpdatesItsMenusBeforeTheyOpen)
{
    MenuOwner owner;
    owner.resize(200, 100);
    owner.show();
    CPopupMenuInit hook;
    QMenu early(&owner);
    early.addAction(owner.commands.Action(kCopy));
    // One menu already exists here and the other is made later, so the hook has to cover both the
    // present menus and those still to come.
    hook.Attach(&owner);
    // A menu made after the hook.
    QMenu late(&owner);
    late.addAction(owner.commands.Action(kPaste));
    late.addAction(owner.commands.Action(kPlain));

    // popup returns at once, unlike exec, and the update has run by then, so the menu can be
    // hidden straight away.
    early.popup(QPoint(0, 0));
    early.hide();
    late.popup(QPoint(0, 0));
    late.hide();
    // Each opening updated just the menu being opened, in the order they were shown; kPlain is
    // missing because it has no handler.
    EXPECT_EQ(owner.seen, (std::vector<UINT>{kCopy, kPaste}));
    // Updating through the hook also disables items without a handler, like the call with TRUE in
    // the test above.
    EXPECT_FALSE(owner.commands.Action(kPlain)->isEnabled());

    // Unhooked, the window's menus open as they are.
    hook.Attach(nullptr);
    owner.seen.clear();
    late.popup(QPoint(0, 0));
    late.hide();
    EXPECT_TRUE(owner.seen.empty());
}

}  // namespace
