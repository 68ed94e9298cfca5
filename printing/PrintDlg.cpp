/*
 * Carries the state shared by the print dialogs from opening to OK or Cancel. Opening copies the
 * caller's job, reads the printer's option word in user form, counts the document's pages and then
 * fills the printer controls. Properties first pushes the edited choices into the live printer,
 * lets the user edit a copy of the sheet, and reads the printer back. OK validates, lets the
 * derived dialog store its choices, updates printer and sheet, and only then creates the target
 * and writes the job back. Because Properties changes the printer before OK, Cancel has to restore
 * the opening options and resolution.
 */
#include "printing/PrintDlg.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "layout/UserProfile.h"
#include "platform/LxMath.h"
#include "printing/PrintInfo.h"
#include "printing/PrinterSetup.h"
#include "printer/LXPrinter.h"
#include "resources/CnMessageIds.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

IMPLEMENT_DYNCREATE(CPrintDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CPrintDlg, CDialogHelp)
    ON_CONTROL(BN_CLICKED, 12014, OnProperties)
END_MESSAGE_MAP()

namespace {

constexpr int kPrinterName = 12011, kPortName = 12013;
constexpr DWORD kCutAtEnd = 0x4000000, kChainPrinting = 0x400, kDlgSpecialTape = 0x80000;
constexpr DWORD kDlgDocTypes = 0xF000, kDocText = 0x1000, kDocTextPhoto = 0x2000, kDocPhoto = 0x4000;
constexpr DWORD kModelPrintLength = 0x20000000;
constexpr DWORD kTapeHidden = 0x100, kTapeSpecial = 0x40000;
constexpr DWORD kSyncMask = 0x80000E1E, kSyncMaskSegments = 0xA0000E1E;
constexpr int kPortNameLength = 255;

// The printer's chosen word as the user sees it: "Cut at end" for chain printing off.
DWORD UserOptions(const CLXPrinter& printer)
{
    DWORD word = printer.m_dwChosenOptions;
    // Chain printing and "Cut at end" are opposites here, so one bit is turned into the other and
    // the chain bit is dropped: 0x401 becomes 0x1, while 0x1 becomes 0x4000001. Other printers
    // keep their word unchanged.
    if ((printer.m_dwSupportedOptions & kCutAtEnd) && printer.m_byDriverKind == 0) {
        word = (word & kChainPrinting) ? (word & ~kCutAtEnd) : (word | kCutAtEnd);
        word &= ~kChainPrinting;
    }
    return word;
}

bool HasPrintLength(const CLXPrinter* printer)
{
    const _MODEL_INFO* model = printer ? printer->GetModelInfo() : nullptr;
    return model && (model->modelFlags & kModelPrintLength);
}

}  // namespace

DWORD GetDocumentPrintOptions(const CLXPrinter* printer, CLxDoc* doc)
{
    if (!printer)
        return 0;
    DWORD word = UserOptions(*printer);
    if (!doc)
        return word;
    // A document type is worked out only if the printer's word already carries one. A nonzero
    // profile setting wins over the page's content.
    if (word & kDlgDocTypes) {
        word &= ~kDlgDocTypes;
        if (const int docType = GetUserProfile().DocType) {
            word |= DWORD(docType) & kDlgDocTypes;
        } else {
            CLxDoc::LayoutStatistics stats;
            doc->GetLayoutStatistics(stats, TRUE);
            // No image area means text. Images covering more than half the label, nothing but
            // images, or at least one counted image object mean photo. With a label area of 1000,
            // an image area of 400, some other area and no image objects, 800 does not exceed 1000
            // and the result is text with photo.
            if (stats.imageArea == 0)
                word |= kDocText;
            else if (stats.imageArea * 2 > stats.labelArea || stats.otherArea == 0 || stats.imageObjects > 0)
                word |= kDocPhoto;
            else
                word |= kDocTextPhoto;
        }
    }
    // The bit is added only while the printer's automatic setting is on; it is not removed here if
    // already present.
    if (printer->m_dwAutoSpecialTape && CPrintDlg::IsSpecialTape(*printer, *doc->GetCurrentSheet()))
        word |= kDlgSpecialTape;
    return word;
}

