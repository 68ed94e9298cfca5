/*
 * Offers three ways to start and hands the chosen one back as an action value. OnInitDialog turns
 * m_nAction into the index m_nChoice, the data exchange moves that index to and from the radio
 * buttons, and OnOK turns it back into an action. Clicks on the icons come through eventFilter and
 * set the buttons directly, so m_nChoice follows only at the next exchange.
 */
#include "app/CnOpeningDlg.h"

#include "layout/UserProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

IMPLEMENT_DYNAMIC(CCnOpeningDlg, CDialogHelp)

namespace {

struct Choice {
    int icon;   // the icon static
    int radio;  // its radio button
    int image;  // the icon's index in the image list
};
// Row i belongs to kActions[i], so the two tables must be reordered together.
constexpr Choice kChoices[3] = {{3850, 3851, 1}, {3854, 3855, 2}, {3856, 3857, 3}};
constexpr int kDoNotShow = 3858, kOpenHelp = 3859, kLink = 3860;
constexpr UINT kChoiceBitmap = 593;

} // namespace

BEGIN_MESSAGE_MAP(CCnOpeningDlg, CDialogHelp)
    ON_CONTROL(BN_CLICKED, kOpenHelp, OnOpenHelp)
END_MESSAGE_MAP()

CCnOpeningDlg::CCnOpeningDlg() : CDialogHelp(IDD) {}

void CCnOpeningDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    // Only the first button is named; the index counts through its group, so the buttons must keep
    // the order of the table.
    DDX_Radio(pDX, kChoices[0].radio, m_nChoice);
}

BOOL CCnOpeningDlg::OnInitDialog()
{
    // Has to run before the base call, whose first exchange checks the button for m_nChoice.
    // Action 8 gives index 1; an unknown action leaves the index as it was.
    for (int i = 0; i < 3; ++i) {
        if (m_nAction == kActions[i])
            m_nChoice = i;
    }
    CDialogHelp::OnInitDialog();
    m_wndLink.SubclassDlgItem(kLink, this);
    // No help button in the caption, unlike the other dialogs.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    LoadImageListBitmap(m_imageList, kChoiceBitmap, false, 0);
    for (int i = 2; i >= 0; --i) {
        auto* icon = qobject_cast<QLabel*>(GetDlgItem(kChoices[i].icon));
        if (!icon)
            continue;
        const QImage image = m_imageList.GetImage(kChoices[i].image);
        if (!image.isNull())
            icon->setPixmap(QPixmap::fromImage(image));
        // Hooked even when the image is missing, so the label still works as a choice.
        icon->installEventFilter(this);
    }

    const QString title = LxResourceStrings::LoadString(CnStr::DocumentTemplate);
    // Only the part before the first newline becomes the title; a string without one is used
    // whole.
    if (!title.isEmpty())
        setWindowTitle(title.section(QLatin1Char('\n'), 0, 0));
    if (auto* link = qobject_cast<QLabel*>(GetDlgItem(kLink)))
        m_wndLink.m_strUrl = link->text();
    return TRUE;
}

bool CCnOpeningDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast is valid only for mouse events.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 3; ++i) {
            if (watched == GetDlgItem(kChoices[i].icon)) {
                OnChoiceIcon(i);
                return true;
            }
        }
    }
    return CDialogHelp::eventFilter(watched, event);
}

void CCnOpeningDlg::OnChoiceIcon(int choice)
{
    for (int i = 0; i < 3; ++i) {
        auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(kChoices[i].radio));
        if (!radio)
            continue;
        // Radio buttons of one group uncheck each other only when exclusive; set each.
        const bool exclusive = radio->autoExclusive();
        // Qt does not let the checked button of an exclusive group be unchecked by itself, so the
        // property is lifted for the change and then put back.
        radio->setAutoExclusive(false);
        radio->setChecked(i == choice);
        radio->setAutoExclusive(exclusive);
        if (i == choice)
            radio->setFocus(Qt::OtherFocusReason);
    }
}

void CCnOpeningDlg::OnOpenHelp()
{
    CWinApp* app = AfxGetApp();
    // Posted, not sent, so this handler returns before the main window acts on it.
    if (CWnd* main = app ? app->GetMainWnd() : nullptr)
        main->PostMessage(WM_COMMAND, CnCmd::HelpTopics, 0);
}

// Takes the index from the exchange in the base call. Index 1 gives action 8; -1 becomes 2 after
// adding 3, and so gives action 9.
void CCnOpeningDlg::OnOK()
{
    CDialogHelp::OnOK();
    // The base may leave the dialog open, and then neither the action nor the profile is touched.
    if (result() != IDOK)
        return;
    // No checked button reads as -1: the index stays within the table either way.
    m_nAction = kActions[((m_nChoice % 3) + 3) % 3];
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kDoNotShow));
    // An unticked box leaves StartAction as it is.
    if (box && box->isChecked())
        GetUserProfile().StartAction = 1;
}
