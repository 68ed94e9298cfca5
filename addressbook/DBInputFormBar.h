// The contact form's toolbar: previous, next, new and delete contact, the photo button with
// its drop-down menu, and save and close, each with its short text under the image.
#pragma once

#include "platform/framework/ToolBarEx.h"

class CDBInputFormBar : public CToolBarEx {
    DECLARE_DYNAMIC(CDBInputFormBar)
public:
    static constexpr UINT kBarId = 0xE800;

    explicit CDBInputFormBar(QWidget* parent = nullptr);
    // Builds the bar in the form from the bar's record; FALSE when that fails.
    BOOL Create(QWidget* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
