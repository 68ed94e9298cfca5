// Asks for the value of a required field that has no default, for a new record. OK stays
// disabled until something is typed.
#pragma once

#include "platform/framework/DialogHelp.h"

#include <QString>

class CDBAddNewDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CDBAddNewDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT kTemplate = 17123;

    explicit CDBAddNewDlg(QWidget* parent = nullptr) : CDialogHelp(kTemplate, parent) {}

    BOOL OnInitDialog() override;

    QString m_value;
    QString m_fieldName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnValueChanged();
};
