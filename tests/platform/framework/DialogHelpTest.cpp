/*
 * Exercises the help support of dialogs, from the help-id table through tool tips and their status
 * text to F1, along with small helpers for the OK button, combo boxes and help paths. Dialogs are
 * built from template 60300, which AddTemplate puts into a TestDialogSource, so that source has to
 * exist and be filled before Create. TestFrame registers itself as the main window and keeps the
 * commands and status text that a dialog sends there, while TipDialog keeps the tips it was told
 * about.
 */
#include "TestDialogSource.h"
#include "resources/CnCommandIds.h"

#include "platform/LxControlId.h"
#include "platform/framework/DialogHelp.h"
#include "platform/framework/DialogHelpers.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxKeyboardState.h"
#include "platform/framework/WinApp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolTip>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The application's main frame: keeps the commands it receives.
class TestFrame : public CFrameWnd {
public:
    // The member app is already constructed when this body runs, so the frame can register itself
    // as the main window.
    TestFrame() { app.m_pMainWnd = this; }
    struct Received {
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Received> commands;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back({wParam, lParam});
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    QString Status() const { return GetMessageText(); }

    CWinApp app;
};

class TipDialog : public CDialogHelp {
public:
    explicit TipDialog(QWidget* parent = nullptr) : CDialogHelp(60300, parent) { m_bToolTips = TRUE; }
    std::vector<std::pair<int, QString>> shown;

    LRESULT OnToolTipShown(int id, LxToolTipText* notify) override
    {
        shown.emplace_back(id, notify->text);
        return 0;
    }
};

// A template of buttons and edits the tests address by number.
void AddTemplate(TestDialogSource& source)
{
    // The order and the odd ids matter: the edit numbered 0 is the next focusable control after
    // Cancel, and the label with 0xFFFF, the edit with 0, OK and Cancel must all stay out of the
    // help table.
    source.AddDialog(60300, LxDialogStyle::Caption, QStringLiteral("Help"),
                     {{IDOK, LxControlKind::DefPushButton, LxControlStyle::TabStop, QStringLiteral("OK")},
                      {IDCANCEL, LxControlKind::PushButton, LxControlStyle::TabStop, QStringLiteral("Cancel")},
                      {0xFFFF, LxControlKind::Static, 0, QStringLiteral("Label")},
                      {0, LxControlKind::Edit, LxControlStyle::TabStop},
                      {60310, LxControlKind::Edit, LxControlStyle::TabStop},
                      {60311, LxControlKind::Edit, LxControlStyle::TabStop},
                      {60312, LxControlKind::Edit, LxControlStyle::TabStop},
                      {60313, LxControlKind::PushButton, LxControlStyle::TabStop, QStringLiteral("More")}});
}

// Sends the event to the dialog rather than to the control, so the dialog has to find the control
// from the position. geometry() is relative to the parent, which makes its centre a dialog
// position for direct children.
bool SendToolTip(QWidget* dialog, int id)
{
    const QPoint at = LxControlId::Find(dialog, id)->geometry().center();
    QHelpEvent event(QEvent::ToolTip, at, dialog->mapToGlobal(at));
    QApplication::sendEvent(dialog, &event);
    // A widget without a tip of its own ignores the event.
    return event.isAccepted();
}

}  // namespace

TEST(BuildHelpIdTable, ListsControlsWithTheirOwnOrComputedHelpIds)
{
    TestDialogSource source;
    AddTemplate(source);
    CDialog dlg(60300);
    ASSERT_TRUE(dlg.Create(60300));
    for (int id : {IDOK, IDCANCEL, 60311})
        dlg.GetDlgItem(id)->setProperty("helpId", 5000 + id);

    // (60300 + 0x8000) << 16 keeps its low 32 bits.
    const DWORD base = 0x6B8C0000;
    // The table holds pairs of control id and help id and ends with two zeros. 60300 is 0xEB8C;
    // adding 0x8000 gives 0x16B8C, and the shift pushes its leading 1 out of 32 bits. A control
    // with its own id uses that instead, as 60311 does with 5000 + 60311 = 65311.
    std::vector<DWORD> table;
    BuildHelpIdTable(&dlg, table);
    EXPECT_EQ(table, (std::vector<DWORD>{60310, base + 60310, 60311, 65311, 60312, base + 60312, 60313, base + 60313, 0, 0}));

    // With the context-help style only controls with help ids of their own are listed.
    AddContextHelpStyle(&dlg);
    BuildHelpIdTable(&dlg, table);
    EXPECT_EQ(table, (std::vector<DWORD>{60311, 65311, 0, 0}));
}

