/*
 * Checks the folder picker and the search for the control under a point, both against live Qt
 * widgets. The folder tests hand a callback to WhenModalShows before they call DoModal, since the
 * modal call does not return until the callback accepts or rejects the dialog. The hit test builds
 * one dialog with visible, hidden, overlapping and id-less controls, then probes it with points in
 * dialog coordinates.
 */
#include "common/ModalDriver.h"
#include "platform/FolderDialog.h"
#include "platform/ToolHitTest.h"
#include "platform/LxControlId.h"
#include "platform/LxToolInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FolderDialog, CancelEmptiesThePath)
{
    QTemporaryDir dir;
    CFolderDialog dlg;
    EXPECT_EQ(dlg.title, QStringLiteral("&Folder:"));
    // A valid start folder is set first, so the empty path after the rejection shows that
    // cancelling clears it.
    dlg.path = dir.path();
    QString caption;
    WhenModalShows<QFileDialog>([&](QFileDialog* d) {
        caption = d->windowTitle();
        d->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.path.isEmpty());
    // The mnemonic marker is dropped for the caption: "&Folder:" becomes "Folder:".
    EXPECT_EQ(caption, QStringLiteral("Folder:"));
}

TEST(FolderDialog, OkGivesTheSelectedFolderAndShowsItAsStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("start")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("other")));
    // Canonical paths keep the comparisons valid when the temporary folder is reached through a
    // symbolic link.
    const QString start = QDir(dir.path() + QStringLiteral("/start")).canonicalPath();
    const QString other = QDir(dir.path() + QStringLiteral("/other")).canonicalPath();

    CFolderDialog dlg;
    dlg.path = start;
    QString statusAtStart, statusAfterChange;
    WhenModalShows<QFileDialog>([&](QFileDialog* d) {
        auto* status = d->findChild<QLabel*>(QStringLiteral("statusText"));
        ASSERT_NE(status, nullptr);
        statusAtStart = status->text();
        // Only the status text follows this signal. The selection stays on the start folder, which
        // is why DoModal still yields start.
        emit d->currentChanged(other);
        statusAfterChange = status->text();
        // QFileDialog redeclares accept() as protected, so the call goes through the QDialog base,
        // where it is public.
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(QDir(dlg.path).canonicalPath(), start);
    EXPECT_EQ(statusAtStart, start);
    EXPECT_EQ(statusAfterChange, other);
}

TEST(FolderDialog, EmptyPathStartsInTheWorkingFolder)
{
    CFolderDialog dlg;
    WhenModalShows<QFileDialog>([](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(QDir(dlg.path).canonicalPath(), QDir::current().canonicalPath());
}

TEST(DialogToolHitTest, FindsTheTopmostVisibleControlWithAnId)
{
    QDialog d;
    d.resize(200, 200);
    auto* background = new QLabel(&d);  // no id: never a tool
    background->setGeometry(0, 0, 200, 200);
    auto* button = new QPushButton(&d);
    button->setGeometry(10, 10, 50, 20);
    LxControlId::Set(button, 1001);
    auto* edit = new QLineEdit(&d);
    edit->setGeometry(10, 40, 50, 20);
    LxControlId::Set(edit, 1002);
    auto* hidden = new QLineEdit(&d);
    hidden->setGeometry(10, 70, 50, 20);
    LxControlId::Set(hidden, 1003);
    auto* noId = new QLineEdit(&d);
    noId->setGeometry(10, 100, 50, 20);
    LxControlId::Set(noId, -1);
    auto* under = new QCheckBox(&d);
    under->setGeometry(100, 10, 50, 50);
    LxControlId::Set(under, 1004);
    auto* over = new QLineEdit(&d);
    over->setGeometry(120, 20, 50, 50);
    LxControlId::Set(over, 1005);
    // Child widgets count as visible only once their dialog is shown, so this must come before the
    // hit tests.
    d.show();
    hidden->hide();

    EXPECT_EQ(LxControlId::Get(background), LxControlId::None);
    EXPECT_EQ(LxControlId::Get(noId), LxControlId::None);

    LxToolInfo ti;
    EXPECT_EQ(DialogToolHitTest(&d, &ti, {15, 15}), 1001);
    EXPECT_EQ(ti.uFlags, TTF_IDISHWND);
    EXPECT_EQ(ti.hwnd, &d);
    EXPECT_EQ(ti.uId, button);
    EXPECT_TRUE(ti.textCallback);

    LxToolInfo te;
    EXPECT_EQ(DialogToolHitTest(&d, &te, {15, 45}), 1002);
    // A line edit gets two flags more than the push button, whose record holds TTF_IDISHWND alone.
    EXPECT_EQ(te.uFlags, TTF_IDISHWND | TTF_CENTERTIP | TTF_NOTBUTTON);
    EXPECT_EQ(te.uId, edit);

    EXPECT_EQ(DialogToolHitTest(&d, nullptr, {15, 75}), -1);   // hidden
    EXPECT_EQ(DialogToolHitTest(&d, nullptr, {15, 105}), -1);  // no id
    // The button starts at x = 10 and is 50 wide, so it covers 10 to 59; likewise y runs from 10
    // to 29.
    EXPECT_EQ(DialogToolHitTest(&d, nullptr, {60, 15}), -1);   // right edge is outside
    EXPECT_EQ(DialogToolHitTest(&d, nullptr, {59, 29}), 1001);
    EXPECT_EQ(DialogToolHitTest(&d, nullptr, {130, 30}), 1005);  // the later control lies on top
    EXPECT_EQ(DialogToolHitTest(&d, nullptr, {105, 15}), 1004);
    // Raising reverses the stacking, so the point that gave 1005 now finds the check box.
    under->raise();
    EXPECT_EQ(FindVisibleChildAt(&d, {130, 30}), under);

    // A record too small for the first version is left alone.
    LxToolInfo small;
    small.cbSize = 20;
    // The id is still returned; only the filling of the record is skipped.
    EXPECT_EQ(DialogToolHitTest(&d, &small, {15, 15}), 1001);
    EXPECT_EQ(small.uId, nullptr);
    EXPECT_EQ(small.uFlags, 0u);
}
