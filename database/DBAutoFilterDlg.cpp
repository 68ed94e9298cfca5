/*
 * Turns a field, a condition and a typed value into a piece of SQL text. Choosing a field sets its
 * class, and the class decides which condition list is shown, whether a value is needed and how
 * BuildCondition converts and quotes it. Positions in the condition box index the operator tables
 * directly, so the resource lists and those tables must keep the same order. A confirmed choice is
 * kept in the document's first filter setting, from which the dialog starts next time.
 */
#include "database/DBAutoFilterDlg.h"

#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBLocaleValue.h"
#include "database/DBMerge.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/framework/DialogHelpers.h"
#include "resources/CnStringIds.h"

#include <QComboBox>
#include <QLineEdit>

IMPLEMENT_DYNAMIC(CDBAutoFilterDlg, CDialogHelp)

namespace {

constexpr int kAutoFilterValueEdit = 17321;
constexpr int kConditionBox = 17322;
constexpr int kFieldBox = 17323;
constexpr UINT kTextConditions = 17800;
constexpr UINT kNumberConditions = 17801;
constexpr UINT kYesNoConditions = 17802;
constexpr UINT kAnyButBinary = 0x40AFF;

}  // namespace

BEGIN_MESSAGE_MAP(CDBAutoFilterDlg, CDialogHelp)
    ON_CONTROL(CBN_SELCHANGE, kFieldBox, OnFieldChanged)
    ON_CONTROL(EN_CHANGE, kAutoFilterValueEdit, OnValueChanged)
END_MESSAGE_MAP()

CDBAutoFilterDlg::CDBAutoFilterDlg(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent)
    : CDialogHelp(kTemplate, parent), m_doc(doc), m_grid(grid)
{
}

// Unlisted types fall to Text: 202, a variable-length Unicode string, is matched with Like and
// quoted.
int CDBAutoFilterDlg::FieldClassOf(int adoType)
{
    switch (adoType) {
    case 2: case 3: case 4: case 5: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 131:
        return Number;
    case 6:
        return Currency;
    case 7: case 133: case 134: case 135:
        return Date;
    case 11: case -1:
        return YesNo;
    default:
        return Text;
    }
}

// The condition is emptied first, so it holds nothing old when the value fails to convert. A
// position outside the class's table, such as -1 for no selection, also leaves it empty but
// returns TRUE.
BOOL CDBAutoFilterDlg::BuildCondition(int fieldClass, int position, const QString& value, QString& condition)
{
    condition.clear();
    QString v;
    switch (fieldClass) {
    case Number:
        if (!CDBLocaleValue::ParseNumber(value, v))
            return FALSE;
        break;
    case Currency:
        if (!CDBLocaleValue::ParseCurrency(value, v))
            return FALSE;
        break;
    case Date: {
        QDateTime when;
        if (!CDBLocaleValue::ParseDate(value, when))
            return FALSE;
        v = CDBLocaleValue::DateLiteral(when);
        break;
    }
    case Text:
        // Doubled, an apostrophe stays part of the value instead of ending the literal.
        v = QString(value).replace(QLatin1Char('\''), QLatin1String("''"));
        break;
    default:
        break;
    }
    static const char* const kCompare[] = {" = ", " <> ", " > ", " >= ", " < ", " <= "};
    switch (fieldClass) {
    case Number:
    case Currency:
        if (position >= 0 && position < 6)
            condition = QLatin1String(kCompare[position]) + v;
        break;
    case Date:
        // Dates go between number signs, month first: position 3 with 5 March 2024 gives " >=
        // #3/5/2024#".
        if (position >= 0 && position < 6)
            condition = QLatin1String(kCompare[position]) + QLatin1Char('#') + v + QLatin1Char('#');
        break;
    case Text: {
        // Prefix and suffix around the value, in pairs of Like and Not Like: whole text,
        // beginning, end, anywhere. Position 2 with O'Neil gives " Like 'O''Neil%'"; the middle
        // column is not read.
        static const char* const kLike[][3] = {
            {" Like '", "", "'"},   {" Not Like '", "", "'"}, {" Like '", "", "%'"},  {"Not Like '", "", "%'"},
            {" Like '%", "", "'"}, {"Not Like '%", "", "'"}, {" Like '%", "", "%'"}, {" Not Like '%", "", "%'"},
        };
        if (position >= 0 && position < 8)
            condition = QLatin1String(kLike[position][0]) + v + QLatin1String(kLike[position][2]);
        break;
    }
    case YesNo:
        if (position == 0)
            condition = QStringLiteral(" = -1");
        else if (position == 1)
            condition = QStringLiteral(" = 0");
        break;
    default:
        break;
    }
    return TRUE;
}

void CDBAutoFilterDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Text(pDX, kAutoFilterValueEdit, m_value);
}

