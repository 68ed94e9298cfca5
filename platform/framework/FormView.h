// A view that shows a form of controls (the dialog template nIDTemplate) and scrolls it when
// the view is smaller than the form. The form widget is made by the derived view.
#pragma once

#include "platform/framework/ScrollView.h"

#include <QPointer>

class CFormView : public CScrollView {
    DECLARE_DYNAMIC(CFormView)
public:
    explicit CFormView(UINT nIDTemplate, QWidget* parent = nullptr);

    UINT GetTemplateID() const { return m_nIDTemplate; }
    // Puts the form in the view; its size becomes the scroll size.
    void SetForm(QWidget* form);
    QWidget* GetForm() const { return m_form; }
    // The form's control with this number (LxControlId), null when none has it.
    QWidget* GetDlgItem(int nID) const;

    void OnInitialUpdate() override;

protected:
    void scrollContentsBy(int dx, int dy) override;

private:
    UINT m_nIDTemplate;
    QPointer<QWidget> m_form;
};
