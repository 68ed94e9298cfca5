/*
 * Drives a search through the grid: options come from the CDBGridFind object when the dialog
 * opens, each button validates the text and calls Search, and FindInGrid does the matching.
 * Meanwhile the dialog paints the searched cells in highlight colours and changes the grid's
 * palette. SaveSettings hands the options back and resets the colours, either after rows were
 * selected or on cancel. m_newSearch decides whether the next search starts over or continues.
 */
#include "database/DBSearchDlg.h"

#include "database/DBDoc.h"
#include "database/DBGridFind.h"
#include "database/VSFlexGrid.h"
#include "platform/LxColor.h"
#include "platform/LxMessageBox.h"
#include "platform/LxSysColor.h"
#include "platform/framework/WaitCursor.h"
#include "resources/CnStringIds.h"

#include <QLineEdit>

#include <algorithm>

IMPLEMENT_DYNAMIC(CDBSearchDlg, CDialogHelp)

namespace {

constexpr int kMatchCase = 17210, kOption = 17211, kEntireFields = 17212, kSelectedOnly = 17213;
constexpr int kMarkFound = 17214, kText = 17215, kFindFirst = 17216, kFindNext = 17217, kSelectFound = 17218;
constexpr UINT kForbiddenText = 17635;
constexpr int kMaxText = 256;

}  // namespace

BEGIN_MESSAGE_MAP(CDBSearchDlg, CDialogHelp)
    ON_CONTROL(EN_CHANGE, kText, OnTextChanged)
    ON_CONTROL(BN_CLICKED, kFindFirst, OnFindFirst)
    ON_CONTROL(BN_CLICKED, kFindNext, OnFindNext)
    ON_CONTROL(BN_CLICKED, kSelectFound, OnSelectFound)
END_MESSAGE_MAP()

CDBSearchDlg::CDBSearchDlg(CDBGridFind* find, QWidget* parent) : CDialogHelp(kTemplate, parent), m_find(find)
{
}

// The option box may be absent from the template. m_option is then forced to 0, and SaveSettings
// stores that 0.
void CDBSearchDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Check(pDX, kMatchCase, m_matchCase);
    DDX_Check(pDX, kEntireFields, m_entireFields);
    DDX_Check(pDX, kSelectedOnly, m_selectedOnly);
    DDX_Check(pDX, kMarkFound, m_markFound);
    DDX_Text(pDX, kText, m_searchText);
    if (GetDlgItem(kOption))
        DDX_Check(pDX, kOption, m_option);
    else
        m_option = 0;
}

bool CDBSearchDlg::IsXmlSource() const
{
    CDBDoc* doc = m_find ? m_find->GetDocument() : nullptr;
    return doc && doc->GetExtension().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
}

BOOL CDBSearchDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    CVSFlexGrid* grid = m_find ? m_find->GetGrid() : nullptr;
    // With nothing to search the dialog closes at once, before any setting is taken over.
    if (!m_find || !m_find->GetDocument() || !grid) {
        EndDialog(IDOK);
        return TRUE;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kText)))
        edit->setMaxLength(kMaxText);
    m_selectedOnly = m_find->findSelectedOnly;
    m_entireFields = m_find->findEntireFields;
    m_matchCase = m_find->findMatchCase;
    m_option = m_find->findOption;
    m_markFound = m_find->findMarkFound;
    m_searchText = m_find->findText;
    // Kept before Search changes the palette, so that SaveSettings has the original to start from.
    m_gridPalette = grid->palette();
    // m_rect holds row, column, end row and end column of the selection at opening. A negative end
    // row counts as the current row: row 5 with end -1 gives 5 and 5, hence one row.
    m_rect[0] = grid->GetRow();
    m_rect[1] = grid->GetCol();
    m_rect[2] = grid->GetRowSel() < 0 ? m_rect[0] : grid->GetRowSel();
    m_rect[3] = grid->GetColSel();
    const bool oneRow = m_rect[0] == m_rect[2];
    const bool cells = grid->GetSelectionMode() == CVSFlexGrid::flexSelectionFree;
    // The box is disabled only for a single row in free cell selection; in the other selection
    // modes even one chosen row can limit the search.
    if (QWidget* box = GetDlgItem(kSelectedOnly))
        box->setEnabled(!oneRow || !cells);
    if (oneRow && cells)
        m_selectedOnly = 0;
    if (IsXmlSource()) {
        m_selectedOnly = 0;
        for (const int id : {kSelectFound, kSelectedOnly}) {
            if (QWidget* control = GetDlgItem(id))
                control->setEnabled(false);
        }
    }
    // The members must reach the controls first, because OnTextChanged reads the controls back and
    // would overwrite the loaded settings.
    UpdateData(FALSE);
    OnTextChanged();
    return TRUE;
}

