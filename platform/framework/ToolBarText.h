// A label on a toolbar that follows one of its items (the zoom box's caption): placed by an
// offset from the right edge and top of that item, widened to its text.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/Wnd.h"

#include <QFont>
#include <QLabel>

class CToolBarEx;

class CToolBarText : public QLabel, public CWnd {
    DECLARE_DYNAMIC(CToolBarText)
public:
    CToolBarText();

    // Keeps the rectangle as the offset from item 10 and shows the label there.
    BOOL Create(const QString& text, CToolBarEx* toolBar, const LxRect& rect);
    // Takes a copy of the toolbar's font.
    void UpdateFont();
    // An all-zero rectangle places the label by its saved offset from its item.
    void Reposition(LxRect rect);

    QFont m_font;
    int m_nItemCount = 0;
    LxRect m_rcOffset;

private:
    CToolBarEx* m_pToolBar = nullptr;
};
