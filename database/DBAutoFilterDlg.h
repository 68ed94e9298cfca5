// The Filter dialog of the database grid: a field, a condition that suits its type and a
// value become the condition part of a WHERE clause, which the grid view wraps as
// "([field]" + condition + ")" and makes the document's filter.
#pragma once

#include "platform/framework/DialogHelp.h"

#include <QString>

class CDBDoc;
class CVSFlexGrid;
class QComboBox;

class CDBAutoFilterDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CDBAutoFilterDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT kTemplate = 17120;
    enum FieldClass { Number = 0, Currency = 1, Date = 2, Text = 3, YesNo = 4 };

    // The grid, when given, names each field by its header (column field index + 2).
    CDBAutoFilterDlg(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent = nullptr);

    // The class of an ADO type; -1 (no type) counts as yes/no.
    static int FieldClassOf(int adoType);
    // The condition at the position of the class's list for the value as typed, in the
    // user's locale. Text has its apostrophes doubled; numbers and currency are written raw
    // ("." and no grouping); dates as M/d/yyyy, with h:mm:ss AP after a blank when the time
    // is not midnight. FALSE when the value does not convert to the class.
    static BOOL BuildCondition(int fieldClass, int position, const QString& value, QString& condition);

    BOOL OnInitDialog() override;
    void OnOK() override;
    QString GetCondition() const { return m_condition; }
    // The name of the chosen field (empty before OK).
    QString GetFieldName() const { return m_fieldName; }

    int m_fieldIndex = 0;
    int m_fieldClass = Text;
    QString m_value;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFieldChanged();
    void OnValueChanged();

private:
    QString FieldName(int index) const;
    void UpdateOk();

    CDBDoc* m_doc;
    CVSFlexGrid* m_grid;
    QComboBox* m_fieldBox = nullptr;
    QComboBox* m_conditionBox = nullptr;
    QString m_condition;
    QString m_fieldName;
};