void CDBSearchDlg::OnTextChanged()
{
    UpdateData(TRUE);
    for (const int id : {kFindFirst, kFindNext}) {
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(!m_searchText.isEmpty());
    }
    // The source is tested again here, since this handler would otherwise enable the button that
    // OnInitDialog disabled for XML.
    if (QWidget* button = GetDlgItem(kSelectFound))
        button->setEnabled(!m_searchText.isEmpty() && !IsXmlSource());
    // After any edit even Find Next starts from the beginning.
    m_newSearch = 1;
}

bool CDBSearchDlg::Validate()
{
    // The check boxes have no handlers of their own, so this is where their current state is
    // picked up before a search.
    UpdateData(TRUE);
    // The last character is the fullwidth form of the left square bracket.
    static const QString kForbidden = QStringLiteral("\"|[]'\uFF3B");
    for (const QChar c : m_searchText) {
        if (kForbidden.contains(c)) {
            LxMessageBox::ShowId(kForbiddenText, MB_OK, this);
            return false;
        }
    }
    return true;
}

void CDBSearchDlg::OnFindFirst()
{
    if (Validate())
        Search(TRUE, FALSE);
}

void CDBSearchDlg::OnFindNext()
{
    if (Validate())
        Search(FALSE, FALSE);
}

void CDBSearchDlg::OnSelectFound()
{
    if (Validate())
        Search(TRUE, TRUE);
}

void CDBSearchDlg::PaintRange(int row1, int col1, int row2, int col2, COLORREF fore, COLORREF back)
{
    CVSFlexGrid* grid = m_find->GetGrid();
    grid->SetCellForeColor(row1, col1, row2, col2, fore);
    grid->SetCellBackColor(row1, col1, row2, col2, back);
}

// Passes the painted colours on for the current cell if it lies in the range. The ends may come in
// either order, as a selection can extend upwards, hence min and max. The callback is optional and
// takes the background first, the reverse of PaintRange.
void CDBSearchDlg::FollowCurrentRow(int row1, int col1, int row2, int col2, COLORREF fore, COLORREF back)
{
    CVSFlexGrid* grid = m_find->GetGrid();
    const int row = grid->GetRow(), col = grid->GetCol();
    if (m_setCurrentRowColours && row >= std::min(row1, row2) && row <= std::max(row1, row2) &&
        col >= std::min(col1, col2) && col <= std::max(col1, col2))
        m_setCurrentRowColours(back, fore);
}

// Joins neighbouring rows so that each run is painted in one call: rows 3, 4, 5, 8 give the ranges
// 3 to 5 and 8 to 8. Runs are found only where the numbers ascend. Columns 0 and 1 are left alone.
void CDBSearchDlg::PaintSelectedRows(int lastCol, COLORREF fore, COLORREF back, bool follow)
{
    for (size_t i = 0; i < m_selectedRows.size();) {
        size_t end = i + 1;
        while (end < m_selectedRows.size() && m_selectedRows[end] == m_selectedRows[end - 1] + 1)
            ++end;
        const int first = m_selectedRows[i], last = m_selectedRows[end - 1];
        PaintRange(first, 2, last, lastCol, fore, back);
        if (follow)
            FollowCurrentRow(first, 2, last, lastCol, fore, back);
        i = end;
    }
}

