/*
 * Shows the About box and makes two of its controls act as links. OnInitDialog fills in the
 * version and the notice, then hooks the logo and the address, so that hovering and clicking on
 * them arrive in eventFilter and go on to ShowStatus and OpenAddress. The link colour is kept
 * outside the dialog, so a box opened later still shows a visited link. Left presses that reach
 * the dialog itself start a drag, which the three mouse handlers carry out between them.
 */
#include "app/AboutDlg.h"

#include "platform/LxColor.h"
#include "platform/LxControlId.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxResources.h"
#include "platform/LxSysColor.h"
#include "platform/LxVersionInfo.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxUrlOpener.h"
#include "platform/framework/WinApp.h"
#include "resources/CnStringIds.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

IMPLEMENT_DYNAMIC(CAboutDlg, CDialog)

namespace {

constexpr int kLogo = 2008, kVersionLine = 2004, kNoticeLine = 2005, kAddress = 2007;
constexpr UINT kAddressString = 1258, kAboutHandCursor = 255;
// A COLORREF keeps red in its lowest byte, so 0xFF0000 is blue.
constexpr COLORREF kLinkColour = 0xFF0000, kVisitedLinkColour = 0x800080;

COLORREF g_clrAboutLink = kLinkColour;

void SetLabelText(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
}

QString LabelText(QWidget* control)
{
    auto* label = qobject_cast<QLabel*>(control);
    return label ? label->text() : QString();
}

} // namespace

CAboutDlg::CAboutDlg() : CDialog(100) {}

COLORREF CAboutDlg::LinkColour()
{
    return g_clrAboutLink;
}

void CAboutDlg::ResetLinkColour()
{
    g_clrAboutLink = kLinkColour;
}

// Works on positions, not on parsed years. With "1998-2003" and "1998-2011" both markers are at 4,
// so the two characters at 7, "03", give way to "11" and the result is "1998-2011".
QString CAboutDlg::FollowNoticeYear(const QString& notice, const QString& versionNotice)
{
    const QString marker = QStringLiteral("-20");
    const qsizetype at = notice.indexOf(marker);
    const qsizetype from = versionNotice.indexOf(marker);
    // Rejects a missing marker (-1), one at the very start, and one without two characters behind
    // it: "1998-20" has 7 characters, but 4 + 5 is 9.
    if (at <= 0 || from <= 0 || at + 5 > notice.size() || from + 5 > versionNotice.size())
        return notice;
    QString result = notice;
    result.replace(at + 3, 2, versionNotice.mid(from + 3, 2));
    return result;
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const QString version = ReadProfileString(QStringLiteral("Settings"), QStringLiteral("ProductVersion"));
    if (!version.isEmpty())
        SetLabelText(GetDlgItem(kVersionLine), version);
    // The label's own text is the input, so everything but the two year digits stays as the dialog
    // has it.
    if (QWidget* notice = GetDlgItem(kNoticeLine))
        SetLabelText(notice, FollowNoticeYear(LabelText(notice),
                                              LxResources::VersionInfo().Value(QStringLiteral("LegalCopyright"))));

    QCursor hand;
    if (!LxResources::LoadCursor(kAboutHandCursor, hand))
        hand = QCursor(Qt::PointingHandCursor);
    // Without the filter these controls would never report their mouse events to eventFilter. A
    // control that is absent is passed over.
    for (int id : {kLogo, kAddress}) {
        if (QWidget* link = GetDlgItem(id)) {
            link->setCursor(hand);
            link->installEventFilter(this);
        }
    }
    if (QWidget* address = GetDlgItem(kAddress)) {
        m_fontLink = address->font();
        m_fontLink.setUnderline(true);
        address->setFont(m_fontLink);
    }
    ApplyLinkColour();
    return TRUE;
}

