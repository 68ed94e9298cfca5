// The Find dialog of the database grid. It checks the text, shows the searched range in the
// grid while it is open, runs the steps of the grid's finder (CDBGridFind) and hands its
// settings back to the finder on every way it closes.
#pragma once

#include "platform/framework/DialogHelp.h"

#include <QPalette>
#include <QString>

#include <functional>
#include <vector>

class CDBGridFind;

class CDBSearchDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CDBSearchDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT kTemplate = 17100;

    CDBSearchDlg(CDBGridFind* find, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    // Close and the close box: the settings go back to the finder, then the dialog ends.
    void OnCancel() override;
    void Search(BOOL fromStart, BOOL collect);
    void SaveSettings();

    // The view's current-row colours (back, fore), which follow the painted rows; and
    // whether the view is its frame's active view. Both optional.
    std::function<void(COLORREF back, COLORREF fore)> m_setCurrentRowColours;
    std::function<bool()> m_isActiveView;

    int m_rect[4] = {0, 0, 0, 0};  // first row, first column, last row, last column
    int m_entireFields = 0;
    int m_matchCase = 0;
    int m_selectedOnly = 1;
    QString m_searchText;
    int m_option = 0;
    int m_markFound = 0;
    std::vector<int> m_selectedRows;
    int m_newSearch = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTextChanged();
    void OnFindFirst();
    void OnFindNext();
    void OnSelectFound();

private:
    // The text holds none of the characters a search cannot take; else 17635.
    bool Validate();
    bool IsXmlSource() const;
    void PaintRange(int row1, int col1, int row2, int col2, COLORREF fore, COLORREF back);
    // The current row's colours follow when the current cell lies in the range.
    void FollowCurrentRow(int row1, int col1, int row2, int col2, COLORREF fore, COLORREF back);
    // PaintRange (and, with follow, FollowCurrentRow) over the chosen rows, one range for
    // each run of consecutive rows.
    void PaintSelectedRows(int lastCol, COLORREF fore, COLORREF back, bool follow);

    CDBGridFind* m_find;
    QPalette m_gridPalette;
    bool m_saved = false;
};
