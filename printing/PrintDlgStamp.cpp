/*
 * Carries one option word between the dialog's controls and the print job. ShowPrinter sets the
 * radios and the document type from m_dwOptions, and GetOptionFlags folds m_output and the combo
 * back into that word, leaving other bits as they were. StoreResults must read the radios into
 * m_output first, because GetOptionFlags looks at that field and not at the buttons.
 */
#include "printing/PrintDlgStamp.h"

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/UserProfile.h"
#include "platform/LxProfile.h"
#include "platform/framework/DialogHelpers.h"
#include "printer/LXPrinter.h"
#include "printer/PrinterList.h"

#include <QAbstractButton>
#include <QComboBox>

IMPLEMENT_DYNCREATE(CPrintDlgStamp, CPrintDlg)

namespace {

constexpr int kIdLabel = 12021, kStamp = 12022, kTestPrint = 12026, kIdLabelIcon = 12023, kTestPrintIcon = 12027;
constexpr int kOptionGroup = 12070, kDocTypeCombo = 12065;
constexpr UINT kDocTypeNames = 12065;
constexpr DWORD kStampDocTypes = 0xF000, kStampOutput = 0x80, kStampOnlySheet = 0x2000;
// The document type of each combo position.
constexpr DWORD kTypeOfPosition[] = {0x8000, 0x1000, 0x2000, 0x4000};

QAbstractButton* Button(const CDialog* dialog, int id) { return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id)); }

}  // namespace

CPrintDlgStamp::CPrintDlgStamp(QWidget* parent) : CPrintDlg(kTemplate, parent)
{
    m_rememberDocType = GetUserProfile().DocType != 0;
}

BOOL CPrintDlgStamp::OnInitDialog()
{
    // ShowPrinter can only select an entry the combo already holds, so the list is filled before
    // the base class initialises.
    FillComboFromString(qobject_cast<QComboBox*>(GetDlgItem(kDocTypeCombo)), kDocTypeNames);
    CPrintDlg::OnInitDialog();
    if (!(m_dwOptions & kStampDocTypes))
        HideGroup(kOptionGroup);
    const bool trial = LxProfile::Instance().GetProfileInt(QStringLiteral("Settings\\Print"), QStringLiteral("TrialPrint"), 0) != 0;
    for (int id : {kTestPrint, kTestPrintIcon})
        if (QWidget* w = GetDlgItem(id))
            w->setVisible(trial);
    return TRUE;
}

void CPrintDlgStamp::ShowPrinter(CLayoutSheet* sheet)
{
    CPrintDlg::ShowPrinter(sheet);
    if (!sheet)
        return;
    const bool stampOnly = (sheet->tapeFlags & kStampOnlySheet) != 0;
    for (int id : {kIdLabel, kIdLabelIcon})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(!stampOnly);
    // A stamp-only sheet forces the stamp even when 0x80 is clear; otherwise the saved bit decides
    // between stamp and ID label.
    m_output = (stampOnly || (m_dwOptions & kStampOutput)) ? 1 : 0;
    if (QAbstractButton* radio = Button(this, m_output == 1 ? kStamp : kIdLabel))
        radio->setChecked(true);
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kDocTypeCombo))) {
        int chosen = 0;
        for (int i = 0; i < combo->count(); ++i) {
            const int position = combo->itemData(i).toInt();
            // The item data, not the row, indexes kTypeOfPosition, so the rows may stand in any
            // order: options with 0x1000 select the row whose data is 1. Without a match, row 0 is
            // chosen.
            if (position >= 0 && position < 4 && kTypeOfPosition[position] == (m_dwOptions & kStampDocTypes))
                chosen = i;
        }
        combo->setCurrentIndex(combo->count() ? chosen : -1);
    }
}

int CPrintDlgStamp::CheckedOutput() const
{
    if (QAbstractButton* test = Button(this, kTestPrint); test && test->isChecked())
        return 2;
    if (QAbstractButton* stamp = Button(this, kStamp); stamp && stamp->isChecked())
        return 1;
    return 0;
}

DWORD CPrintDlgStamp::GetOptionFlags()
{
    DWORD word = m_dwOptions;
    // Output 2, the test print, clears the stamp bit just as an ID label does.
    word = m_output == 1 ? (word | kStampOutput) : (word & ~kStampOutput);
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kDocTypeCombo));
    // Only a printer that renders document types shows the choice.
    if ((word & kStampDocTypes) && combo && combo->currentIndex() >= 0) {
        const int position = combo->currentData().toInt();
        if (position >= 0 && position < 4)
            word = (word & ~kStampDocTypes) | kTypeOfPosition[position];
    }
    return word;
}

BOOL CPrintDlgStamp::StoreResults(_PRINT_JOB& job)
{
    m_output = CheckedOutput();
    m_dwOptions = GetOptionFlags();
    if (m_output == 2) {
        QString name;
        // The printer and testPrint change together, and only when the default printer is found in
        // the list; otherwise the job goes on with the printer already chosen.
        if (GetDefaultPrinterByClass(name)) {
            if (CLXPrinter* printer = CPrinterList::Instance().GetPrinter(name, 0, FALSE)) {
                m_pPrinter = printer;
                job.testPrint = 1;
            }
        }
    }
    // The constructor takes a nonzero profile value as the sign that the choice is remembered, so
    // 0 is written to forget it.
    GetUserProfile().DocType = m_rememberDocType ? int32_t(m_dwOptions & kStampDocTypes) : 0;
    job.copies = m_pDoc ? m_pDoc->ApplyCutCount(1) : 1;
    return TRUE;
}
