/*
 * A line edit that reports to its form view and names its field by m_fieldNumber. The write of a
 * changed text is called directly when the focus goes, while moves and jumps are queued, so they
 * run after the key or focus event has been handled.
 */
#include "database/EditForm.h"

#include "database/DBFormView.h"

#include <QKeyEvent>
#include <QMetaObject>

CEditForm::CEditForm(CDBFormView* form, int field, QWidget* parent)
    : QLineEdit(parent), m_fieldNumber(field), m_form(form)
{
}

void CEditForm::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The field is remembered once the focus change is over.
    const int field = m_fieldNumber;
    // The queued calls capture copies rather than the editor, which need not exist when they run;
    // the view is the context object, so Qt drops a pending call when the view is destroyed.
    CDBFormView* view = m_form;
    QMetaObject::invokeMethod(view, [view, field] { view->OnMoveField(TRUE, field); }, Qt::QueuedConnection);
}

void CEditForm::focusOutEvent(QFocusEvent* event)
{
    // The flag is cleared only after the commit, so one change is written once and merely passing
    // through the field writes nothing.
    if (isModified())
        m_form->OnCommitField(m_fieldNumber);
    setModified(false);
    QLineEdit::focusOutEvent(event);
}

void CEditForm::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ControlModifier) {
        // Control with Shift, and any Control key of an enabled editor, does nothing here.
        if (event->key() == Qt::Key_Shift || m_bEnabled) {
            event->accept();
            return;
        }
    }
    if (modifiers & Qt::AltModifier) {
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
            const int field = m_fieldNumber;
            const QChar letter(char16_t(event->key()));
            CDBFormView* view = m_form;
            QMetaObject::invokeMethod(view, [view, field, letter] { view->OnJumpToField(field, letter); },
                                      Qt::QueuedConnection);
            event->accept();
            return;
        }
    }
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const int field = m_fieldNumber;
        // Shift with Enter goes back as Backtab does.
        const BOOL back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        CDBFormView* view = m_form;
        QMetaObject::invokeMethod(view, [view, field, back] { view->OnMoveField(FALSE, field, back); },
                                  Qt::QueuedConnection);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEditForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        m_bEnabled = isEnabled();
    QLineEdit::changeEvent(event);
}
