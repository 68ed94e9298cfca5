/*
 * Places a text label beside one item of a toolbar and keeps what it needs to place it again.
 * Create stores the toolbar and the offset, then takes the font before the first Reposition,
 * because the width is measured with that font.
 */
#include "platform/framework/ToolBarText.h"

#include "platform/LxControlId.h"
#include "platform/framework/ToolBarEx.h"

#include <QFontMetrics>

IMPLEMENT_DYNAMIC(CToolBarText, CWnd)

CToolBarText::CToolBarText() : QLabel(nullptr), CWnd(this)
{
}

BOOL CToolBarText::Create(const QString& text, CToolBarEx* toolBar, const LxRect& rect)
{
    if (!toolBar)
        return FALSE;
    m_pToolBar = toolBar;
    m_rcOffset = rect;
    m_nItemCount = 11;
    setParent(toolBar);
    setText(text);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LxControlId::Set(this, LxControlId::None);
    UpdateFont();
    Reposition(LxRect());
    return TRUE;
}

void CToolBarText::UpdateFont()
{
    if (!m_pToolBar)
        return;
    m_font = m_pToolBar->font();
    setFont(m_font);
}

void CToolBarText::Reposition(LxRect rect)
{
    if (!m_pToolBar)
        return;
    if (rect == LxRect()) {
        // Item numbers start at 1 here and indexes at 0, so 11 reads index 10.
        const QRect item = m_pToolBar->GetItemRect(m_nItemCount - 1);
        rect = m_rcOffset;
        // An item at x 200, y 2, width 30 moves the offset (5, 3, 45, 20) to (235, 5, 275, 22).
        rect.OffsetRect(item.x() + item.width(), item.y());
    }
    if (!text().isEmpty()) {
        const QRect measured = QFontMetrics(m_font).boundingRect(QRect(rect.left, rect.top, 0, 0), Qt::AlignLeft | Qt::AlignTop, text());
        rect.right = std::max<LONG>(rect.right, measured.x() + measured.width());
    }
    setGeometry(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    raise();
    show();
}
