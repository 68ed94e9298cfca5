/*
 * Sets up the bar above the contact grid and translates between command ids and bar items.
 * CreateIndexBar docks the bar, makes the buttons, then swaps the placeholder for the book
 * selector. The command and item lists run in parallel, so an index found in one is valid in the
 * other.
 */
#include "addressbook/DBIndexTabBar.h"

#include "platform/LxControlId.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/FrameWnd.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QAction>
#include <QStringList>

IMPLEMENT_DYNAMIC(CDBIndexTabBar, CWnd)

CDBIndexTabBar::CDBIndexTabBar() : QToolBar(nullptr), CWnd(this)
{
}

CDBIndexTabBar::~CDBIndexTabBar() = default;

BOOL CDBIndexTabBar::CreateIndexBar(CFrameWnd* parent)
{
    if (!parent)
        return FALSE;
    m_pFrame = parent;
    setParent(parent);
    LxControlId::Set(this, int(kBarId));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    parent->addToolBar(Qt::TopToolBarArea, this);
    // The buttons come first because PlaceBookBox needs the placeholder that SetupIndexButtons
    // adds.
    SetupIndexButtons();
    return m_wndBookBox.CreateBookBox(this) && PlaceBookBox(&m_wndBookBox);
}

void CDBIndexTabBar::SetupIndexButtons()
{
    QStringList texts;
    for (const QString& text : LxResourceStrings::LoadString(CnStr::IndexTabs).split(QLatin1Char(','))) {
        // The first empty text ends the list: "A,B,,C" gives two buttons.
        if (text.isEmpty())
            break;
        texts << text;
    }
    const int n = int(texts.size());
    clear();
    m_commands.assign(1, kPlaceholder);
    m_items.assign(1, addAction(QString()));
    for (int i = 1; i <= n; ++i) {
        // The last text is always the "other entries" tab.
        const UINT id = i == n ? CnCmd::OtherIndexTab : kPlaceholder + UINT(i);
        // With a frame, the button uses the action that the frame's command table holds for the
        // id; otherwise the bar owns a new one.
        QAction* action = m_pFrame ? m_pFrame->Commands().Action(id) : new QAction(this);
        action->setText(texts[i - 1]);
        addAction(action);
        m_commands.push_back(id);
        m_items.push_back(action);
    }
}

BOOL CDBIndexTabBar::PlaceBookBox(CDBTableSelectBox* box)
{
    const int index = CommandToIndex(kPlaceholder);
    if (index < 0 || !box)
        return FALSE;
    QAction* placeholder = m_items[size_t(index)];
    // The selector is inserted before the placeholder, which must therefore still be on the bar.
    // It takes over the list slot, so the placeholder's id now finds the selector.
    m_items[size_t(index)] = insertWidget(placeholder, box);
    removeAction(placeholder);
    delete placeholder;
    box->show();
    return TRUE;
}

int CDBIndexTabBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_commands.size(); ++i) {
        if (m_commands[i] == id)
            return int(i);
    }
    return -1;
}

QAction* CDBIndexTabBar::GetItemAction(UINT id) const
{
    const int index = CommandToIndex(id);
    return index < 0 ? nullptr : m_items[size_t(index)];
}
