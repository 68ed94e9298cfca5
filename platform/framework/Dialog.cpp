/*
 * Runs a template-built dialog on top of QDialog while keeping the message style of CWnd. DoModal
 * and Create build the controls once, fill them through OnInitDialog and then show the dialog.
 * Widget signals become WM_COMMAND messages, which the message map ties to handlers such as OnOK
 * and OnCancel. Both of those finish in EndDialog, OnOK only after UpdateData has read the
 * controls back.
 */
#include "platform/framework/Dialog.h"

#include "platform/LxControlId.h"
#include "platform/LxResources.h"
#include "platform/framework/DialogHelpers.h"
#include "platform/framework/LxControlWnd.h"
#include "platform/framework/LxDialogBuilder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, QWidget* pParent)
    : QDialog(pParent), CWnd(this), m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate)
{
}

CDialog::~CDialog() = default;

BOOL CDialog::CreateControls()
{
    if (m_bBuilt)
        return TRUE;
    if (!LoadTemplate(m_template))
        return FALSE;
    LxDialogBuilder(m_template).Build(this);
    if (!m_template.title.isEmpty())
        setWindowTitle(m_template.title);
    if (m_template.style & LxDialogStyle::Child)
        setWindowFlags(Qt::Widget);
    // The Child flags must be set first: AddContextHelpStyle adds the title bar button only to a
    // window, and a later setWindowFlags would wipe it.
    if (m_template.style & LxDialogStyle::ContextHelp)
        AddContextHelpStyle(this);
    // Only controls that already exist as direct children get connected, so this follows Build.
    ConnectControls();
    m_bBuilt = true;
    return TRUE;
}

BOOL CDialog::LoadTemplate(LxDialogTemplate& dialogTemplate)
{
    return LxResources::LoadDialog(m_nIDTemplate, dialogTemplate);
}

void CDialog::ConnectControls()
{
    for (QObject* child : children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || LxControlId::Get(control) == LxControlId::None)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            connect(button, &QAbstractButton::clicked, this, [this, button] { Notify(button, BN_CLICKED); });
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            connect(list, &QListWidget::itemSelectionChanged, this, [this, list] { Notify(list, LBN_SELCHANGE); });
            connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { Notify(list, LBN_DBLCLK); });
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // activated reports only the user's choice, whereas textChanged and
            // itemSelectionChanged also fire when code fills the control, so their handlers can
            // run during OnInitDialog.
            connect(combo, &QComboBox::activated, this, [this, combo] { Notify(combo, CBN_SELCHANGE); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { Notify(edit, EN_CHANGE); });
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
            connect(text, &QPlainTextEdit::textChanged, this, [this, text] { Notify(text, EN_CHANGE); });
        }
    }
}

void CDialog::Notify(QWidget* control, int code)
{
    const CWnd* wnd = LxControlWnd::For(control);
    // The id goes in the low word and the code in the high one: id 100 with EN_CHANGE (0x0300)
    // gives 0x03000064.
    SendMessage(WM_COMMAND, MAKELONG(WORD(LxControlId::Get(control)), WORD(code)), LPARAM(wnd->GetSafeHwnd()));
}

intptr_t CDialog::DoModal()
{
    if (!CreateControls())
        return -1;
    m_bEnded = false;
    setResult(0);
    OnInitDialog();
    // exec would show a dialog that OnInitDialog has already ended, so the recorded result is
    // returned instead.
    if (m_bEnded)
        return m_nEndResult;
    return exec();
}

BOOL CDialog::Create(UINT nIDTemplate, QWidget* pParent)
{
    if (m_bBuilt)
        return FALSE;
    m_nIDTemplate = nIDTemplate;
    if (!m_nIDHelp)
        m_nIDHelp = nIDTemplate;
    // Passing the flags along keeps the window type; setParent with the parent alone would reset
    // it.
    if (pParent && pParent != parentWidget())
        setParent(pParent, windowFlags());
    if (!CreateControls())
        return FALSE;
    m_bEnded = false;
    OnInitDialog();
    if (!m_bEnded && !(m_template.style & LxDialogStyle::Invisible))
        show();
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult)
{
    // Before the dialog shows there is no running exec for done to end, so the outcome is recorded
    // for DoModal and Create to check.
    if (!isVisible()) {
        m_bEnded = true;
        m_nEndResult = nResult;
    }
    done(nResult);
}

// EndDialog calls done, not reject, so this override does not come back to itself.
void CDialog::reject() { OnCancel(); }

QWidget* CDialog::GetDlgItem(int nID) const { return LxControlId::Find(this, nID); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchange::Failure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}