void CDBSearchDlg::Search(BOOL fromStart, BOOL collect)
{
    CWaitCursor wait;
    CVSFlexGrid* grid = m_find->GetGrid();
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const int lastCol = grid->GetCols() - 1;
    // Runs for the first search after a row selection; the switch to free selection makes later
    // searches skip it. The rows are kept in m_selectedRows because SaveSettings needs them to
    // undo the painting.
    if (grid->GetSelectionMode() != CVSFlexGrid::flexSelectionFree) {
        grid->SetCol(2);
        // The chosen rows become the searched rows and stay visible in the highlight.
        m_selectedRows = grid->GetSelectedRows();
        grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
        PaintSelectedRows(lastCol, highlightText, highlight, true);
    }
    QPalette palette = grid->palette();
    // The selection turns white on black, so it stands out from searched cells painted in the
    // normal highlight.
    palette.setColor(QPalette::Highlight, Qt::black);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    grid->setPalette(palette);
    m_find->findDialog = this;
    if (collect) {
        // Collecting always searches from the start. Success closes the dialog, with the settings
        // saved first; failure leaves it open for another try.
        if (m_find->FindInGrid(TRUE, TRUE)) {
            m_find->SelectFoundRows(m_markFound);
            SaveSettings();
            EndDialog(IDOK);
            return;
        }
        grid->SetCol(grid->GetCol());
        LxMessageBox::ShowId(CnStr::AllSearched, MB_OK, this);
        m_newSearch = 1;
        return;
    }
    // The range is painted only when a search starts over, and only if it spans several rows.
    if ((fromStart || m_newSearch) && m_rect[0] != m_rect[2]) {
        PaintRange(m_rect[0], m_rect[1], m_rect[2], m_rect[3], highlightText, highlight);
        FollowCurrentRow(m_rect[0], m_rect[1], m_rect[2], m_rect[3], highlightText, highlight);
    }
    // A hit clears m_newSearch, so the next Find Next continues from there. A miss sets it again
    // below, so the search after the message begins anew.
    if (m_find->FindInGrid(fromStart || m_newSearch, FALSE)) {
        m_newSearch = 0;
        return;
    }
    grid->SetCol(grid->GetCol());
    LxMessageBox::ShowId(CnStr::AllSearched, MB_OK, this);
    m_newSearch = 1;
}

void CDBSearchDlg::SaveSettings()
{
    // The work is done once; m_saved turns a second call into a no-op.
    if (!m_find || m_saved)
        return;
    m_saved = true;
    CVSFlexGrid* grid = m_find->GetGrid();
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT), window = GetSysColor(COLOR_WINDOW);
    if (m_setCurrentRowColours)
        m_setCurrentRowColours(window, windowText);
    m_find->findSelectedOnly = m_selectedOnly;
    m_find->findEntireFields = m_entireFields;
    m_find->findMatchCase = m_matchCase;
    m_find->findOption = m_option;
    m_find->findMarkFound = m_markFound;
    m_find->findText = m_searchText;
    // The search object must not keep a pointer to a dialog that is about to close.
    m_find->findDialog = nullptr;
    if (!grid)
        return;
    const int rows = grid->GetRows(), cols = grid->GetCols();
    // std::clamp needs its lower bound not above the upper. With one row the bounds would be 1 and
    // 0, so painting is skipped; for columns, std::max keeps the upper bound at 2 or more.
    // Clamping also fits the remembered range to the present grid: with 4 rows, an end row of 9
    // becomes 3.
    if (rows >= 2) {
        const int row1 = std::clamp(m_rect[0], 1, rows - 1), row2 = std::clamp(m_rect[2], 1, rows - 1);
        const int col1 = std::clamp(m_rect[1], 2, std::max(2, cols - 1));
        const int col2 = std::clamp(m_rect[3], 2, std::max(2, cols - 1));
        PaintRange(row1, col1, row2, col2, windowText, window);
    }
    // The selection colours of an active or inactive view, as they were.
    const bool active = !m_isActiveView || m_isActiveView();
    QPalette palette = m_gridPalette;
    palette.setColor(QPalette::Highlight,
                     LxColor::ToQColor(GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_INACTIVECAPTION)));
    palette.setColor(QPalette::HighlightedText,
                     LxColor::ToQColor(GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_INACTIVECAPTIONTEXT)));
    grid->setPalette(palette);
    // The current row's colours were already reset above, so they are not followed here.
    PaintSelectedRows(cols - 1, windowText, window, false);
}

// Cancelling only closes the dialog: the options are kept, and the result is IDOK as well.
void CDBSearchDlg::OnCancel()
{
    SaveSettings();
    EndDialog(IDOK);
}