bool CPrintDlg::IsSpecialTape(const CLXPrinter& printer, const CLayoutSheet& sheet)
{
    const _MODEL_INFO* model = printer.GetModelInfo();
    if (!model)
        return false;
    // The first entry with the sheet's format that is not hidden and has fewer than two labels
    // across decides; later entries are not consulted. No model or no such entry counts as an
    // ordinary tape.
    for (const _TAPELIST& t : model->tapes) {
        if (t.id == sheet.format && !(t.flags & kTapeHidden) && t.labelsAcross < 2)
            return (t.flags & kTapeSpecial) != 0;
    }
    return false;
}

CPrintDlg::CPrintDlg(UINT nIDTemplate, QWidget* parent) : CDialogHelp(nIDTemplate, parent)
{
    m_openResolution = SIZE(720, 720);
}

BOOL CPrintDlg::OnInitDialog()
{
    // Without a document and job info the sheet and printer stay null, which is why the other
    // methods test them.
    if (!m_pDoc || !m_pInfo)
        return CDialogHelp::OnInitDialog();
    m_pSheet = m_pDoc->GetCurrentSheet();
    m_pPrinter = m_pSheet->printer;
    if (m_pInfo->job)
        m_job = *m_pInfo->job;
    // Taken before the base class initialises and before ShowPrinter, which an override fills from
    // the job and the option word.
    m_dwOptions = m_dwOpenOptions = GetDocumentPrintOptions(m_pPrinter, m_pDoc);
    m_openResolution = m_pPrinter ? m_pPrinter->m_resolution : SIZE(720, 720);
    CDialogHelp::OnInitDialog();
    GatherStatistics();
    ShowPrinter(m_pSheet);
    return TRUE;
}

void CPrintDlg::GatherStatistics()
{
    m_stats = Statistics();
    CLayoutPageList* list = m_pDoc->GetPageList();
    CLayoutPage* current = m_pDoc->GetCurrentPage();
    m_stats.pages = list ? list->GetCount() : 1;
    const QString name = m_pSheet->GetPrinterName();
    auto count = [this, current, &name](CLayoutPage* page) {
        int merged = 0, numbered = 0, segments = 1;
        page->GetPrintCounts(merged, numbered, segments);
        // A sheet matches only if both the printer name and the format agree; the current page
        // counts itself too.
        if (page->sheet.GetPrinterName() == name && page->sheet.format == m_pSheet->format)
            ++m_stats.matchingSheets;
        m_stats.maxSegments = std::max(m_stats.maxSegments, segments);
        m_stats.maxNumbering = std::max(m_stats.maxNumbering, numbered);
        m_stats.maxMerged = std::max(m_stats.maxMerged, merged);
        // The current page's own figures are set when the walk meets that very page object; until
        // then they keep their defaults.
        if (page == current) {
            m_stats.segments = segments;
            m_stats.numbering = numbered;
            m_stats.merged = merged;
        }
    };
    // With no page list, or an empty one, the current page alone supplies both its own figures and
    // the maxima.
    if (list && list->GetCount() > 0) {
        for (int i = 0; i < list->GetCount(); ++i)
            count(list->GetAt(i));
    } else {
        count(current);
    }
}

DWORD CPrintDlg::GetOptionFlags() { return m_dwOptions; }

void CPrintDlg::ShowPrinter(CLayoutSheet* sheet)
{
    if (auto* name = qobject_cast<QLabel*>(GetDlgItem(kPrinterName)))
        name->setText(sheet ? sheet->GetPrinterName() : QString());
    if (auto* port = qobject_cast<QLabel*>(GetDlgItem(kPortName))) {
        QString text;
        if (m_pPrinter) {
            // The port name is refreshed first because the label's text is read from the printer's
            // field.
            m_pPrinter->UpdatePortName();
            text = m_pPrinter->m_strPortName.left(kPortNameLength);
        }
        port->setText(text);
    }
}

BOOL CPrintDlg::StoreResults(_PRINT_JOB&) { return TRUE; }

void CPrintDlg::PutPrintLength()
{
    // The job counts 720 units to the inch and the printer counts dots: 1440 units at 360 dots per
    // inch become 720 dots.
    if (HasPrintLength(m_pPrinter))
        m_pPrinter->SetPrintLength(DWORD(MulDiv(m_job.printLength, m_pPrinter->m_resolution.cy, 720)));
}

