/*
 * Finds, opens or substitutes printers and remembers which one is current. GetPrinter does the
 * searching, and AddPrinter is the one way into m_printers, restoring saved options on entry.
 * SelectDefault settles on a name and passes it to ChooseCurrent, which records the current name
 * and model and, when another printer stood in, the name asked for; BindAnsweredQueues later
 * chooses again from that name. Callers hold plain pointers into the list, so entries are refilled
 * in place and not removed before exit.
 */
#include "printer/PrinterList.h"

#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxPrinterDescription.h"
#include "printer/PrinterEnum.h"

#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

const char kPrintSection[] = "Settings\\Print";

// The chosen option word as the user sees it: "Cut at end" where the printer stores chain
// printing switched off.
DWORD UserOptionWord(const CLXPrinter& p)
{
    DWORD word = p.m_dwChosenOptions;
    if ((p.m_dwSupportedOptions & 0x4000000) && p.m_byDriverKind == 0) {
        const bool chain = (word & 0x400) != 0;
        // Both bits are cleared and at most 0x4000000 is put back, so the saved word has no 0x400
        // here: 0x401 becomes 0x1, and 0x1 becomes 0x4000001.
        word &= ~DWORD(0x4000400);
        if (!chain)
            word |= 0x4000000;
    }
    return word;
}

DWORD ModelCodeOf(const CLXPrinter* p)
{
    const _MODEL_INFO* m = p ? p->GetModelInfo() : nullptr;
    return m ? m->modelCode : 0;
}

}  // namespace

CPrinterList::~CPrinterList()
{
    for (auto& p : m_printers)
        p->Close();
}

CPrinterList& CPrinterList::Instance()
{
    static CPrinterList list;
    return list;
}

CLXPrinter* CPrinterList::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_printers[size_t(index)].get() : nullptr;
}

// A non-zero model code makes the name irrelevant. Names must match in case here, unlike in
// ChooseCurrent.
CLXPrinter* CPrinterList::FindPrinter(const QString& name, DWORD modelCode) const
{
    for (const auto& p : m_printers) {
        if (modelCode == 0) {
            if (p->GetPrinterName() == name)
                return p.get();
        } else if (p->GetModelInfo() && ModelCodeOf(p.get()) == modelCode) {
            return p.get();
        }
    }
    return nullptr;
}

CLXPrinter* CPrinterList::AddPrinter(CLXPrinter* printer)
{
    if (!printer)
        return nullptr;
    // The list owns the printer from here on; the caller must have given it up.
    m_printers.emplace_back(printer);
    RestoreSaved(printer);
    return printer;
}

void CPrinterList::RestoreSaved(CLXPrinter* printer)
{
    if (!m_bKeepSettings)
        return;
    const QString saved =
        LxProfile::Instance().GetProfileString(QString::fromLatin1(kPrintSection), printer->GetPrinterName());
    if (saved.isEmpty())
        return;
    const QStringList fields = saved.split(QLatin1Char(','));
    // A field that cannot be read leaves its value as the printer opened with it.
    bool ok = false;
    const uint options = fields.value(0).trimmed().toUInt(&ok, 16);
    if (ok)
        printer->SetOptions(DWORD(options));
    if (fields.size() >= 2) {
        const uint adjust = fields[1].trimmed().toUInt(&ok, 10);
        if (ok)
            printer->m_dwLengthAdjust = DWORD(adjust);
    }
    // Having a saved entry sets this to 1 first, so "4000001,12" gives options 0x4000001,
    // adjustment 12 and 1 here; only a readable third field changes it.
    printer->m_dwAutoSpecialTape = 1;
    if (fields.size() >= 3) {
        const uint autoSpecial = fields[2].trimmed().toUInt(&ok, 10);
        if (ok)
            printer->m_dwAutoSpecialTape = DWORD(autoSpecial);
    }
}

void CPrinterList::SavePrinterOptions()
{
    if (!m_bKeepSettings)
        return;
    for (const auto& p : m_printers) {
        const QString name = p->GetPrinterName();
        if (name.isEmpty())
            continue;
        // The first field is hexadecimal and the other two decimal, as RestoreSaved reads them;
        // the two methods must change together.
        const QString value = QStringLiteral("%1,%2,%3")
                                  .arg(UserOptionWord(*p), 0, 16)
                                  .arg(p->m_dwLengthAdjust)
                                  .arg(p->m_dwAutoSpecialTape);
        LxProfile::Instance().WriteProfileString(QString::fromLatin1(kPrintSection), name, value);
    }
}

// The name is written only on success, so the caller's value survives a FALSE.
BOOL GetDefaultPrinterByClass(QString& name)
{
    QList<_PRINTER_ITEM> items;
    if (EnumPrintersByClass(LxPrinterClass::Default, &items) < 1 || items.isEmpty())
        return FALSE;
    name = items.front().name;
    return TRUE;
}

