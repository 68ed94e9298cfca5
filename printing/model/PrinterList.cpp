/*
 * Keeps one shared list of opened printers and finds or opens the one a caller asks for.
 * GetPrinter looks in the list first and opens a printer only when that fails, so a queue already
 * listed is reused; what it opens goes to AddPrinter and stays in the list until the list is
 * destroyed. SelectDefault works out a name from the settings, passes it to GetPrinter and records
 * the result as the current printer.
 */
#include "printing/model/PrinterList.h"

#include "printing/model/LXPrinter.h"
#include "printing/model/PrinterEnum.h"

#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/LxResources.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// The wait cursor for a call that may open printers.
class WaitCursor {
public:
    WaitCursor()
    {
        // Override cursors need a GUI application; under a plain QCoreApplication, or none, the
        // cast gives null. m_set then stays false, so the destructor restores only what was set
        // here.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_set = true;
        }
    }
    ~WaitCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_set = false;
};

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

CLXPrinter* CPrinterList::FindPrinter(const QString& name, DWORD modelCode) const
{
    for (const auto& p : m_printers) {
        // A nonzero code decides alone and the name is ignored; with code 0 the name must match
        // exactly, case included.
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
    // The list takes ownership, so callers release their pointer first and must not delete the one
    // returned.
    m_printers.emplace_back(printer);
    return printer;
}

CLXPrinter* CPrinterList::GetPrinter(const QString& name, DWORD modelCode, BOOL warn)
{
    WaitCursor wait;
    if (!name.isEmpty()) {
        if (CLXPrinter* p = FindPrinter(name, 0))
            return p;
    }
    auto printer = std::make_unique<CLXPrinter>();
    // The code goes to Open only when bit 0x10000 is set: 0x15034 is passed on, 0x5034 becomes 0.
    const DWORD hint = (modelCode & 0x10000) ? modelCode : 0;
    if (printer->Open(name, hint))
        return AddPrinter(printer.release());
    if (CLXPrinter* p = FindPrinter(name, modelCode))
        return p;

    bool opened = false;
    if (modelCode != 0) {
        QString found;
        if (FindPrinterByModelCode(modelCode, found, nullptr)) {
            // The queue found by model may be listed under its own name already; the unopened
            // object is then discarded on return.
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
            // The message does not end the search; the remaining classes are still tried.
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
        // The four-argument arg() fills its places in one pass, so a percent sign in string 110 is
        // not taken for a place marker.
        const QString key = QStringLiteral("%1\\%2\\%3\\%4")
                                .arg(QStringLiteral("Software"), LxResources::LoadString(110), QStringLiteral("Lumarix"),
                                     QStringLiteral("Driver\\Setup"));
        name = LxRegistry::Instance()
                   .ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("LastInstalledPrinter"))
                   .value_or(QString());
    }
    if (name.isEmpty())
        name = LxResources::LoadString(1309);

    CLXPrinter* printer = GetPrinter(name, 0, TRUE);
    if (!printer)
        return FALSE;
    m_strCurrentName = printer->GetPrinterName();
    m_dwCurrentModel = ModelCodeOf(printer);
    // Reached with another name when GetPrinter fell back to a different printer. It becomes the
    // stored default only if it has a model code; a mere difference in case is not written.
    if (m_strCurrentName.compare(name, Qt::CaseInsensitive) != 0 && m_dwCurrentModel != 0)
        LxProfile::Instance().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"), m_strCurrentName);
    return TRUE;
}
