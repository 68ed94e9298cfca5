/*
 * Drives the link label, the about box and the message box with synthetic Qt events and checks
 * what they show, open and store. Addresses meant for the desktop are caught by a handler that is
 * swapped in for a scope, so a click is judged by the list it leaves behind. A modal box is driven
 * by a callback registered before DoModal, because DoModal blocks until that callback ends the
 * dialog. The visited link colour belongs to the class and not to one dialog, so the test that
 * changes it resets it before and after.
 */
#include "app/AboutDlg.h"
#include "app/AltMessageBox.h"
#include "app/HyperLinkLabel.h"
#include "common/ModalDriver.h"
#include "common/SettingsSandbox.h"
#include "platform/LxColor.h"
#include "platform/LxProfile.h"
#include "platform/framework/LxUrlOpener.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Notes the addresses handed to the desktop while it lives.
class OpenedUrls {
public:
    // The handler captures this and appends to urls, which is declared before m_previous and so
    // already exists when the handler goes in. It returns true without passing the address on to
    // the handler it replaced.
    OpenedUrls()
        : m_previous(LxUrlOpener::SetHandler([this](const QString& url) {
              urls << url;
              return true;
          }))
    {
    }
    // The earlier handler goes back in the destructor body, before the members are destroyed, so
    // no call can reach a urls list that is gone.
    ~OpenedUrls() { LxUrlOpener::SetHandler(std::move(m_previous)); }
    QStringList urls;

private:
    LxUrlOpener::Handler m_previous;
};

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // The held buttons follow from type and button: a release or a NoButton event holds nothing,
    // anything else holds the left button. A move sent with the default button is therefore a
    // drag, while one sent with Qt::NoButton is plain hovering.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || button == Qt::NoButton ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, QPoint at)
{
    SendMouse(widget, QEvent::MouseButtonPress, at);
    SendMouse(widget, QEvent::MouseButtonRelease, at);
}

COLORREF TextColour(QWidget* widget)
{
    return LxColor::FromQColor(widget->palette().color(QPalette::WindowText));
}