void CAboutDlg::ApplyLinkColour()
{
    QWidget* address = GetDlgItem(kAddress);
    if (!address)
        return;
    // palette() gives a copy, so the change shows only once it is set back on the control.
    QPalette palette = address->palette();
    palette.setColor(QPalette::WindowText, LxColor::ToQColor(g_clrAboutLink));
    address->setPalette(palette);
    address->update();
}

void CAboutDlg::ShowStatus(UINT stringId) const
{
    CWinApp* app = AfxGetApp();
    // Does nothing when there is no application, no main window, or a main window that is not a
    // frame: the cast of a null pointer is null too.
    if (auto* frame = dynamic_cast<CFrameWnd*>(app ? app->GetMainWnd() : nullptr))
        frame->SetMessageText(LxResources::LoadString(stringId));
}

void CAboutDlg::OpenAddress(bool fromAddress)
{
    const QString address = LxResources::LoadString(kAddressString);
    if (!address.isEmpty())
        LxUrlOpener::Open(address);
    // A click on the logo opens the same address but leaves the colour alone.
    if (fromAddress) {
        g_clrAboutLink = kVisitedLinkColour;
        ApplyLinkColour();
    }
}

bool CAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Of the two controls hooked in OnInitDialog, the one that is not the address is the logo.
    const bool isAddress = watched == GetDlgItem(kAddress);
    switch (event->type()) {
    case QEvent::Enter:
        ShowStatus(kAddressString);
        break;
    case QEvent::Leave: ShowStatus(CnStr::IdleMessage); break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            OpenAddress(isAddress);
            // The press ends here. Passed on, it could reach mousePressEvent and start a drag as
            // well.
            return true;
        }
        break;
    default:
        break;
    }
    return CDialog::eventFilter(watched, event);
}

// Draws a bevel of three nested one-pixel rings over what the base has painted. The outer and
// inner rings use the same two colours the other way round, and the middle ring has a single
// colour.
void CAboutDlg::paintEvent(QPaintEvent* event)
{
    CDialog::paintEvent(event);
    QPainter painter(this);
    static const int rings[3][2] = {
        {COLOR_WINDOWFRAME, COLOR_BTNHIGHLIGHT},
        {COLOR_BTNSHADOW, COLOR_BTNSHADOW},
        {COLOR_BTNHIGHLIGHT, COLOR_WINDOWFRAME},
    };
    // The first ring lies one pixel inside the edge. In a box 200 wide it runs from x 1 to 198,
    // the next from 2 to 197 and the last from 3 to 196.
    QRect r = rect().adjusted(1, 1, -1, -1);
    for (const auto& ring : rings) {
        const QColor topLeft = LxColor::ToQColor(GetSysColor(ring[0]));
        const QColor bottomRight = LxColor::ToQColor(GetSysColor(ring[1]));
        // QRect's right and bottom are the last pixels inside it.
        painter.fillRect(r.left(), r.top(), r.width(), 1, topLeft);
        painter.fillRect(r.left(), r.top(), 1, r.height(), topLeft);
        // Drawn after the top and left lines, so the top right and bottom left corner pixels take
        // this second colour.
        painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
        painter.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
        r.adjust(1, 1, -1, -1);
    }
}

// A press anywhere but the two links drags the box, also over its other controls, whose
// labels pass presses on to the dialog.
void CAboutDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return CDialog::mousePressEvent(event);
    m_bDragging = true;
    // The offset from the frame's corner to the cursor stays fixed during the drag. Pressed at
    // (500, 400) with the frame at (450, 380) it is (50, 20), so a cursor at (510, 400) moves the
    // frame to (460, 380).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void CAboutDlg::mouseMoveEvent(QMouseEvent* event)
{
    // The held button is tested besides the flag, so a release that never arrived here cannot
    // leave the box following the cursor.
    if (m_bDragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    if (!childAt(event->position().toPoint()))
        ShowStatus(CnStr::IdleMessage);
    CDialog::mouseMoveEvent(event);
}

void CAboutDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release ends the drag; the next left press takes a new offset.
    m_bDragging = false;
    CDialog::mouseReleaseEvent(event);
}
