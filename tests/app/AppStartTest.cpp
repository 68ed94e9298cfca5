/*
 * Drives the application's start from the command line through the opening dialog to the key
 * filter, the help pages and the starts that end early with a message. A dialog test hands
 * WhenModalShows a callback before it calls DoModal or sends the command that opens the dialog,
 * because the callback is what closes the dialog again. Commands are posted and not sent, so a
 * recording window in the place of the main window sees them once events are processed. Handlers,
 * the program folder and other state shared by the process are put back afterwards.
 */
#include "app/CnOpeningDlg.h"
#include "app/LxApp.h"
#include "app/LxCommandLineInfo.h"
#include "common/MessageRecorder.h"
#include "common/PrinterSourcesScope.h"
#include "common/ModalDriver.h"
#include "common/SettingsSandbox.h"
#include "layout/ProcessValues.h"
#include "layout/UserProfile.h"
#include "platform/LxControlId.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/LxKeyboardState.h"
#include "platform/framework/LxUrlOpener.h"
#include "platform/framework/LxWindowMessages.h"
#include "platform/framework/Wnd.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxPrinterDescription.h"
#include "resources/CnCommandIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A window of ours that notes which keys reached its pre-translation and the commands it got.
class RecordingWnd : public QWidget, public CWnd {
public:
    // QWidget is the first base and so is already built when its pointer is handed to CWnd.
    RecordingWnd() : CWnd(this) {}
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN)
            keys.push_back(UINT(pMsg->wParam));
        // FALSE leaves the key unconsumed, so noting it here does not change what happens to it
        // afterwards.
        return FALSE;
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void*, LxCmdHandlerInfo*) override
    {
        if (nCode == CN_COMMAND)
            commands.push_back(nID);
        // Every command is reported as handled, also those with another code that are not noted.
        return TRUE;
    }
    std::vector<UINT> keys;
    std::vector<UINT> commands;
};

MSG KeyDown(QWidget* widget, WORD key)
{
    MSG msg;
    msg.widget = widget;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    return msg;
}

// Sets what the keyboard state reports as held modifiers for the length of a scope. SetHandler
// returns the handler it replaces, and the destructor puts that one back, so scopes must end in
// the reverse order of their start.
class ShiftHeld {
public:
    explicit ShiftHeld(bool held)
        : m_previous(LxKeyboardState::SetHandler(
              [held] { return held ? Qt::KeyboardModifiers(Qt::ShiftModifier) : Qt::KeyboardModifiers(); }))
    {
    }
    ~ShiftHeld() { LxKeyboardState::SetHandler(std::move(m_previous)); }

private:
    LxKeyboardState::Handler m_previous;
};

QAbstractButton* Button(CDialog* dialog, int id)
{
    return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
}

void ClickWidget(QWidget* widget)
{
    // The events go straight to the widget and are handled before sendEvent returns, so no real
    // pointer is needed. The release names the left button as its cause but lists no button as
    // still down, as a real release does.
    const QPoint at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

} // namespace

TEST(CommandLine, FileNamesAreDroppedAndFlagsKept)
{
    CLxCommandLineInfo info;
    info.Parse({QStringLiteral("/home/u/labels/a.lbx"), QStringLiteral("-p"), QStringLiteral("b.lbl")});
    EXPECT_EQ(info.m_nShellCommand, CLxCommandLineInfo::FileNew);
    EXPECT_TRUE(info.m_strFileName.isEmpty());
    EXPECT_EQ(info.m_flags, QStringList{QStringLiteral("p")});
}

