// The bar above the contact grid: the book selector in its first place, then one text
// button per index letter of string 20228 (3776 for the first, 3809 for the last).
#pragma once

#include "addressbook/DBTableSelectBox.h"
#include "platform/LxTypes.h"
#include "platform/framework/Wnd.h"

#include <QToolBar>

#include <vector>

class CFrameWnd;
class QAction;

class CDBIndexTabBar : public QToolBar, public CWnd {
    DECLARE_DYNAMIC(CDBIndexTabBar)
public:
    static constexpr UINT kBarId = 59402;
    static constexpr UINT kPlaceholder = 3775;

    CDBIndexTabBar();
    ~CDBIndexTabBar() override;

    // The bar at the top of the frame with its buttons and the book selector; FALSE when
    // the selector or its place cannot be made.
    BOOL CreateIndexBar(CFrameWnd* parent);
    // The placeholder of the selector, then a button per index text.
    void SetupIndexButtons();
    // Puts the selector in the placeholder's place; FALSE without one.
    BOOL PlaceBookBox(CDBTableSelectBox* box);

    // The commands of the bar's items in order, the placeholder's first.
    const std::vector<UINT>& GetCommands() const { return m_commands; }
    // The index of the command on the bar, -1 when absent.
    int CommandToIndex(UINT id) const;
    // The item of a command; null when absent.
    QAction* GetItemAction(UINT id) const;

    CDBTableSelectBox m_wndBookBox;

private:
    CFrameWnd* m_pFrame = nullptr;
    std::vector<UINT> m_commands;
    std::vector<QAction*> m_items;
};