TEST(CDialogHelp, InitialisationKeepsABuiltTableAndAddsTheHelpButton)
{
    TestDialogSource source;
    AddTemplate(source);
    TipDialog dlg;
    ASSERT_TRUE(dlg.Create(60300));
    EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // No control has a help id of its own yet, so only the closing zeros remain; computed ids
    // would appear here if the table were built before the context-help style was set.
    EXPECT_TRUE(dlg.m_helpIds == (std::vector<DWORD>{0, 0}));

    dlg.m_helpIds = {60311, 7, 0, 0};
    dlg.GetDlgItem(60312)->setProperty("helpId", 9);
    dlg.OnInitDialog();
    // The table was not empty, so it is kept and the new help id of 60312 is ignored until the
    // table is cleared.
    EXPECT_EQ(dlg.m_helpIds, (std::vector<DWORD>{60311, 7, 0, 0}));
    dlg.m_helpIds.clear();
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_helpIds, (std::vector<DWORD>{60312, 9, 0, 0}));
    dlg.m_helpIds.clear();
    dlg.m_bNoHelpTable = TRUE;
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.m_helpIds.empty());
}

TEST(CDialogHelp, ToolTipsComeFromTheStringOfTheControl)
{
    TestDialogSource source;
    AddTemplate(source);
    const QString sentence(81, u's');
    const QString longTip(100, u't');
    source.strings[60310] = QStringLiteral(" Name \nThe contact's name");
    source.strings[60311] = sentence + QStringLiteral("\nShort tip");
    source.strings[60313] = QStringLiteral("\n") + longTip;
    TestFrame frame;
    TipDialog dlg;
    ASSERT_TRUE(dlg.Create(60300));

    struct Case {
        int id;
        bool handled;
        QString tip;
        QString status;
    };
    // The trimmed text before the line break goes to the status bar and also serves as the tip.
    // The text after it becomes the tip when the first part is too long, as with 81 characters, or
    // empty; a tip of 100 characters is cut to 79.
    const Case cases[] = {
        {60310, true, QStringLiteral("Name"), QStringLiteral("Name")},
        {60311, true, QStringLiteral("Short tip"), sentence},
        {60313, true, longTip.left(79), QString()},
        {60312, false, QString(), QString()},  // no string: the control's own tip, if any
    };
    for (const Case& c : cases) {
        frame.SetMessageText(QString());
        dlg.shown.clear();
        EXPECT_EQ(SendToolTip(&dlg, c.id), c.handled) << c.id;
        EXPECT_EQ(frame.Status(), c.status) << c.id;
        if (c.handled) {
            ASSERT_EQ(dlg.shown.size(), 1u) << c.id;
            EXPECT_EQ(dlg.shown[0].first, c.id);
            EXPECT_EQ(dlg.shown[0].second, c.tip);
        } else {
            EXPECT_TRUE(dlg.shown.empty()) << c.id;
        }
    }

    // The tip going away brings the idle text back.
    ASSERT_TRUE(SendToolTip(&dlg, 60310));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Name"));
    QToolTip::hideText();
    QElapsedTimer waited;
    waited.start();
    // Qt hides a tip after a short delay, so events are processed until the status changes, for
    // about three seconds at the most.
    while (frame.Status() == QStringLiteral("Name") && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(frame.Status(), QStringLiteral("For Help, press F1"));

    // With the flag off the dialog leaves tips alone.
    dlg.m_bToolTips = FALSE;
    dlg.OnInitDialog();
    EXPECT_FALSE(SendToolTip(&dlg, 60310));
}

TEST(CDialogHelp, F1AsksForContextHelpOnlyWithShiftOnABar)
{
    TestDialogSource source;
    AddTemplate(source);
    TestFrame frame;
    QToolBar bar(&frame);
    struct Case {
        bool shift;
        bool onBar;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        frame.commands.clear();
        auto previous = LxKeyboardState::SetHandler([&] { return c.shift ? Qt::ShiftModifier : Qt::NoModifier; });
        TipDialog dlg(c.onBar ? static_cast<QWidget*>(&bar) : &frame);
        ASSERT_TRUE(dlg.Create(60300));
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_TRUE(QApplication::sendEvent(&dlg, &f1));  // consumed either way
        // The installed function refers to this pass's c, so the earlier one goes back as soon as
        // F1 has been sent.
        LxKeyboardState::SetHandler(std::move(previous));
        if (c.shift && c.onBar) {
            ASSERT_EQ(frame.commands.size(), 1u);
            EXPECT_EQ(frame.commands[0].wParam, WPARAM(CnCmd::ContextHelp));
            EXPECT_EQ(frame.commands[0].lParam, LPARAM(dlg.GetSafeHwnd()));
        } else {
            EXPECT_TRUE(frame.commands.empty()) << c.shift << c.onBar;
        }
        // No context menu of the dialog's own.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(1, 1), dlg.mapToGlobal(QPoint(1, 1)));
        EXPECT_TRUE(QApplication::sendEvent(&dlg, &menu));
    }
}

TEST(EnableOkButton, FocusLeavesOkForCancelElseTheNextControl)
{
    TestDialogSource source;
    AddTemplate(source);
    for (bool cancelEnabled : {true, false}) {
        CDialog dlg(60300);
        ASSERT_TRUE(dlg.Create(60300));
        QWidget* ok = dlg.GetDlgItem(IDOK);
        dlg.GetDlgItem(IDCANCEL)->setEnabled(cancelEnabled);
        ok->setFocus();
        ASSERT_EQ(dlg.focusWidget(), ok);
        EnableOkButton(&dlg, FALSE);
        EXPECT_FALSE(ok->isEnabled());
        // With Cancel disabled the focus skips it and the label, which takes none, and lands on
        // the edit numbered 0.
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(cancelEnabled ? IDCANCEL : 0)) << cancelEnabled;
        EnableOkButton(&dlg, TRUE);
        EXPECT_TRUE(ok->isEnabled());
    }
    EnableOkButton(nullptr, FALSE);
}

