/*
 * Joins a hook to its widget's chain through the shared map; Attach leaves the old chain before
 * changing m_hWnd, because Remove finds the chain by that pointer.
 */
#include "platform/framework/SubclassWnd.h"

#include "platform/framework/SubclassWndMap.h"

IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

CSubclassWnd::~CSubclassWnd()
{
    if (m_hWnd)
        Attach(nullptr);
}

BOOL CSubclassWnd::Attach(QWidget* window)
{
    CSubclassWndMap& map = GetSubclassWndMap();
    if (m_hWnd)
        map.Remove(this);
    m_hWnd = window;
    if (window)
        map.Add(this);
    return TRUE;
}

BOOL CSubclassWnd::WindowProc(QEvent* event)
{
    return m_pNext ? m_pNext->WindowProc(event) : FALSE;
}
