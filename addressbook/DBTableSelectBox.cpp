/*
 * Fills a drop-down list with one entry per book command and turns the user's choice into that
 * command, posted to a window. The command number travels as the item data, so the posting depends
 * on neither the order of the entries nor their texts.
 */
#include "addressbook/DBTableSelectBox.h"

#include "addressbook/DBIndexTabBar.h"
#include "platform/LxControlId.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"

#include <QFontDatabase>

IMPLEMENT_DYNAMIC(CDBTableSelectBox, CWnd)

CDBTableSelectBox::CDBTableSelectBox() : QComboBox(nullptr), CWnd(this)
{
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so SelectBook
    // posts no command back.
    connect(this, &QComboBox::activated, this, [this](int) { OnSelChange(); });
}

CDBTableSelectBox::~CDBTableSelectBox() = default;

BOOL CDBTableSelectBox::CreateBookBox(CDBIndexTabBar* parent)
{
    if (!parent)
        return FALSE;
    setParent(parent);
    LxControlId::Set(this, int(kControlId));
    setGeometry(0, 0, 100, height());
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    clear();
    for (UINT id = CnCmd::FirstBook; id <= CnCmd::LastBook; ++id) {
        const QString prompt = LxResourceStrings::LoadString(id);
        // The book name is what follows the first line break of the command's prompt.
        addItem(prompt.section(QLatin1Char('\n'), 1), id);
    }
    setCurrentIndex(0);
    show();
    return TRUE;
}

void CDBTableSelectBox::SelectBook(UINT id)
{
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).toUInt() == id)
            setCurrentIndex(i);
    }
}

void CDBTableSelectBox::OnSelChange()
{
    const UINT id = currentData().toUInt();
    if (!id)
        return;
    CWinApp* app = AfxGetApp();
    CWnd* target = app && app->m_pMainWnd ? app->m_pMainWnd : GetParentFrame();
    if (target)
        target->PostMessage(WM_COMMAND, id, 0);
}
