// The base of the two print dialogs: the sheet's printer and its port, the Properties button,
// a copy of the job that OK writes back, the printer's option word and resolution (which
// Cancel puts back), and the counts of the document's pages that the dialogs lay out by.
// OK stores the choices in the printer and the job and opens the printer's target.
#pragma once

#include "platform/framework/DialogHelp.h"
#include "printing/PrintJob.h"

class CLXPrinter;
class CLayoutSheet;
class CLxDoc;
class CPrintInfo;

// The option word to print the document with on the printer, in the user's form ("Cut at
// end" shown as itself, not as chain printing off): the document type of a stamp from the
// profile or from what the page holds, and "Special tape (no cuts)" for a special tape.
DWORD GetDocumentPrintOptions(const CLXPrinter* printer, CLxDoc* doc);

class CPrintDlg : public CDialogHelp {
    DECLARE_DYNCREATE(CPrintDlg)
    DECLARE_MESSAGE_MAP()
public:
    explicit CPrintDlg(UINT nIDTemplate = 0, QWidget* parent = nullptr);

    // Both are given before the dialog runs.
    CLxDoc* m_pDoc = nullptr;
    CPrintInfo* m_pInfo = nullptr;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The option word chosen in the dialog (user form).
    virtual DWORD GetOptionFlags();
    // Fills the printer controls for the sheet.
    virtual void ShowPrinter(CLayoutSheet* sheet);
    // Writes the choices into the job; FALSE keeps the dialog open.
    virtual BOOL StoreResults(_PRINT_JOB& job);

    const _PRINT_JOB& GetJob() const { return m_job; }
    CLXPrinter* GetPrinter() const { return m_pPrinter; }

    // What the dialog counts when it opens.
    struct Statistics {
        int matchingSheets = 0;   // sheets with the current sheet's printer name and media id
        int pages = 0;
        int segments = 1;         // of the current page
        int numbering = 0;        // numbering objects of the current page
        int merged = 0;           // merge-field objects of the current page
        int maxSegments = 1;      // the largest counts over all pages
        int maxNumbering = 0;
        int maxMerged = 0;
    };
    const Statistics& GetStatistics() const { return m_stats; }

    // The first usable tape entry of the sheet's media is a special tape (no cuts).
    static bool IsSpecialTape(const CLXPrinter& printer, const CLayoutSheet& sheet);

protected:
    void OnProperties();
    // Hides and disables the group box and its controls (up to the next group box or push
    // button); every later control moves up by the box's height and 4 pixels and the dialog
    // shrinks by as much.
    void HideGroup(int groupId);
    // The printer's print length into the job's units and back, on models that have one.
    void PutPrintLength();
    void TakePrintLength();

    CLayoutSheet* m_pSheet = nullptr;
    CLXPrinter* m_pPrinter = nullptr;
    _PRINT_JOB m_job;
    DWORD m_dwOptions = 0;        // being edited
    DWORD m_dwOpenOptions = 0;    // when the dialog opened
    SIZE m_openResolution;
    Statistics m_stats;

private:
    void GatherStatistics();
};
