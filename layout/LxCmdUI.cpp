/*
 * Merges the answers several objects give for one command and passes them on together. The state
 * fields start at -1, meaning that no object has answered; ApplyTo skips those, so the wrapped
 * record keeps its own state there.
 */
#include "layout/LxCmdUI.h"

CLxCmdUI::CLxCmdUI(CCmdUI* wrapped) : m_pWrapped(wrapped)
{
    if (wrapped) {
        m_nID = wrapped->m_nID;
        m_nIndex = wrapped->m_nIndex;
        m_pAction = wrapped->m_pAction;
        m_pOther = wrapped->m_pOther;
    }
}

void CLxCmdUI::Enable(BOOL bOn)
{
    if (m_nEnable != 1)
        m_nEnable = bOn ? 1 : 0;
    m_bEnableChanged = TRUE;
}

void CLxCmdUI::SetCheck(int nCheck)
{
    if (m_nCheck <= 0)
        m_nCheck = nCheck;
}

void CLxCmdUI::SetRadio(BOOL bOn)
{
    // Answers of 1, 0, 1 end at 0: a mark once cleared cannot come back.
    if (m_nRadio < 0)
        m_nRadio = bOn ? 1 : 0;
    else if (!(m_nRadio && bOn))
        m_nRadio = 0;
}

void CLxCmdUI::SetText(const QString& text)
{
    m_strText = text;
}

void CLxCmdUI::ApplyTo() const
{
    if (!m_pWrapped)
        return;
    if (m_nEnable >= 0)
        m_pWrapped->Enable(m_nEnable);
    if (m_nCheck >= 0)
        m_pWrapped->SetCheck(m_nCheck);
    if (m_nRadio >= 0)
        m_pWrapped->SetRadio(m_nRadio);
    if (!m_strText.isEmpty())
        m_pWrapped->SetText(m_strText);
}
