/*
 * Hosts a form widget in the viewport of a scrolling view and moves it as the view scrolls.
 * SetForm takes over the widget and derives the scroll range from its size; OnInitialUpdate sets
 * the range again before the base runs.
 */
#include "platform/framework/FormView.h"

#include "platform/LxControlId.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

CFormView::CFormView(UINT nIDTemplate, QWidget* parent) : CScrollView(parent), m_nIDTemplate(nIDTemplate)
{
    // The controls paint themselves; the form's background shows between them.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CFormView::SetForm(QWidget* form)
{
    // The view deletes the form it replaces; setting the same form again keeps it and only
    // measures it anew.
    if (m_form && m_form != form)
        delete m_form.data();
    m_form = form;
    if (!form)
        return;
    form->setParent(viewport());
    form->adjustSize();
    form->move(0, 0);
    // Needed because setParent hides a widget.
    form->show();
    SetScrollSizes(MM_TEXT, LxSize(form->width(), form->height()));
}

QWidget* CFormView::GetDlgItem(int nID) const
{
    if (!m_form || nID == LxControlId::None)
        return nullptr;
    for (QWidget* w : m_form->findChildren<QWidget*>()) {
        if (LxControlId::Get(w) == nID)
            return w;
    }
    return nullptr;
}

void CFormView::OnInitialUpdate()
{
    if (m_form)
        SetScrollSizes(MM_TEXT, LxSize(m_form->width(), m_form->height()));
    CScrollView::OnInitialUpdate();
}

void CFormView::scrollContentsBy(int, int)
{
    if (m_form) {
        const LxPoint pos = GetScrollPosition();
        // Placed from the absolute scroll position, not the deltas, so no error builds up:
        // position (0, 40) puts the form at (0, -40).
        m_form->move(-pos.x, -pos.y);
    }
}
