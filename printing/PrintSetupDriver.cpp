/*
 * Lets the user pick a printer from one of two lists and keeps the result in m_sheet, the page's
 * own copy of the sheet. OnInitDialog fills both lists before it connects the controls, and the
 * checked radio decides which list GetChosenPrinter reads. Accepted driver properties reach
 * m_sheet at once, while a mere choice in a list reaches it only in OnKillActive.
 */
#include "printing/PrintSetupDriver.h"

#include "platform/LxControlId.h"
#include "platform/LxProfile.h"
#include "platform/framework/WaitCursor.h"
#include "printing/PrintSetupTemplates.h"
#include "printing/PrinterSetup.h"
#include "printer/LXPrinter.h"
#include "printer/PrinterEnum.h"
#include "printer/PrinterList.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalBlocker>

IMPLEMENT_DYNCREATE(CPrintSetupDriver, CPropertyPageHelp)

namespace {

constexpr int kTapeRadio = 12710, kOtherRadio = 12711, kTapeList = 12712, kTapeProperties = 12713,
              kOtherList = 12714, kOtherProperties = 12715, kSetDefault = 12730;

QString ProfileSetting(const QString& entry)
{
    return LxProfile::Instance().GetProfileString(QStringLiteral("Settings"), entry);
}

}  // namespace

CPrintSetupDriver::CPrintSetupDriver(const CLayoutSheet* sheet, CLxDoc* doc)
    : CPropertyPageHelp(LxPrintSetupTemplates::Printer), m_pDoc(doc)
{
    if (sheet)
        m_sheet.CopyFrom(*sheet);
}

CPrintSetupDriver::~CPrintSetupDriver()
{
    // Nothing the controls report while they go reaches the page.
    for (QObject* child : children())
        child->disconnect(this);
}

BOOL CPrintSetupDriver::LoadTemplate(LxDialogTemplate& dialogTemplate)
{
    return LxPrintSetupTemplates::Load(GetTemplateId(), dialogTemplate);
}

QComboBox* CPrintSetupDriver::Combo(int id) const { return qobject_cast<QComboBox*>(GetDlgItem(id)); }

BOOL CPrintSetupDriver::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    QStringList tapePrinters;
    {
        CWaitCursor wait;
        tapePrinters = FillList(kTapeList, kTapeRadio, LxPrinterClass::Maker, ProfileSetting(QStringLiteral("DefLxPrn")));
        FillList(kOtherList, kOtherRadio, LxPrinterClass::Other, ProfileSetting(QStringLiteral("DefPrn")));
    }
    // The sheet's printer decides the starting radio. A name missing from the tape list turns on
    // the other one, even if that list has no printers.
    SetRadio(tapePrinters.contains(m_sheet.GetPrinterName()) ? kTapeRadio : kOtherRadio);

    // The activated signal comes from user choices only, not from setCurrentIndex, so selecting an
    // entry in code does not move the radio.
    if (QComboBox* list = Combo(kTapeList))
        connect(list, &QComboBox::activated, this, [this] { SetRadio(kTapeRadio); });
    if (QComboBox* list = Combo(kOtherList))
        connect(list, &QComboBox::activated, this, [this] { SetRadio(kOtherRadio); });
    for (int radio : {kTapeRadio, kOtherRadio})
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(radio)))
            connect(b, &QAbstractButton::clicked, this, [this, radio] { SetRadio(radio); });
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(kTapeProperties)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnTapeProperties(); });
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(kOtherProperties)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnOtherProperties(); });
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(kSetDefault)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnSetDefault(); });
    return TRUE;
}

