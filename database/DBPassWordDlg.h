// The database password dialog: the connection shows it when an Access database will not
// open without its password, and retries with what was typed.
#pragma once

#include "platform/framework/DialogHelp.h"

#include <QString>

class CDBPassWordDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CDBPassWordDlg)
public:
    static constexpr UINT kTemplate = 17103;

    explicit CDBPassWordDlg(QWidget* parent = nullptr) : CDialogHelp(kTemplate, parent) {}

    // The connection's prompt when no other was set: this dialog, or a cancel without a
    // graphical application.
    static int Prompt(QString& password);

    QString m_password;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
