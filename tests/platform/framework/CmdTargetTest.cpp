/*
 * Checks how message maps route commands, private messages and menu updates through a base target
 * and a class derived from it. Commands enter through OnCmdMsg, private messages through
 * DispatchMapMessage and menu updates through CCmdUI::DoUpdate, which looks for a handler in the
 * same chained maps. Handlers that matter for the search order append a word to one log in the
 * base class, so a test reads from it which map answered and whether a handler ran.
 */
#include "platform/framework/CmdTarget.h"
#include "platform/framework/CmdUI.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class BaseTarget : public CCmdTarget {
public:
    std::vector<std::string> log;

protected:
    void OnShared() { log.push_back("base-shared"); }
    void OnBaseOnly() { log.push_back("base-only"); }
    void OnRange(UINT id) { log.push_back("range-" + std::to_string(id)); }
    // The return value decides whether the command counts as handled: only 301 is accepted, yet
    // 300 and 302 still leave their word in the log.
    BOOL OnMaybe(UINT id) { log.push_back("maybe-" + std::to_string(id)); return id == 301; }
    void OnUpdateShared(CCmdUI* ui) { ui->Enable(FALSE); log.push_back("base-update"); }
    // Weights the two parameters differently so that swapping them shows: 4 and 2 give 42, the
    // other way round 24.
    LRESULT OnPrivate(WPARAM w, LPARAM l) { return LRESULT(w) * 10 + l; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseTarget, CCmdTarget)
    ON_COMMAND(100, OnShared)
    ON_COMMAND(101, OnBaseOnly)
    ON_COMMAND_RANGE(200, 210, OnRange)
    ON_COMMAND_EX(300, OnMaybe)
    ON_COMMAND_EX_RANGE(301, 302, OnMaybe)
    ON_UPDATE_COMMAND_UI(100, OnUpdateShared)
    ON_MESSAGE(WM_APP + 1, OnPrivate)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget {
public:
    int check = 0;
    bool passOn = false;

private:
    // Not virtual, so it merely hides the base method; it runs for command 100 because the derived
    // map has its own entry for that id.
    void OnShared() { log.push_back("derived-shared"); }
    void OnUpdateShared(CCmdUI* ui)
    {
        log.push_back("derived-update");
        if (passOn)
            ui->ContinueRouting();
        else
            ui->SetCheck(check);
    }
    void OnUpdateRadio(CCmdUI* ui) { ui->SetRadio(ui->m_nID == 401); }
    void OnUpdateText(CCmdUI* ui) { ui->SetText(QStringLiteral("Renamed")); }
    void OnUpdateRemove(CCmdUI* ui) { ui->RemoveFromMenu(); }

    DECLARE_MESSAGE_MAP()
};

// Naming BaseTarget as the parent links the two maps; without that link 101 and the range from 200
// to 210 would find no handler here.
BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
    ON_COMMAND(100, OnShared)
    ON_UPDATE_COMMAND_UI(100, OnUpdateShared)
    ON_UPDATE_COMMAND_UI_RANGE(400, 401, OnUpdateRadio)
    ON_UPDATE_COMMAND_UI(500, OnUpdateText)
    ON_UPDATE_COMMAND_UI(600, OnUpdateRemove)
END_MESSAGE_MAP()

struct CommandCase {
    UINT id;
    BOOL handled;
    std::vector<std::string> log;
};

TEST(CmdTargetTest, DerivedMapIsSearchedBeforeTheBaseOne)
{
    const CommandCase cases[] = {
        {100, TRUE, {"derived-shared"}},
        {101, TRUE, {"base-only"}},
        {200, TRUE, {"range-200"}},
        {210, TRUE, {"range-210"}},
        {211, FALSE, {}},
        {300, FALSE, {"maybe-300"}},  // an _EX handler that declines leaves it unhandled
        {301, TRUE, {"maybe-301"}},
        {302, FALSE, {"maybe-302"}},
        {0, FALSE, {}},
    };
    for (const CommandCase& c : cases) {
        // A fresh target for each case keeps the log free of words from earlier ones.
        DerivedTarget target;
        EXPECT_EQ(target.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled) << c.id;
        EXPECT_EQ(target.log, c.log) << c.id;
    }
}

