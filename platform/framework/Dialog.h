// A dialog built from a dialog template of the resource library. The template's controls
// become child widgets found by number (GetDlgItem); OnInitDialog fills them, DoDataExchange
// moves values between them and the dialog's members, and OK and Cancel end the dialog.
// Control notifications arrive as WM_COMMAND with the control's number and the code below.
#pragma once

#include "platform/LxDialogTemplate.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/Wnd.h"

#include <QDialog>
#include <cstdint>

// Notification codes of the controls.
constexpr int BN_CLICKED = 0;
constexpr int LBN_SELCHANGE = 1, LBN_DBLCLK = 2;
constexpr int CBN_SELCHANGE = 1;
constexpr int EN_CHANGE = 0x0300;

class CDialog : public QDialog, public CWnd {
    DECLARE_DYNAMIC(CDialog)
    DECLARE_MESSAGE_MAP()
public:
    explicit CDialog(UINT nIDTemplate = 0, QWidget* pParent = nullptr);
    ~CDialog() override;

    // Runs the dialog until it ends: IDOK, IDCANCEL or the value given to EndDialog; -1 when
    // the template is missing.
    virtual intptr_t DoModal();
    // Builds the dialog from the template without running it, and shows it unless the
    // template is invisible. FALSE when the template is missing.
    virtual BOOL Create(UINT nIDTemplate, QWidget* pParent = nullptr);

    // After the controls exist, before the dialog shows: fills the controls from the
    // members. TRUE lets the first control take the focus.
    virtual BOOL OnInitDialog();
    // OK reads the controls back and ends the dialog when that succeeds; Cancel ends it.
    virtual void OnOK();
    virtual void OnCancel();
    // Ends the dialog with `nResult` as DoModal's answer (also from OnInitDialog).
    void EndDialog(int nResult);

    // The control with this number, null when the dialog has none.
    QWidget* GetDlgItem(int nID) const;
    // Saving reads the controls into the members; FALSE when a value could not be read.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Escape and the close box cancel through OnCancel.
    void reject() override;

    UINT GetTemplateId() const { return m_nIDTemplate; }
    // The template the controls came from; empty before they are built.
    const LxDialogTemplate& GetTemplate() const { return m_template; }

    // The help id of the dialog: its template's number.
    UINT m_nIDHelp = 0;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Builds the controls once; FALSE when the template is missing.
    virtual BOOL CreateControls();
    // The template the controls are built from: the resource library's. A dialog whose
    // template the library does not hold lays its controls out here itself.
    virtual BOOL LoadTemplate(LxDialogTemplate& dialogTemplate);
    // Control notifications reach the dialog as WM_COMMAND carrying the control's handle.
    void ConnectControls();

private:
    void Notify(QWidget* control, int code);

    UINT m_nIDTemplate = 0;
    LxDialogTemplate m_template;
    bool m_bBuilt = false;
    bool m_bEnded = false; // EndDialog ran before the dialog showed
    int m_nEndResult = 0;
};
