// The User Information dialog: the user's own return address, a text of one or more lines and
// optionally an image file, kept in the profile's "Settings\ReturnAddress" section. Only the
// image's path is kept; the preview loads the image from it.
#pragma once

#include "addressbook/PictCtrl.h"
#include "platform/framework/DialogHelp.h"

class QPlainTextEdit;

class CRetAdrDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CRetAdrDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT IDD = 485;
    static constexpr int kText = 3870, kPicture = 3871, kModify = 3872, kPath = 3873, kDelete = 3874;

    explicit CRetAdrDlg(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    // Reads the controls back, ends the dialog and stores the text and the path.
    void OnOK() override;
    void OnKillFocusText();
    void OnModifyImage();
    void OnDeleteImage();

    QString m_strText;       // lines separated by "\r\n"
    QString m_strImagePath;
    QPlainTextEdit* m_editText = nullptr;
    CPictCtrl m_wndPicture;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
