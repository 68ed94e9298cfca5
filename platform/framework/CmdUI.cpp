/*
 * Carries an update handler's decisions to the action, the control, or both, that show a command.
 * A null side is skipped, and checking or retitling reaches the control only when it is a button.
 * DoUpdate drives the exchange: it routes this object to the target's handlers, which call back
 * into the setters, and then settles the enabled state itself when none of them did.
 */
#include "platform/framework/CmdUI.h"

#include "platform/framework/CmdTarget.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pAction)
        m_pAction->setEnabled(bOn != FALSE);
    if (m_pOther)
        m_pOther->setEnabled(bOn != FALSE);
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    const bool checked = nCheck != 0;
    if (m_pAction) {
        m_pAction->setCheckable(true);
        m_pAction->setChecked(checked);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(m_pOther)) {
        // A button that is not checkable ignores setChecked, so this has to come first.
        button->setCheckable(true);
        button->setChecked(checked);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pAction) {
        // An action shows the round mark only as a member of an exclusive group.
        if (!m_pAction->actionGroup()) {
            auto* group = new QActionGroup(m_pAction);
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            group->addAction(m_pAction);
        }
        m_pAction->setCheckable(true);
        m_pAction->setChecked(bOn != FALSE);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(m_pOther)) {
        button->setCheckable(true);
        button->setChecked(bOn != FALSE);
    }
}

void CCmdUI::SetText(const QString& text)
{
    if (m_pAction)
        m_pAction->setText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(m_pOther))
        button->setText(text);
}

void CCmdUI::RemoveFromMenu()
{
    if (!m_pAction)
        return;
    // associatedObjects returns a copy, so removing the action inside the loop does not disturb
    // the walk.
    for (QObject* owner : m_pAction->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(owner))
            menu->removeAction(m_pAction);
    }
    m_bRemoved = TRUE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL disableIfNoHandler)
{
    if (!pTarget)
        return FALSE;
    m_bEnableChanged = FALSE;
    m_pTarget = pTarget;
    const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // The test is whether Enable was called: a handler that only set a check mark still gets its
    // enabled state from this second query.
    if (disableIfNoHandler && !m_bEnableChanged && !m_bRemoved) {
        LxCmdHandlerInfo info;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