QString CDBAutoFilterDlg::FieldName(int index) const
{
    // Index 3 reads column 5 of the header row; without a grid, or past its last column, the
    // control supplies the name.
    if (m_grid && index + 2 < m_grid->GetCols())
        return m_grid->GetTextMatrix(0, index + 2);
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    return ctl ? ctl->GetFieldName(index) : QString();
}

BOOL CDBAutoFilterDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    m_fieldBox = qobject_cast<QComboBox*>(GetDlgItem(kFieldBox));
    m_conditionBox = qobject_cast<QComboBox*>(GetDlgItem(kConditionBox));
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    if (ctl && m_fieldBox) {
        // The last three fields are the grid's own bookkeeping.
        const int count = ctl->GetFieldCount();
        // With 10 fields, i runs from 0 to 6; with three or fewer the loop adds nothing.
        for (int i = 0; i <= count - 4; ++i) {
            const QString name = ctl->GetFieldName(i);
            // The field index travels as item data because skipped types shift the positions: if
            // field 1 is left out, field 2 sits at position 1.
            if (AcceptsFieldType(kAnyButBinary, ctl->GetFieldTypeByName(name)))
                m_fieldBox->addItem(name, i);
        }
    }
    if (m_fieldBox && m_fieldBox->count() > 0) {
        m_fieldBox->setCurrentIndex(0);
        // The saved field is a box position, not a field index; one beyond the list leaves the
        // first entry chosen.
        if (m_doc && m_doc->m_filterSettings[0].field < m_fieldBox->count())
            m_fieldBox->setCurrentIndex(std::max(0, m_doc->m_filterSettings[0].field));
    }
    // Refills the condition box and selects its first entry, so it has to run before the saved
    // condition is restored.
    OnFieldChanged();
    if (m_doc && m_conditionBox && m_doc->m_filterSettings[0].condition < m_conditionBox->count())
        m_conditionBox->setCurrentIndex(std::max(0, m_doc->m_filterSettings[0].condition));
    if (m_doc && m_fieldClass != YesNo)
        m_value = m_doc->m_filterSettings[0].value;
    UpdateData(FALSE);
    UpdateOk();
    return TRUE;
}

void CDBAutoFilterDlg::OnFieldChanged()
{
    m_fieldIndex = m_fieldBox && m_fieldBox->currentIndex() >= 0 ? m_fieldBox->currentData().toInt() : 0;
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    m_fieldClass = FieldClassOf(ctl ? ctl->GetFieldTypeByName(FieldName(m_fieldIndex)) : -1);
    QWidget* edit = GetDlgItem(kAutoFilterValueEdit);
    // A yes/no condition is complete without a value, so the edit is emptied and disabled, and
    // UpdateOk still allows OK.
    if (m_fieldClass == YesNo) {
        FillComboFromString(m_conditionBox, kYesNoConditions);
        m_value.clear();
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            line->clear();
    } else {
        FillComboFromString(m_conditionBox, m_fieldClass == Text ? kTextConditions : kNumberConditions);
    }
    if (edit)
        edit->setEnabled(m_fieldClass != YesNo);
    if (m_conditionBox && m_conditionBox->count() > 0)
        m_conditionBox->setCurrentIndex(0);
    UpdateOk();
}

void CDBAutoFilterDlg::OnValueChanged()
{
    if (auto* line = qobject_cast<QLineEdit*>(GetDlgItem(kAutoFilterValueEdit)))
        m_value = line->text();
    UpdateOk();
}

void CDBAutoFilterDlg::UpdateOk()
{
    EnableOkButton(this, m_fieldClass == YesNo || !m_value.isEmpty());
}

void CDBAutoFilterDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Refused for every class, before any conversion; the last one is the full-width left bracket.
    static const QString kForbidden = QStringLiteral("\"|[\uFF3B");
    for (const QChar c : m_value) {
        if (kForbidden.contains(c)) {
            LxMessageBox::ShowId(CnStr::FormatMismatch, MB_OK, this);
            return;
        }
    }
    const int position = m_conditionBox ? m_conditionBox->currentIndex() : -1;
    if (!BuildCondition(m_fieldClass, position, m_value, m_condition)) {
        LxMessageBox::ShowId(CnStr::FormatMismatch, MB_OK, this);
        return;
    }
    m_fieldName = FieldName(m_fieldIndex);
    // Reached only after a successful conversion, so a refused entry leaves the saved filter
    // alone. The value is kept as typed, not as converted.
    if (m_doc) {
        m_doc->m_filterSettings[0].value = m_value;
        m_doc->m_filterSettings[0].field = m_fieldBox ? m_fieldBox->currentIndex() : 0;
        m_doc->m_filterSettings[0].condition = position;
    }
    EndDialog(IDOK);
}
