#include "app/CnPrintSetupDlg.h"

#include "platform/Exception.h"
#include "platform/LxProfile.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/WaitCursor.h"
#include "printing/PrintDlg.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxQueueModels.h"
#include "printer/MediaMonitor.h"
#include "printer/PrinterEnum.h"
#include "printer/PrinterList.h"
#include "resources/CnStringIds.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>
#include <memory>

IMPLEMENT_DYNAMIC(CCnPrintSetupDlg, CDialog)

namespace {

constexpr DWORD kSyncNewPrinter = 0xA1E, kSyncSamePrinter = 0x80000E1E;
// How far (1/720 inch) the driver may move the length of an automatic-length sheet before
// the length counts as chosen.
constexpr int kAutoLengthSlack = 2;
const QString kPrintSetupSettings = QStringLiteral("Settings");

// A sheet on a printer with loaded tables takes the printer's default media kind.
void TakeDefaultMediaKind(CLayoutSheet& sheet, const CLXPrinter& printer)
{
    if (const _MODEL_INFO* model = printer.GetModelInfo())
        sheet.media = model->defaultMediaKind;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCnPrintSetupDlg, CDialog)
    ON_COMMAND(CCnPrintSetupDlg::kProperties, OnProperties)
    ON_COMMAND(CCnPrintSetupDlg::kSetDefault, OnSetDefault)
END_MESSAGE_MAP()

CCnPrintSetupDlg::CCnPrintSetupDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CCnPrintSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    m_cboPrinter = qobject_cast<QComboBox*>(GetDlgItem(kPrinter));
}

BOOL CCnPrintSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillPrinterCombo(m_cboPrinter, ReadProfileString(kPrintSetupSettings, QStringLiteral("DefLxPrn")));
    return TRUE;
}