TEST(OpeningDialog, PreselectionFollowsTheActionValue)
{
    // 8 and 9 preselect their own buttons; 5 has none and falls back to 3851, the same as 0.
    for (const auto& [action, checked] : std::vector<std::pair<int, int>>{{0, 3851}, {8, 3855}, {9, 3857}, {5, 3851}}) {
        CCnOpeningDlg dialog;
        dialog.m_nAction = action;
        WhenModalShows<CCnOpeningDlg>([checked = checked](CCnOpeningDlg* d) {
            for (int id : {3851, 3855, 3857})
                EXPECT_EQ(Button(d, id)->isChecked(), id == checked) << id;
            // No help button in the caption, unlike the other dialogs.
            EXPECT_FALSE(d->windowFlags() & Qt::WindowContextHelpButtonHint);
            d->OnCancel();
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << action;
    }
}

TEST(OpeningDialog, IconClickOkAndTheDoNotShowBox)
{
    SettingsSandbox sandbox;
    GetUserProfile().StartAction = 0;
    CCnOpeningDlg dialog;
    WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) {
        d->show();
        // The click goes to 3856, and the radio button 3857 beside it has to be the one that is
        // checked. Its action value is 9, the same value that preselects it.
        ClickWidget(d->GetDlgItem(3856));
        EXPECT_TRUE(Button(d, 3857)->isChecked());
        EXPECT_FALSE(Button(d, 3851)->isChecked());
        EXPECT_FALSE(Button(d, 3855)->isChecked());
        // The focus goes to it (the window need not be active to know its focus child).
        EXPECT_EQ(d->focusWidget(), Button(d, 3857));
        Button(d, 3858)->setChecked(true);
        d->OnOK();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nAction, 9);
    EXPECT_EQ(GetUserProfile().StartAction, 1);

    // Cancel stores nothing, whatever the box shows.
    GetUserProfile().StartAction = 0;
    CCnOpeningDlg cancelled;
    WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) {
        Button(d, 3858)->setChecked(true);
        d->OnCancel();
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(GetUserProfile().StartAction, 0);
}

TEST(OpeningDialog, OkWithNoChoiceCheckedStaysWithinTheChoices)
{
    CCnOpeningDlg dialog;
    WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) {
        for (int id : {3851, 3855, 3857}) {
            // While a radio button is auto-exclusive Qt does not let the checked one of its group
            // be cleared, so this has to be switched off before setChecked(false) can leave the
            // dialog without a choice.
            Button(d, id)->setAutoExclusive(false);
            Button(d, id)->setChecked(false);
        }
        d->OnOK();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_GE(dialog.m_nAction, 7);
    EXPECT_LE(dialog.m_nAction, 9);
}

TEST(OpeningDialog, HelpButtonPostsHelpTopicsAndLeavesTheDialogOpen)
{
    CLxApp app;
    RecordingWnd main;
    app.m_pMainWnd = &main;
    CCnOpeningDlg dialog;
    WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) {
        Button(d, 3859)->click();
        // Delivers the posted command while the dialog is still up, which shows that handling it
        // does not close the dialog.
        QApplication::processEvents();
        EXPECT_TRUE(d->isVisible());
        d->OnCancel();
    });
    dialog.DoModal();
    QApplication::processEvents();
    EXPECT_EQ(main.commands, std::vector<UINT>{CnCmd::HelpTopics});
    // The window is a local declared after the application, so it is destroyed first; the pointer
    // is cleared before that happens.
    app.m_pMainWnd = nullptr;
}

