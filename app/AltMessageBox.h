// A warning box with "Do not display this message again": once the user ticks it and
// confirms, the message with that string id is not shown any more.
#pragma once

#include "platform/framework/Dialog.h"

#include <QIcon>

class CAltMessageBox : public CDialog {
    DECLARE_DYNAMIC(CAltMessageBox)
public:
    explicit CAltMessageBox(QWidget* pParent = nullptr);

    // -1 without showing anything when there is no message or it is suppressed; otherwise
    // the dialog's result. OK with the box ticked suppresses the message.
    intptr_t DoModal() override;
    BOOL OnInitDialog() override;

    // The profile's "Settings" "NoMsg<id>" value; 1 once suppressed.
    static int IsSuppressed(UINT nMessageId);
    static void Suppress(UINT nMessageId);

    BOOL m_bDontShowAgain = FALSE;
    QIcon m_hIcon;
    UINT m_nMessageId = 0; // the message's string id; set by the caller

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