void CPrintDlg::TakePrintLength()
{
    // The reverse of PutPrintLength: 720 dots at 360 per inch give 1440 units. The product is
    // formed in 64 bits so that it cannot overflow, the division drops fractions, and a zero
    // resolution leaves the job's length alone.
    if (HasPrintLength(m_pPrinter) && m_pPrinter->m_resolution.cy > 0)
        m_job.printLength = int32_t(int64_t(m_pPrinter->m_dwPrintLength) * 720 / m_pPrinter->m_resolution.cy);
}

void CPrintDlg::OnProperties()
{
    // Invalid input stops here, before anything reaches the printer.
    if (!m_pDoc || !m_pSheet || !UpdateData(TRUE))
        return;
    m_dwOptions = GetOptionFlags();
    // The printer takes the dialog's present choices first, so the properties start from what the
    // user sees.
    if (m_pPrinter) {
        m_pPrinter->SetOptions(m_dwOptions);
        PutPrintLength();
    }
    // Editing works on a copy of the sheet; a result of 0 returns before the view is told of a
    // change.
    CLayoutSheet copy;
    copy.CopyFrom(*m_pSheet);
    const int result = EditPrinterProperties(&copy, m_pDoc, m_pSheet->GetPrinterName(), this);
    if (result == 0)
        return;
    if (result == 2)
        m_pPrinter = copy.printer;
    // The message carries a pointer to the local copy, so it must be sent and handled before this
    // method returns, not posted.
    if (CLxView* view = m_pDoc->GetLayoutView())
        view->SendMessage(CnMsg::SheetChange, WPARAM(-1), LPARAM(&copy));
    if (m_pPrinter) {
        // The option word is read back in user form before ShowPrinter and UpdateData, which
        // display it.
        m_dwOptions = UserOptions(*m_pPrinter);
        TakePrintLength();
    }
    ShowPrinter(m_pSheet);
    UpdateData(FALSE);
}

void CPrintDlg::OnOK()
{
    // StoreResults must run before SetOptions, as an override may still settle the option word
    // there. Either step failing keeps the dialog open.
    if (!UpdateData(TRUE) || !StoreResults(m_job))
        return;
    if (m_pPrinter) {
        m_pPrinter->SetOptions(m_dwOptions);
        PutPrintLength();
    }
    EndDialog(IDOK);
    if (!m_pDoc || !m_pInfo)
        return;
    // The sheet follows the printer once its options and print length are set. If a page of the
    // document has more than one segment, the wider mask is used.
    m_pSheet->SyncWithPrinter(m_stats.maxSegments > 1 ? kSyncMaskSegments : kSyncMask);
    if (m_pPrinter)
        m_pInfo->dialog.target = m_pPrinter->CreatePrintDialogDC();
    // The caller's job is written only here, so a cancelled dialog leaves it as it was.
    if (m_pInfo->job)
        *m_pInfo->job = m_job;
}

void CPrintDlg::OnCancel()
{
    // Properties may already have changed the printer's options, and reading the output choice may
    // have changed the sheet's resolution; both go back to their opening values.
    if (m_pPrinter) {
        m_pPrinter->SetOptions(m_dwOpenOptions);
        if (m_pSheet)
            m_pSheet->ChangePrinterResolution(m_openResolution);
    }
    CDialogHelp::OnCancel();
}

void CPrintDlg::HideGroup(int groupId)
{
    QWidget* group = GetDlgItem(groupId);
    // A group that is already hidden is left alone, so a second call does not shift the controls
    // again. isVisibleTo also works before the dialog itself is shown.
    if (!group || !group->isVisibleTo(this))
        return;
    const int shift = group->height() + 4;
    // The template's controls are the dialog's children in template order (labels share one
    // number, so they are walked rather than looked up).
    bool inGroup = false, after = false;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Children without this property did not come from the template and are neither hidden nor
        // moved.
        if (!w || !w->property("lxControlStyle").isValid())
            continue;
        if (w == group) {
            inGroup = true;
            w->hide();
            w->setEnabled(false);
            continue;
        }
        // The control that ends the group belongs to what follows, so it moves up as well. For a
        // box 60 pixels high the shift is 64.
        if (inGroup && (qobject_cast<QGroupBox*>(w) || qobject_cast<QPushButton*>(w))) {
            inGroup = false;
            after = true;
        }
        if (inGroup) {
            w->hide();
            w->setEnabled(false);
        } else if (after) {
            w->move(w->x(), w->y() - shift);
        }
    }
    resize(width(), height() - shift);
}