TEST(OpeningCommand, StartActionShiftAndThePostedCommands)
{
    SettingsSandbox sandbox;
    CLxApp app;
    RecordingWnd main;
    app.m_pMainWnd = &main;

    // The user asked not to see it: nothing, unless Shift is held.
    GetUserProfile().StartAction = 1;
    {
        ShiftHeld shift(false);
        app.OnCmdMsg(CnCmd::OpeningDialog, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(GetUserProfile().StartAction, 1);
    }
    {
        ShiftHeld shift(true);
        WhenModalShows<CCnOpeningDlg>([](CCnOpeningDlg* d) { d->OnCancel(); });
        app.OnCmdMsg(CnCmd::OpeningDialog, CN_COMMAND, nullptr, nullptr);
        // Opening the dialog with Shift turns the stored 1 into 6 even though it was cancelled.
        // The loop further down relies on this: with 1 still stored and no Shift held, the command
        // would open nothing.
        EXPECT_EQ(GetUserProfile().StartAction, 6);
    }
    QApplication::processEvents();
    EXPECT_TRUE(main.commands.empty());

    // Each choice posts its command.
    for (const auto& [radio, command] : std::vector<std::pair<int, UINT>>{
             {3851, CnCmd::NewContact}, {3855, CnCmd::ImportCsv}, {3857, CnCmd::ImportOutlook}}) {
        main.commands.clear();
        WhenModalShows<CCnOpeningDlg>([radio = radio](CCnOpeningDlg* d) {
            Button(d, radio)->setChecked(true);
            d->OnOK();
        });
        app.OnCmdMsg(CnCmd::OpeningDialog, CN_COMMAND, nullptr, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(main.commands, std::vector<UINT>{command}) << radio;
    }
    app.m_pMainWnd = nullptr;
}

TEST(KeyFilter, KeysTypedIntoEditsStayThere)
{
    CLxApp app;
    RecordingWnd window;
    auto* line = new QLineEdit(&window);
    auto* text = new QPlainTextEdit(&window);
    auto* spin = new QSpinBox(&window);
    auto* editable = new QComboBox(&window);
    editable->setEditable(true);
    auto* fixedCombo = new QComboBox(&window);
    auto* button = new QPushButton(&window);
    constexpr WORD C = 'C';
    struct Case {
        QWidget* widget;
        WORD key;
        bool reachesWindow;
    };
    // Letters stay in whatever takes text, including the inner widgets that really hold the focus,
    // such as the viewport and the combo box's line edit. Tab, Escape and Return go on from a
    // single-line edit, but Return stays in the multi-line one, where it starts a new line. A
    // combo box that cannot be edited counts as a button does.
    const Case cases[] = {
        {line, C, false},         {line, VK_TAB, true},          {line, VK_ESCAPE, true}, {line, VK_RETURN, true},
        {text, C, false},         {text->viewport(), C, false},  {text, VK_RETURN, false}, {text, VK_ESCAPE, true},
        {spin, C, false},         {editable, C, false},          {editable->lineEdit(), C, false},
        {fixedCombo, C, true},    {button, C, true},
    };
    for (const Case& c : cases) {
        window.keys.clear();
        MSG msg = KeyDown(c.widget, c.key);
        app.PreTranslateMessage(&msg);
        EXPECT_EQ(!window.keys.empty(), c.reachesWindow) << c.widget->metaObject()->className() << " key " << c.key;
    }
}

TEST(Help, PagesOpenFromTheHelpFolderAndAMissingOneIsReported)
{
    QTemporaryDir program;
    const QString oldFolder = ProgramFolder();
    SetProgramFolder(program.path() + QLatin1Char('/'));
    QDir(program.path()).mkpath(QStringLiteral("help"));
    QFile page(program.path() + QStringLiteral("/help/lesson.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();

    QStringList opened;
    // Takes the place of the real opener, so no browser starts; returning true reports the page as
    // opened.
    auto previous = LxUrlOpener::SetHandler([&opened](const QString& url) {
        opened << url;
        return true;
    });
    const QString cwd = QDir::currentPath();
    CLxApp app;
    {
        MessageRecorder messages;
        app.WinHelp(QStringLiteral("lesson.html"), 11);
        EXPECT_TRUE(messages.messages.empty());
        // This page was not created above, so it gives message 61703, and the list of opened
        // addresses still holds only the first page.
        app.WinHelp(QStringLiteral("Lesson-paper.html"), 11);
        EXPECT_EQ(messages.ids(), std::vector<UINT>{61703});
    }
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(program.path() + QStringLiteral("/help/lesson.html")).toString()});
    // Help never moves the current folder: other files are read relative to it.
    EXPECT_EQ(QDir::currentPath(), cwd);
    // The About page command without a layout document.
    {
        MessageRecorder messages;
        opened.clear();
        app.OnCmdMsg(CnCmd::AboutPage, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(messages.ids(), std::vector<UINT>{61703});
    }
    LxUrlOpener::SetHandler(std::move(previous));
    SetProgramFolder(oldFolder);
}

TEST(StartUp, AnOlderSqliteEndsWithItsMessage)
{
    SettingsSandbox sandbox;
    const QString oldFolder = ProgramFolder();
    // SQLite numbers its versions as major * 1000000 + minor * 1000 + patch, so this stands for
    // 3.0.0.
    CLxApp::SqliteVersionSource() = [] { return 3000000; };
    {
        MessageRecorder messages;
        CLxApp app;
        EXPECT_FALSE(app.InitInstance());
        app.ExitInstance();
        EXPECT_EQ(messages.ids(), std::vector<UINT>{17710});
        EXPECT_FALSE(app.m_bHandedOver);
    }
    CLxApp::SqliteVersionSource() = nullptr;
    SetProgramFolder(oldFolder);
}

// In a process of its own: the printer list keeps every printer an earlier start opened until
// the process ends, and one named as the default printer would be chosen.
TEST(StartUpFreshProcessTest, NoPrinterAtAllEndsWithItsMessage)
{
    SettingsSandbox sandbox;
    const QString oldFolder = ProgramFolder();
    QTemporaryDir noDescriptions;
    const PrinterSourcesScope queues([] { return QList<LxCupsDestination>{}; });
    // Together with the empty queue list above, an empty folder leaves neither a queue nor a
    // description to make a printer from.
    LxPrinterDescription::SetFolders({noDescriptions.path()});
    {
        MessageRecorder messages;
        CLxApp app;
        EXPECT_FALSE(app.InitInstance());
        app.ExitInstance();
        ASSERT_FALSE(messages.ids().empty());
        // Only the last message is compared, as others may come before it. The check for an empty
        // list has to stop the test first, since back() needs an element.
        EXPECT_EQ(messages.ids().back(), 1310u);
    }
    SetProgramFolder(oldFolder);
}