TEST(DialogHelpers, CombosFillFromAStringAndWidenToTheWidestEntry)
{
    TestDialogSource source;
    source.strings[60400] = QStringLiteral("Millimetres|Inches||A much longer entry");
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    FillComboFromString(&combo, 60401);  // absent: nothing changes
    ASSERT_EQ(combo.count(), 1);
    FillComboFromString(&combo, 60400);
    // The old entry is gone, and the empty piece between the two bars counts as an entry, so the
    // indexes stored as item data run from 0 to 3.
    ASSERT_EQ(combo.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(combo.itemData(i).toInt(), i);
    EXPECT_EQ(combo.itemText(2), QString());
    EXPECT_EQ(combo.itemText(3), QStringLiteral("A much longer entry"));
    FillComboFromString(nullptr, 60400);

    SetComboDroppedWidth(&combo);
    const int extra = combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &combo) + 10;
    EXPECT_EQ(combo.view()->minimumWidth(),
              QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("A much longer entry")) + extra);
    SetComboDroppedWidth(nullptr);
}

TEST(DialogHelpers, PrefixedHelpPathPutsQBeforeTheFileName)
{
    // The letter goes in after the last slash, or at the front when there is none; an empty path
    // stays empty instead of becoming a lone Q.
    EXPECT_EQ(GetPrefixedHelpPath(QStringLiteral("/usr/share/cardeno/help/index.html")),
              QStringLiteral("/usr/share/cardeno/help/Qindex.html"));
    EXPECT_EQ(GetPrefixedHelpPath(QStringLiteral("help.html")), QStringLiteral("Qhelp.html"));
    EXPECT_EQ(GetPrefixedHelpPath(QString()), QString());
}
