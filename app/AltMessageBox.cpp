/*
 * Runs a warning that the user can switch off for good, one message id at a time. DoModal asks the
 * profile first and opens the dialog only if nothing is stored there for the id. OnInitDialog then
 * sets icon, title and text, and DoDataExchange brings the tick back for DoModal to store. The
 * caller has to set m_nMessageId before DoModal.
 */
#include "app/AltMessageBox.h"

#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/WinApp.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

IMPLEMENT_DYNAMIC(CAltMessageBox, CDialog)

namespace {

constexpr int kCheckBox = 3480, kText = 3481, kIcon = 3482;

QString EntryName(UINT nMessageId)
{
    // Each message has its own entry: id 1234 gives "NoMsg1234".
    return QStringLiteral("NoMsg%1").arg(nMessageId);
}

} // namespace

CAltMessageBox::CAltMessageBox(QWidget* pParent) : CDialog(371, pParent) {}

int CAltMessageBox::IsSuppressed(UINT nMessageId)
{
    return LxProfile::Instance().GetProfileInt(QStringLiteral("Settings"), EntryName(nMessageId), 0);
}

void CAltMessageBox::Suppress(UINT nMessageId)
{
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Settings"), EntryName(nMessageId), 1);
}

intptr_t CAltMessageBox::DoModal()
{
    if (m_nMessageId == 0)
        return -1;
    m_bDontShowAgain = IsSuppressed(m_nMessageId);
    // Past this test the flag is 0, so the box opens unticked and a value found after OK is the
    // user's own tick.
    if (m_bDontShowAgain)
        return -1;
    const intptr_t result = CDialog::DoModal();
    // Only OK reads the box back; Escape with it ticked stores nothing.
    if (result == IDOK && m_bDontShowAgain)
        Suppress(m_nMessageId);
    return result;
}

BOOL CAltMessageBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(kIcon)))
        icon->setPixmap(m_hIcon.pixmap(32, 32));
    if (CWinApp* app = AfxGetApp(); app && !app->m_pszAppName.isEmpty())
        setWindowTitle(app->m_pszAppName);
    if (m_nMessageId != 0)
        if (auto* text = qobject_cast<QLabel*>(GetDlgItem(kText)))
            text->setText(LxResourceStrings::LoadString(m_nMessageId));
    return TRUE;
}

void CAltMessageBox::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, kCheckBox, m_bDontShowAgain);
}
