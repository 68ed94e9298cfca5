// The process-wide list of opened printers. Every page sheet points to a printer of this
// list; printers are opened once and kept until the program ends.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

#include <memory>
#include <vector>

class CLXPrinter;

// The name of the default printer (the default class); FALSE when there is none.
BOOL GetDefaultPrinterByClass(QString& name);

class CPrinterList {
public:
    CPrinterList() = default;
    virtual ~CPrinterList();
    CPrinterList(const CPrinterList&) = delete;
    CPrinterList& operator=(const CPrinterList&) = delete;

    // The one list of the program.
    static CPrinterList& Instance();

    // The listed printer of that name; else a newly opened one; else a listed printer of the
    // model code; else the installed printer of that model code; else the first printer of
    // the classes 2, 4, 1 that opens (message 1345 first when no label printer is installed
    // and `warn` is set). Null when nothing opens.
    CLXPrinter* GetPrinter(const QString& name, DWORD modelCode, BOOL warn);
    // The first listed printer of that name (model code 0) or of that model code.
    CLXPrinter* FindPrinter(const QString& name, DWORD modelCode) const;
    // Takes ownership of an opened printer and, when keeping settings, restores its saved
    // "%lx,%lu,%lu" values of "Settings\Print"; null for a null printer.
    CLXPrinter* AddPrinter(CLXPrinter* printer);
    // Writes every listed printer's saved values (when keeping settings).
    void SavePrinterOptions();
    // Chooses and opens the current label printer: the given name, else the profile's
    // "DefPrn" or "DefLxPrn", else the last installed one, else string 1309. TRUE when a
    // printer opened. Another printer standing in is written to "DefPrn" only when the
    // scheduler answered (LxCupsDestinations::Answered).
    BOOL SelectDefault(const QString& name);

    // Makes a listed printer the current label printer: its name, and its model code when
    // its tables are loaded (else 0).
    void SetCurrentPrinter(const CLXPrinter* printer);

    // After a queue's printer has said what it is, or the scheduler is back: every listed printer that opened without a
    // model description and whose queue a description binds now opens again in place (sheets
    // keep pointing to it) and gets its saved values back; and when SelectDefault had to fall
    // back from the name it was given, it chooses again from that name. The printers opened
    // again; `currentChanged` tells whether the current label printer is another one now.
    std::vector<CLXPrinter*> BindAnsweredQueues(bool* currentChanged = nullptr);

    int GetCount() const { return int(m_printers.size()); }
    CLXPrinter* GetAt(int index) const;
    const QString& GetCurrentName() const { return m_strCurrentName; }
    DWORD GetCurrentModel() const { return m_dwCurrentModel; }

    BOOL m_bKeepSettings = FALSE;

private:
    // SelectDefault's choice from a name: GetPrinter, then the current printer and "DefPrn".
    BOOL ChooseCurrent(const QString& name, BOOL warn);
    // Restores the saved "Settings\Print" values of a printer (when keeping settings).
    void RestoreSaved(CLXPrinter* printer);

    std::vector<std::unique_ptr<CLXPrinter>> m_printers;
    // The name SelectDefault was given when another printer had to stand in for it; empty once
    // a printer was chosen by its name.
    QString m_strFallenBackFrom;
    QString m_strCurrentName;
    DWORD m_dwCurrentModel = 0;
};