TEST(CmdTargetTest, HandlerInfoNamesTheHandlerWithoutCallingIt)
{
    DerivedTarget target;
    LxCmdHandlerInfo info;
    EXPECT_TRUE(target.OnCmdMsg(205, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &target);
    ASSERT_NE(info.pEntry, nullptr);
    // A range entry reports its first id, so asking for 205 yields 200.
    EXPECT_EQ(info.pEntry->nID, 200u);
    EXPECT_TRUE(target.log.empty());

    LxCmdHandlerInfo none;
    EXPECT_FALSE(target.OnCmdMsg(999, CN_COMMAND, nullptr, &none));
    EXPECT_EQ(none.pTarget, nullptr);
    // A notification code other than the command's finds nothing.
    EXPECT_FALSE(target.OnCmdMsg(100, 5, nullptr, nullptr));
}

TEST(CmdTargetTest, PrivateMessagesReachTheMapWithTheirResult)
{
    DerivedTarget target;
    LRESULT result = -1;
    EXPECT_TRUE(target.DispatchMapMessage(WM_APP + 1, 4, 2, &result));
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(target.DispatchMapMessage(WM_APP + 2, 4, 2, &result));
    // Command 100 has a handler, but commands are not looked up on this path; the empty log
    // confirms that it did not run.
    EXPECT_FALSE(target.DispatchMapMessage(WM_COMMAND, 100, 0, &result));
    EXPECT_TRUE(target.log.empty());
}

class CmdUITest : public testing::Test {
protected:
    // Adds a new item to the shared menu, runs the update for the id against the target and
    // returns the item; DoUpdate's result is left in updated, which therefore speaks for the
    // latest call only.
    QAction* Update(UINT id, BOOL disableIfNoHandler = TRUE)
    {
        auto* action = new QAction(QStringLiteral("Item"), &menu);
        menu.addAction(action);
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_pAction = action;
        updated = ui.DoUpdate(&target, disableIfNoHandler);
        return action;
    }

    QMenu menu;
    DerivedTarget target;
    BOOL updated = FALSE;
};

TEST_F(CmdUITest, UpdateHandlersCheckRadioMarkRetitleAndRemove)
{
    target.check = 1;
    QAction* checked = Update(100);
    EXPECT_TRUE(updated);
    EXPECT_TRUE(checked->isCheckable());
    EXPECT_TRUE(checked->isChecked());
    EXPECT_TRUE(checked->isEnabled());  // the handler did not touch it and command 100 has one
    EXPECT_EQ(target.log, std::vector<std::string>{"derived-update"});

    QAction* radioOff = Update(400);
    QAction* radioOn = Update(401);
    EXPECT_FALSE(radioOff->isChecked());
    EXPECT_TRUE(radioOn->isChecked());
    ASSERT_NE(radioOn->actionGroup(), nullptr);
    EXPECT_TRUE(radioOn->actionGroup()->isExclusive());

    EXPECT_EQ(Update(500)->text(), QStringLiteral("Renamed"));

    QAction* removed = Update(600);
    EXPECT_FALSE(menu.actions().contains(removed));
    EXPECT_TRUE(menu.actions().contains(radioOn));
}

TEST_F(CmdUITest, CommandsWithoutHandlerAreDisabled)
{
    EXPECT_FALSE(Update(211)->isEnabled());           // no handler anywhere
    EXPECT_TRUE(Update(205)->isEnabled());            // a command handler but no update handler
    EXPECT_TRUE(Update(211, FALSE)->isEnabled());     // the caller keeps unhandled items
    EXPECT_FALSE(updated);
}

TEST_F(CmdUITest, ContinueRoutingHandsTheUpdateToTheBase)
{
    target.passOn = true;
    QAction* action = Update(100);
    // The derived handler passes; the search of the same map chain stops at the derived
    // entry, so the update counts as not handled and the command's handler keeps it enabled.
    EXPECT_FALSE(updated);
    // The base update handler would have disabled the item, so an enabled one also shows that it
    // did not run.
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(target.log, std::vector<std::string>{"derived-update"});
}

} // namespace