CLXPrinter* CPrinterList::GetPrinter(const QString& name, DWORD modelCode, BOOL warn)
{
    CWaitCursor wait;
    if (!name.isEmpty()) {
        if (CLXPrinter* p = FindPrinter(name, 0))
            return p;
    }
    // One object serves every attempt below. It is released to the list only after an Open
    // succeeds; on the other paths the unique_ptr deletes it.
    auto printer = std::make_unique<CLXPrinter>();
    // Only a code with bit 0x10000 set reaches Open: 0x14F30 is passed on, 0x4F30 becomes 0.
    const DWORD hint = (modelCode & 0x10000) ? modelCode : 0;
    if (printer->Open(name, hint))
        return AddPrinter(printer.release());
    if (CLXPrinter* p = FindPrinter(name, modelCode))
        return p;

    bool opened = false;
    if (modelCode != 0) {
        QString found;
        if (FindPrinterByModelCode(modelCode, found, nullptr)) {
            // The name found may be listed already; opening it again would give one printer two
            // objects with separate settings.
            if (CLXPrinter* p = FindPrinter(found, 0))
                return p;
            opened = printer->Open(found, 0);
        }
    }
    if (!opened) {
        static const UINT kClasses[] = {LxPrinterClass::Maker, LxPrinterClass::Default, LxPrinterClass::Other};
        for (UINT cls : kClasses) {
            QList<_PRINTER_ITEM> items;
            EnumPrintersByClass(cls, &items);
            if (items.isEmpty() && cls == LxPrinterClass::Maker && warn)
                LxMessageBox::ShowId(1345, MB_OK | MB_ICONEXCLAMATION);
            for (const _PRINTER_ITEM& item : items) {
                if (CLXPrinter* p = FindPrinter(item.name, 0))
                    return p;
                if (printer->Open(item.name, 0)) {
                    opened = true;
                    break;
                }
            }
            if (opened)
                break;
        }
    }
    return opened ? AddPrinter(printer.release()) : nullptr;
}

BOOL CPrinterList::SelectDefault(const QString& requested)
{
    QString name = requested;
    if (name.isEmpty())
        name = LxProfile::Instance().GetProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"));
    if (name.isEmpty())
        name = LxProfile::Instance().GetProfileString(QStringLiteral("Settings"), QStringLiteral("DefLxPrn"));
    if (name.isEmpty()) {
        const QString key = QStringLiteral("%1\\%2\\%3\\%4")
                                .arg(QStringLiteral("Software"), LxResourceStrings::LoadString(110),
                                     QStringLiteral("Lumarix"), QStringLiteral("Driver\\Setup"));
        name = LxRegistry::Instance()
                   .ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("LastInstalledPrinter"))
                   .value_or(QString());
    }
    if (name.isEmpty())
        name = LxResourceStrings::LoadString(1309);

    return ChooseCurrent(name, TRUE);
}

BOOL CPrinterList::ChooseCurrent(const QString& name, BOOL warn)
{
    CLXPrinter* printer = GetPrinter(name, 0, warn);
    if (!printer)
        return FALSE;
    // Names that differ only in case count as the same printer. Otherwise the name asked for is
    // kept for BindAnsweredQueues to retry; a direct hit clears it.
    m_strFallenBackFrom = printer->GetPrinterName().compare(name, Qt::CaseInsensitive) != 0 ? name : QString();
    m_strCurrentName = printer->GetPrinterName();
    m_dwCurrentModel = ModelCodeOf(printer);
    // Only a scheduler that answered says the printer asked for is gone: one that is away may
    // have its queue all the same.
    if (m_strCurrentName.compare(name, Qt::CaseInsensitive) != 0 && m_dwCurrentModel != 0 &&
        LxCupsDestinations::Answered())
        LxProfile::Instance().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"), m_strCurrentName);
    return TRUE;
}

void CPrinterList::SetCurrentPrinter(const CLXPrinter* printer)
{
    if (!printer)
        return;
    // An explicit choice drops the earlier name; if it stayed, the next BindAnsweredQueues would
    // choose again from it and could replace this printer.
    m_strFallenBackFrom.clear();
    m_strCurrentName = printer->GetPrinterName();
    m_dwCurrentModel = ModelCodeOf(printer);
}

std::vector<CLXPrinter*> CPrinterList::BindAnsweredQueues(bool* currentChanged)
{
    std::vector<CLXPrinter*> reopened;
    for (const auto& p : m_printers) {
        if (!p->m_strInfoLibrary.isEmpty() || !p->IsOpened())
            continue;
        const QString name = p->GetPrinterName();
        // The queue is looked up without the special-tape suffix, while Open below gets the listed
        // name unchanged.
        const auto queue = LxCupsDestinations::Find(RemoveSpecialTapeSuffix(name));
        if (!queue || !LxCupsDestinations::BoundDescription(*queue, LxPrinterDescription::Installed()))
            continue;
        // Opened aside first: a printer that no longer opens stays as it was.
        CLXPrinter bound;
        if (!bound.Open(name) || bound.m_strInfoLibrary.isEmpty())
            continue;
        p->CopyFrom(bound);
        // The copy brings the values of a fresh opening, so the saved ones go on after it;
        // restored earlier, they would be overwritten.
        RestoreSaved(p.get());
        reopened.push_back(p.get());
    }
    bool changed = false;
    // This has to follow the loop: ChooseCurrent can append to m_printers, which would invalidate
    // the loop's iterators.
    if (!m_strFallenBackFrom.isEmpty()) {
        // The stand-in may have been chosen only because the queue was not bound yet.
        const QString requested = m_strFallenBackFrom;
        const QString before = m_strCurrentName;
        ChooseCurrent(requested, FALSE);
        changed = m_strCurrentName != before;
    } else if (!reopened.empty()) {
        // The current printer's model code may be known now.
        if (const CLXPrinter* current = FindPrinter(m_strCurrentName, 0))
            m_dwCurrentModel = ModelCodeOf(current);
    }
    if (currentChanged)
        *currentChanged = changed;
    return reopened;
}