TEST(HyperLinkLabel, HoverClickAndVisitedColours)
{
    // A COLORREF keeps red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue. 0x8F2205
    // reads as red 0x05, green 0x22, blue 0x8F.
    constexpr COLORREF red = 0x0000FF, blue = 0xFF0000, darkBlue = 0x8F2205;
    OpenedUrls opened;
    QWidget dialog;
    auto* label = new QLabel(QStringLiteral("Support"), &dialog);
    label->resize(80, 16);
    // Declared after the dialog that owns the label, so the link is destroyed first, while the
    // label it is attached to still exists.
    CHyperLinkLabel link;
    ASSERT_TRUE(link.SubclassLabel(label));
    link.m_strUrl = QStringLiteral("http://support.example/");
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(TextColour(label), blue);

    SendMouse(label, QEvent::MouseMove, {5, 5}, Qt::NoButton);
    EXPECT_EQ(TextColour(label), red);
    // x = 200 lies outside the label, which is 80 wide. Hovering has to end on such a move as well
    // as on the Leave event sent further down.
    SendMouse(label, QEvent::MouseMove, {200, 5}, Qt::NoButton);
    EXPECT_EQ(TextColour(label), blue);
    SendMouse(label, QEvent::MouseMove, {5, 5}, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_EQ(TextColour(label), blue);

    // Visited wins over hovering.
    SendMouse(label, QEvent::MouseMove, {5, 5}, Qt::NoButton);
    Click(label, {5, 5});
    EXPECT_EQ(opened.urls, QStringList{"http://support.example/"});
    EXPECT_EQ(TextColour(label), darkBlue);
    SendMouse(label, QEvent::MouseMove, {6, 5}, Qt::NoButton);
    EXPECT_EQ(TextColour(label), darkBlue);

    // An empty address opens nothing.
    link.m_strUrl.clear();
    Click(label, {5, 5});
    EXPECT_EQ(opened.urls.size(), 1);
}

TEST(AboutDlg, NoticeYearFollowsTheVersionBlockOnlyWhenBothHoldAYear)
{
    // Only a four-digit end year is replaced, and only by another four-digit one: "2007-2008" with
    // "2007-2011" becomes "2007-2011" and the text behind it stays. The other rows must come back
    // unchanged: an empty version, a notice without a range, "201" or "20" as end year, and a
    // hyphen that opens the string on either side.
    const struct {
        const char* notice;
        const char* version;
        const char* shown;
    } cases[] = {
        {"Copyright (C) 2007-2008 Q Ltd.", "Copyright (C) 2007-2011", "Copyright (C) 2007-2011 Q Ltd."},
        {"Copyright (C) 2007-2008 Q Ltd.", "", "Copyright (C) 2007-2008 Q Ltd."},
        {"Copyright (C) 2007 Q Ltd.", "(C) 2007-2011", "Copyright (C) 2007 Q Ltd."},
        {"Copyright (C) 2007-2008", "(C) 2007-201", "Copyright (C) 2007-2008"},
        {"Copyright (C) 2007-20", "(C) 2007-2011", "Copyright (C) 2007-20"},
        {"-2008 at the start", "(C) 2007-2011", "-2008 at the start"},
        {"Copyright (C) 2007-2008", "-2011 at the start", "Copyright (C) 2007-2008"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAboutDlg::FollowNoticeYear(QString::fromUtf8(c.notice), QString::fromUtf8(c.version)),
                  QString::fromUtf8(c.shown))
            << c.notice << " / " << c.version;
}

TEST(AboutDlg, VersionLineLinksAndDragging)
{
    SettingsSandbox sandbox;
    // The version line is read from this profile entry, so it has to be written before the dialog
    // runs.
    LxProfile::Instance().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("ProductVersion"),
                                             QStringLiteral("Lumarix Address Book Version 1.2.001"));
    CAboutDlg::ResetLinkColour();
    OpenedUrls opened;
    const QString site = QStringLiteral("http://www.quenral.example/");

    CAboutDlg about;
    WhenModalShows<CAboutDlg>([&](CAboutDlg* dlg) {
        EXPECT_EQ(static_cast<QLabel*>(dlg->GetDlgItem(2004))->text(), "Lumarix Address Book Version 1.2.001");
        // The library's version block holds no notice, so the template's range stays.
        EXPECT_EQ(static_cast<QLabel*>(dlg->GetDlgItem(2005))->text(), "Copyright (C) 2007-2008 Quenral Industries, Ltd.");
        QWidget* address = dlg->GetDlgItem(2007);
        EXPECT_TRUE(address->font().underline());
        EXPECT_EQ(TextColour(address), COLORREF(0xFF0000));

        // The logo opens the site and leaves the colour.
        Click(dlg->GetDlgItem(2008), {3, 3});
        EXPECT_EQ(opened.urls, QStringList{site});
        EXPECT_EQ(CAboutDlg::LinkColour(), COLORREF(0xFF0000));
        Click(address, {3, 3});
        // The list grows with each click and holds the same address twice, once from the logo and
        // once from the link. Only the second click turns the link to the visited colour.
        EXPECT_EQ(opened.urls, QStringList({site, site}));
        EXPECT_EQ(TextColour(address), COLORREF(0x800080));

        // A press on the version line drags the box.
        QWidget* version = dlg->GetDlgItem(2004);
        const QPoint before = dlg->pos();
        SendMouse(version, QEvent::MouseButtonPress, {2, 2});
        SendMouse(version, QEvent::MouseMove, {32, 12});
        // SendMouse maps the local point to the screen afresh on each call. Once the move has
        // shifted the box by (30, 10), the same local point lies that much further on, and the
        // release must not add this to the offset.
        SendMouse(version, QEvent::MouseButtonRelease, {32, 12});
        EXPECT_EQ(dlg->pos() - before, QPoint(30, 10));
        EXPECT_EQ(opened.urls.size(), 2);
        dlg->EndDialog(IDOK);
    });
    EXPECT_EQ(about.DoModal(), IDOK);

    // The visited colour lasts for the run.
    CAboutDlg again;
    WhenModalShows<CAboutDlg>([&](CAboutDlg* dlg) {
        EXPECT_EQ(TextColour(dlg->GetDlgItem(2007)), COLORREF(0x800080));
        dlg->EndDialog(IDOK);
    });
    EXPECT_EQ(again.DoModal(), IDOK);
    CAboutDlg::ResetLinkColour();
}

TEST(AltMessageBox, SuppressedOrMissingMessagesShowNothing)
{
    SettingsSandbox sandbox;
    bool shown = false;
    QTimer watch;
    // The timer can fire only while an event loop runs, so it stays quiet if DoModal returns at
    // once. If a box does appear, it is noted and rejected, which makes the test fail instead of
    // hang.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            static_cast<QDialog*>(w)->reject();
        }
    });
    watch.start(5);

    CAltMessageBox none;
    EXPECT_EQ(none.DoModal(), -1);
    // The entry name is "NoMsg" followed by the message number, and 1 suppresses that message.
    // DoModal then gives -1, the same as for a box without a message number.
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("NoMsg1325"), 1);
    CAltMessageBox box;
    box.m_nMessageId = 1325;
    EXPECT_EQ(box.DoModal(), -1);
    EXPECT_FALSE(shown);
}

TEST(AltMessageBox, OnlyOkWithTheBoxTickedSuppresses)
{
    SettingsSandbox sandbox;
    const QString entry = QStringLiteral("NoMsg1325");
    auto stored = [&] { return LxProfile::Instance().GetProfileInt(QStringLiteral("Settings"), entry, 0); };
    // The rows share one sandbox, so the row that stores 1 has to come last: after it, message
    // 1325 would no longer appear and the callback would have nothing to drive. The first row
    // shows that a tick followed by Escape is not stored.
    const struct {
        bool tick;
        bool escape;
        intptr_t result;
        int stored;
    } cases[] = {
        {true, true, IDCANCEL, 0},
        {false, false, IDOK, 0},
        {true, false, IDOK, 1},
    };
    for (const auto& c : cases) {
        CAltMessageBox box;
        box.m_nMessageId = 1325;
        WhenModalShows<CAltMessageBox>([&](CAltMessageBox* dlg) {
            EXPECT_EQ(static_cast<QLabel*>(dlg->GetDlgItem(3481))->text(),
                      "The layout was changed to suit the loaded media.\nCheck the layout before printing.");
            EXPECT_FALSE(static_cast<QLabel*>(dlg->GetDlgItem(3482))->pixmap().isNull());
            static_cast<QCheckBox*>(dlg->GetDlgItem(3480))->setChecked(c.tick);
            if (c.escape) {
                // Escape goes through the dialog's own key handling, whereas the other branch
                // calls OnOK directly.
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dlg, &escape);
            } else {
                dlg->OnOK();
            }
        });
        EXPECT_EQ(box.DoModal(), c.result) << c.tick << c.escape;
        EXPECT_EQ(stored(), c.stored) << c.tick << c.escape;
    }
}

} // namespace
