// The book selector at the head of the index bar: a drop-down list of the five address
// books, each entry carrying its book command. Choosing one posts that command to the main
// window, which routes it to the contact grid.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/Wnd.h"

#include <QComboBox>

class CDBIndexTabBar;

class CDBTableSelectBox : public QComboBox, public CWnd {
    DECLARE_DYNAMIC(CDBTableSelectBox)
public:
    static constexpr UINT kControlId = 3775;

    CDBTableSelectBox();
    ~CDBTableSelectBox() override;

    // Fills the list on the bar; the first book is selected. FALSE without a bar.
    BOOL CreateBookBox(CDBIndexTabBar* parent);
    // Selects the entry of the book command (nothing is posted).
    void SelectBook(UINT id);
    // The user chose an entry: its command goes to the main window (queued, so the switch
    // runs after the list has closed), or to the bar's frame when there is no main window.
    void OnSelChange();
};