void CCnPrintSetupDlg::FillPrinterCombo(QComboBox* combo, const QString& defaultName)
{
    if (!combo)
        return;
    CWaitCursor wait;
    const QSignalBlocker quiet(combo);
    combo->clear();
    // The list with its label before it and its button after it, in the dialog's order; a
    // list filled again may have printers where it had none.
    const int count = EnumPrintersByClass(LxPrinterClass::Maker, nullptr);
    const QString held = HeldPrinter();
    const bool none = count == 0 && held.isEmpty();
    QList<QWidget*> controls;
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child))
            controls << w;
    const qsizetype at = controls.indexOf(combo);
    for (qsizetype i = at - 1; at >= 0 && i <= at + 1; ++i)
        if (i >= 0 && i < controls.size())
            controls[i]->setEnabled(!none);
    if (none)
        return;
    QList<_PRINTER_ITEM> items;
    EnumPrintersByClass(LxPrinterClass::Maker, &items);
    const QString specialTape = LxResourceStrings::LoadString(CnStr::SpecialTape);
    for (const _PRINTER_ITEM& item : items)
        if (specialTape.isEmpty() || !item.name.contains(specialTape))
            combo->addItem(item.name);
    if (!held.isEmpty() && (specialTape.isEmpty() || !held.contains(specialTape)) &&
        combo->findText(held, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        combo->addItem(held);
    int index = combo->findText(m_sheet.GetPrinterName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = combo->findText(defaultName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(std::max(index, 0));
}

void CCnPrintSetupDlg::RefreshPrinters()
{
    if (!m_cboPrinter)
        return;
    const QString chosen = SelectedPrinter();
    FillPrinterCombo(m_cboPrinter, ReadProfileString(kPrintSetupSettings, QStringLiteral("DefLxPrn")));
    const int index = m_cboPrinter->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_cboPrinter->setCurrentIndex(index);
}

QString CCnPrintSetupDlg::HeldPrinter() const
{
    const CLXPrinter* printer = m_sheet.printer;
    if (!printer)
        return QString();
    // Asked after the list: the scheduler's state is then the list's.
    if (!LxCupsDestinations::Answered())
        return printer->m_strInfoLibrary.isEmpty() ? QString() : m_sheet.GetPrinterName();
    // A queue whose printer has not said yet what it is binds when it answers.
    const auto queue = LxCupsDestinations::Find(m_sheet.GetPrinterName());
    return queue && LxQueueModels::Awaited(queue->name, queue->deviceUri) ? queue->name : QString();
}

QString CCnPrintSetupDlg::SelectedPrinter() const
{
    return m_cboPrinter ? m_cboPrinter->currentText() : QString();
}

CLXPrinter* CCnPrintSetupDlg::ApplyPrinterToSheet(CLayoutSheet* sheet, BOOL refresh, const QString& name)
{
    if (!sheet)
        return nullptr;
    if (sheet->GetPrinterName() != name) {
        if (CLXPrinter* printer = CPrinterList::Instance().GetPrinter(name, 0, TRUE)) {
            TakeDefaultMediaKind(*sheet, *printer);
            sheet->printer = printer;
            sheet->margins.SetRectEmpty();
            sheet->SyncWithPrinter(kSyncNewPrinter);
            // Nobody waits here for a printer that is off: the next media check takes the
            // connection.
            CMediaMonitor::Instance().AttachAhead(printer, printer->m_byDriverKind == 0);
        }
    } else if (refresh) {
        sheet->SyncWithPrinter(kSyncSamePrinter);
    }
    return sheet->printer;
}

int CCnPrintSetupDlg::EditPrinterProperties(CLayoutSheet* sheet, CLxDoc* doc, const QString& name, QWidget* owner)
{
    if (!sheet || name.isEmpty())
        return 0;
    int result = 0;
    // The temporary sheet and the private printer are owned here on every path; the printer
    // list takes the private printer only when the sheet keeps it.
    auto temporary = std::make_unique<CLayoutSheet>();
    std::unique_ptr<CLXPrinter> privateCopy;
    try {
        temporary->CopyFrom(*sheet);
        // No refresh: a same-printer refresh only sends, and on an automatic-length sheet it
        // would send the model's longest length, which the length check below then reads as
        // the driver's change.
        const CLXPrinter* chosen = ApplyPrinterToSheet(temporary.get(), FALSE, name);
        if (chosen) {
            privateCopy = std::make_unique<CLXPrinter>();
            privateCopy->CopyFrom(*chosen);
            TakeDefaultMediaKind(*temporary, *privateCopy);
            temporary->printer = privateCopy.get();
            if (doc)
                privateCopy->SetOptions(GetDocumentPrintOptions(privateCopy.get(), doc));
        }
        if (privateCopy && privateCopy->EditProperties(owner) == IDOK) {
            const BOOL autoLength = temporary->autoLength;
            const int length = temporary->height;
            temporary->autoLength = FALSE;
            temporary->SyncWithPrinter(0);
            temporary->autoLength = autoLength && std::abs(temporary->height - length) <= kAutoLengthSlack;
            sheet->CopyFrom(*temporary);

            CPrinterList& list = CPrinterList::Instance();
            if (CLXPrinter* listed = list.FindPrinter(sheet->GetPrinterName(), 0)) {
                listed->CopyFrom(*privateCopy);
                TakeDefaultMediaKind(*sheet, *listed);
                sheet->printer = listed;
            } else {
                list.AddPrinter(privateCopy.release());
            }
            result = sheet->GetPrinterName() == name ? 1 : 2;
        }
    } catch (const CException&) {
        // The edit ends with what it reached. A sheet already on the private printer keeps
        // it, so the list takes it rather than leave the sheet pointing at a freed printer.
        if (privateCopy && sheet->printer == privateCopy.get())
            CPrinterList::Instance().AddPrinter(privateCopy.release());
    }
    if (privateCopy)
        privateCopy->Close();
    return result;
}

void CCnPrintSetupDlg::OnProperties()
{
    if (EditPrinterProperties(&m_sheet, m_pDoc, SelectedPrinter(), this) != 2 || !m_cboPrinter)
        return;
    const int index = m_cboPrinter->findText(m_sheet.GetPrinterName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_cboPrinter->setCurrentIndex(index);
}

void CCnPrintSetupDlg::OnSetDefault()
{
    const QString name = SelectedPrinter();
    if (!name.isEmpty()) {
        LxProfile& profile = LxProfile::Instance();
        profile.WriteProfileString(kPrintSetupSettings, QStringLiteral("DefLxPrn"), name);
        profile.WriteProfileString(kPrintSetupSettings, QStringLiteral("DefPrn"), name);
    }
    CPrinterList::Instance().SelectDefault(name);
}

void CCnPrintSetupDlg::OnOK()
{
    ApplyPrinterToSheet(&m_sheet, FALSE, SelectedPrinter());
    CDialog::OnOK();
}
