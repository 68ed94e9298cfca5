/*
 * Builds the contact form's toolbar from a constant button table and suppresses the tooltips of
 * its buttons. Create has to run before the bar is used: it makes the buttons and then installs
 * the bar as event filter on them, which is how their events reach eventFilter.
 */
#include "addressbook/DBInputFormBar.h"

#include "resources/CnCommandIds.h"

#include <QEvent>
#include <QToolButton>

IMPLEMENT_DYNAMIC(CDBInputFormBar, CToolBarEx)

namespace {

constexpr BYTE kDropDown = 0x58;
constexpr UINT kImageMenu = 220;

// A row with command id 0 is a separator; Create looks up no button for it.
const tagBtnInfo kButtons[] = {
    {0, CnCmd::FormPrevious, 0x50, 0, 0},
    {1, CnCmd::FormNext, 0x50, 0, 0},
    {0, 0, TBSTYLE_SEP, 0, 0},
    {2, CnCmd::FormNewContact, 0x50, 0, 0},
    {3, CnCmd::FormDeleteContact, 0x50, 0, 0},
    {0, 0, TBSTYLE_SEP, 0, 0},
    {4, CnCmd::FormImage, kDropDown, kImageMenu, 0},
    {0, 0, TBSTYLE_SEP, 0, 0},
    {5, CnCmd::FormSaveClose, 0x50, 0, 0},
};

}  // namespace

CDBInputFormBar::CDBInputFormBar(QWidget* parent) : CToolBarEx(parent)
{
    m_bUpdateFromParent = TRUE;
}

BOOL CDBInputFormBar::Create(QWidget* form)
{
    const tagToolBarInfo info(0, 0, 800, 56, 586, 587, 588, 0xFF00FF, 589, 0, 0, 35, 0, 150, kButtons,
                              int(std::size(kButtons)));
    if (!CreateFromInfo(form, kBarId, info))
        return FALSE;
    ShowButtonText();
    // The buttons show their texts; the bar has no tooltips.
    for (const tagBtnInfo& button : kButtons) {
        if (QToolButton* tool = button.idCommand ? GetButton(button.idCommand) : nullptr)
            tool->installEventFilter(this);
    }
    return TRUE;
}

bool CDBInputFormBar::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here, so Qt never asks the button for its tooltip.
    if (event->type() == QEvent::ToolTip)
        return true;
    return CToolBarEx::eventFilter(watched, event);
}
