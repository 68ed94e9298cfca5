// The editor of one field of the record form: it tells its form view when it gets the
// focus, when Enter or Tab leaves it, when Alt and a letter jump to another field, and when
// it loses the focus with a change to write.
#pragma once

#include "platform/LxTypes.h"

#include <QLineEdit>

class CDBFormView;

class CEditForm : public QLineEdit {
public:
    CEditForm(CDBFormView* form, int field, QWidget* parent);

    int m_fieldNumber;
    // Follows every enabling and disabling of the editor.
    BOOL m_bEnabled = TRUE;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CDBFormView* m_form;
};
