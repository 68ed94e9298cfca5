// The update record the layout view hands to each selected object for the commands that
// objects answer themselves: it merges the objects' answers and applies the result to the
// real record once every object has spoken.
#pragma once

#include "platform/framework/CmdUI.h"

#include <QString>

class CLxCmdUI : public CCmdUI {
public:
    // Copies the wrapped record's command, index and user-interface elements.
    explicit CLxCmdUI(CCmdUI* wrapped);

    // One enabling object enables the command.
    void Enable(BOOL bOn = TRUE) override;
    // The first non-zero check sticks.
    void SetCheck(int nCheck = 1) override;
    // The mark stays only when every object sets it.
    void SetRadio(BOOL bOn = TRUE) override;
    // The last text wins.
    void SetText(const QString& text) override;

    // Applies the merged states that some object set to the wrapped record.
    void ApplyTo() const;

    CCmdUI* m_pWrapped;
    int m_nEnable = -1;
    int m_nCheck = -1;
    int m_nRadio = -1;
    QString m_strText;
};