QStringList CPrintSetupDriver::FillList(int listId, int radioId, UINT printerClass, const QString& defaultEntry)
{
    QStringList names;
    QComboBox* list = Combo(listId);
    if (!list)
        return names;
    QList<_PRINTER_ITEM> items;
    EnumPrintersByClass(printerClass, &items);
    // Lives until the function returns, so clearing, filling and the final selection all pass
    // without signals.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const _PRINTER_ITEM& item : items) {
        list->addItem(item.name);
        names << item.name;
    }
    if (names.isEmpty()) {
        // The list, its label before it and its button after it, in the page's order.
        QList<QWidget*> controls;
        // Controls without an id are left out so that they do not shift the neighbours. With the
        // list at position 5, controls 4, 5 and 6 are disabled; a neighbour beyond either end is
        // skipped.
        for (QObject* child : children())
            if (auto* w = qobject_cast<QWidget*>(child); w && LxControlId::Get(w) != LxControlId::None)
                controls << w;
        const qsizetype at = controls.indexOf(list);
        for (qsizetype i = at - 1; i <= at + 1; ++i)
            if (at >= 0 && i >= 0 && i < controls.size())
                controls[i]->setEnabled(false);
        if (QWidget* radio = GetDlgItem(radioId))
            radio->setEnabled(false);
        return names;
    }
    int index = names.indexOf(m_sheet.GetPrinterName());
    if (index < 0)
        index = names.indexOf(defaultEntry);
    // Both lookups give -1 for an absent name, and setting -1 would leave the list without a
    // selection.
    list->setCurrentIndex(std::max(index, 0));
    return names;
}

void CPrintSetupDriver::SetRadio(int radioId)
{
    for (int id : {kTapeRadio, kOtherRadio})
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
            // Both radios are set here in code, so their own signals are held back.
            const QSignalBlocker quiet(b);
            b->setChecked(id == radioId);
        }
}

QString CPrintSetupDriver::GetChosenPrinter() const
{
    auto* tape = qobject_cast<QAbstractButton*>(GetDlgItem(kTapeRadio));
    // A missing tape radio counts as unchecked. An empty list gives an empty name, which
    // OnKillActive takes as no choice.
    const QComboBox* list = Combo(tape && tape->isChecked() ? kTapeList : kOtherList);
    return list ? list->currentText() : QString();
}

void CPrintSetupDriver::OnTapeProperties()
{
    QComboBox* list = Combo(kTapeList);
    if (!list)
        return;
    const int result = EditPrinterProperties(&m_sheet, m_pDoc, list->currentText(), this);
    // On 2 the list follows the printer now in m_sheet, if the list has it by exact name. Every
    // nonzero result also turns the tape radio on; 0 leaves the controls alone.
    if (result == 2) {
        const int index = list->findText(m_sheet.GetPrinterName(), Qt::MatchExactly);
        if (index >= 0)
            list->setCurrentIndex(index);
    }
    if (result)
        SetRadio(kTapeRadio);
}

void CPrintSetupDriver::OnOtherProperties()
{
    QComboBox* list = Combo(kOtherList);
    if (!list || list->currentText().isEmpty())
        return;
    // The properties are edited on a scratch copy, so an unknown printer or a cancelled dialog
    // leaves m_sheet as it was. After OK the copy is synced with the printer before it replaces
    // m_sheet.
    CLayoutSheet copy;
    copy.CopyFrom(m_sheet);
    CLXPrinter* printer = SetSheetPrinter(&copy, TRUE, list->currentText());
    if (!printer || printer->EditProperties(this) != IDOK)
        return;
    copy.SyncWithPrinter(0);
    m_sheet.CopyFrom(copy);
    SetRadio(kOtherRadio);
}

void CPrintSetupDriver::OnSetDefault()
{
    const QString chosen = GetChosenPrinter();
    LxProfile& profile = LxProfile::Instance();
    auto* tape = qobject_cast<QAbstractButton*>(GetDlgItem(kTapeRadio));
    // A tape printer is written to both entries, another printer to DefPrn alone. DefLxPrn thus
    // still names the last tape default after some other printer becomes the general one, and
    // FillList can preselect it.
    if (tape && tape->isChecked())
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefLxPrn"), chosen);
    profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"), chosen);
    CPrinterList::Instance().SelectDefault(chosen);
}

BOOL CPrintSetupDriver::OnKillActive()
{
    const QString chosen = GetChosenPrinter();
    // With no name to apply, the copy keeps the printer it has, and the page may still be left.
    if (!chosen.isEmpty())
        SetSheetPrinter(&m_sheet, FALSE, chosen);
    return TRUE;
}
