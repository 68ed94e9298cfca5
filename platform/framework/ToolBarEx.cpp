/*
 * Builds a toolbar from a tagToolBarInfo: bitmaps become image lists, button records become
 * actions, and drop-down menus are filled at the moment they open. m_items holds one entry for
 * each record, and its style flags tell ApplyIcons, ShowButtonText and OnIdleUpdateCmdUI which
 * entries to skip as separators. The parent has to be set before the first call of Commands, which
 * takes the owner from it, and the image size before LoadButtons, which derives the button sizes
 * from it.
 */
#include "platform/framework/ToolBarEx.h"

#include "platform/LxColor.h"
#include "platform/LxControlId.h"
#include "platform/LxMenuTemplate.h"
#include "platform/LxResources.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LxControlWnd.h"
#include "platform/framework/LxCommandRegistry.h"
#include "resources/CnCommandIds.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

IMPLEMENT_DYNAMIC(CToolBarEx, CWnd)

namespace {

// Cuts a bitmap into cells cxImage wide and as high as the bitmap, with mask as the transparent
// colour. The list is emptied first, so after an id of 0 or a failed load no images of an earlier
// strip remain.
bool LoadStrip(LxImageList& list, UINT id, int cxImage, COLORREF mask)
{
    list.DeleteImageList();
    if (!id || cxImage <= 0)
        return false;
    const QImage bitmap = LxResources::LoadBitmap(id);
    if (bitmap.isNull() || !list.Create(cxImage, bitmap.height()))
        return false;
    return list.Add(bitmap, mask) >= 0;
}

// Copies a menu template into a menu, calling itself for nested popups. An entry that is neither a
// popup nor has a command id becomes a separator. The actions come from the registry, and setText
// changes them there, so the choice of registry decides who else sees the new text.
void FillPopup(QMenu* menu, const std::vector<LxMenuTemplate::Item>& items, LxCommandRegistry& commands)
{
    for (const LxMenuTemplate::Item& item : items) {
        if (item.IsPopup()) {
            FillPopup(menu->addMenu(item.text), item.items, commands);
        } else if (item.IsSeparator() || item.id == 0) {
            menu->addSeparator();
        } else {
            QAction* action = commands.Action(item.id);
            action->setText(item.text);
            menu->addAction(action);
        }
    }
}

}  // namespace

tagToolBarInfo::tagToolBarInfo(LONG left, LONG top, LONG right, LONG bottom, UINT normalId, UINT hotId,
                               UINT disabledId, COLORREF mask, UINT pictureId, UINT stripId, COLORREF back,
                               int imageWidth, int minWidth, int maxWidth, const tagBtnInfo* list, int count)
    : rect(left, top, right, bottom), nNormalId(normalId), nHotId(hotId), nDisabledId(disabledId), clrMask(mask),
      nPictureId(pictureId), nStripId(stripId), clrBack(back), cxImage(imageWidth), cxMinButton(minWidth),
      cxMaxButton(maxWidth)
{
    // The records are copied, so the caller's array need not outlive this call; a null list or a
    // count of 0 leaves the bar without buttons.
    if (list && count > 0)
        buttons.assign(list, list + count);
}

CToolBarEx::CToolBarEx(QWidget* parent) : QToolBar(parent), CWnd(this)
{
}

CToolBarEx::~CToolBarEx() = default;

CWnd* CToolBarEx::Owner() const
{
    return CWnd::FromWidgetOrParent(parentWidget());
}

LxCommandRegistry& CToolBarEx::Commands()
{
    // The buttons' own actions: their texts and images are the bar's, not the menus'.
    if (!m_commands)
        m_commands = std::make_unique<LxCommandRegistry>(Owner() ? Owner() : this);
    return *m_commands;
}

BOOL CToolBarEx::CreateFromInfo(QWidget* parent, UINT nID, const tagToolBarInfo& info)
{
    if (!parent)
        return FALSE;
    // A main window takes the bar into its top tool bar area; under another parent the bar is a
    // plain child that SetupFromInfo positions.
    if (auto* main = qobject_cast<QMainWindow*>(parent))
        main->addToolBar(Qt::TopToolBarArea, this);
    else
        setParent(parent);
    LxControlId::Set(this, int(nID));
    setMovable(false);
    SetupFromInfo(info);
    show();
    return TRUE;
}

BOOL CToolBarEx::SetupFromInfo(const tagToolBarInfo& info)
{
    // The order matters: LoadButtons reads these widths and the button size that SetImageLists
    // computes. The results of the image and background calls are not checked, so a missing bitmap
    // does not stop the buttons from being made.
    m_cxMin = info.cxMinButton;
    m_cxMax = info.cxMaxButton;
    SetImageLists(info.nNormalId, info.nHotId, info.nDisabledId, info.cxImage, info.clrMask);
    SetBackground(info.nPictureId, info.nStripId, info.clrBack);
    LoadButtons(info.buttons);

    if (qobject_cast<QMainWindow*>(parentWidget()))
        return TRUE;  // the main window's layout places its bars
    // A rectangle without extent gives only a position: (10, 5, 10, 5) puts the bar at 10, 5 in
    // the size it asks for, which is known only now that the buttons exist. With (0, 0, 200, 30)
    // the bar becomes 200 by 30.
    if (info.rect.right == info.rect.left && info.rect.bottom == info.rect.top) {
        move(info.rect.left, info.rect.top);
        resize(sizeHint());
    } else {
        setGeometry(QRect(info.rect.left, info.rect.top, info.rect.Width(), info.rect.Height()));
    }
    return TRUE;
}

// The normal strip is required and fixes the icon and button sizes; when it fails, the sizes and
// the other two lists stay as they were. The lists are 0 normal, 1 hot and 2 disabled, and
// ApplyIcons reads them by the same numbers.
BOOL CToolBarEx::SetImageLists(UINT normalId, UINT hotId, UINT disabledId, int cxImage, COLORREF mask)
{
    if (!normalId || !LoadStrip(m_lists[0], normalId, cxImage, mask))
        return FALSE;
    const LxSize size = m_lists[0].GetImageSize();
    m_sizeImage = size;
    m_sizeButton = {size.cx + m_cxButtonPad, size.cy + m_cyButtonPad};
    setIconSize(QSize(size.cx, size.cy));
    // Missing hot or disabled images are left out; a strip named twice is decoded once.
    if (hotId == normalId)
        m_lists[1] = m_lists[0];
    else
        LoadStrip(m_lists[1], hotId, cxImage, mask);
    if (disabledId && (disabledId == normalId || disabledId == hotId))
        m_lists[2] = m_lists[disabledId == normalId ? 0 : 1];
    else
        LoadStrip(m_lists[2], disabledId, cxImage, mask);
    ApplyIcons();
    return TRUE;
}

// An id of 0 or a colour of CLR_INVALID keeps what was set before, so one layer can be changed
// alone. A strip that fails to load ends the call before the picture is tried.
BOOL CToolBarEx::SetBackground(UINT pictureId, UINT stripId, COLORREF colour)
{
    if (colour != CLR_INVALID)
        m_clrBack = colour;
    if (stripId) {
        m_bmpStrip = LxResources::LoadBitmap(stripId);
        if (m_bmpStrip.isNull())
            return FALSE;
    }
    if (pictureId) {
        m_bmpPicture = LxResources::LoadBitmap(pictureId);
        if (m_bmpPicture.isNull())
            return FALSE;
    }
    update();
    return TRUE;
}

void CToolBarEx::LoadButtons(const std::vector<tagBtnInfo>& buttons)
{
    clear();
    m_items.clear();
    for (const tagBtnInfo& info : buttons) {
        Item item;
        item.info = info;
        // The separator bit is tested first, so a record that carries it gets no command action,
        // whatever its other flags say.
        if (info.fsStyle & TBSTYLE_SEP) {
            item.action = addSeparator();
        } else {
            item.action = Commands().Action(info.idCommand);
            // The images are the bar's; menus sharing nothing with it show none.
            item.action->setIconVisibleInMenu(false);
            item.action->setCheckable(info.fsStyle & TBSTYLE_CHECK);
            addAction(item.action);
            if (auto* button = qobject_cast<QToolButton*>(widgetForAction(item.action))) {
                button->setAutoRaise(true);
                // The configured minimum cannot squeeze the image: a minimum of 20 with a button
                // size of 24 gives 24. A limit of 0 or less is not applied.
                if (m_cxMin > 0)
                    button->setMinimumWidth(std::max<int>(m_cxMin, m_sizeButton.cx));
                if (m_cxMax > 0)
                    button->setMaximumWidth(m_cxMax);
                button->setMinimumHeight(m_sizeButton.cy);
            }
        }
        m_items.push_back(item);
    }
    ApplyIcons();
    // A second pass, because AddDropDownButton looks its button up in m_items and needs the entry
    // and its widget to exist.
    for (const tagBtnInfo& info : buttons) {
        if (!(info.fsStyle & TBSTYLE_SEP) && (info.fsStyle & TBSTYLE_DROPDOWN))
            AddDropDownButton(Owner(), info.idCommand, info.nMenuID, info.nSubMenu);
    }
}

void CToolBarEx::ApplyIcons()
{
    for (const Item& item : m_items) {
        if (!item.action || (item.info.fsStyle & TBSTYLE_SEP))
            continue;
        // Each icon is built anew, so images of an earlier list do not linger. For a state without
        // an image of its own Qt derives one from those present.
        QIcon icon;
        const QImage normal = m_lists[0].GetImage(item.info.iImage);
        if (!normal.isNull())
            icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
        const QImage hot = m_lists[1].GetImage(item.info.iImage);
        if (!hot.isNull())
            icon.addPixmap(QPixmap::fromImage(hot), QIcon::Active);
        const QImage off = m_lists[2].GetImage(item.info.iImage);
        if (!off.isNull())
            icon.addPixmap(QPixmap::fromImage(off), QIcon::Disabled);
        item.action->setIcon(icon);
    }
}

// Gives an existing button a menu that stays empty until it opens; an unknown command is ignored.
// With MenuButtonPopup the main part of the button still triggers its command and only the arrow
// opens the menu. The connection captures the command id rather than an entry of m_items, so it
// does not depend on that vector staying in place.
void CToolBarEx::AddDropDownButton(CWnd* owner, UINT idCommand, UINT nMenuID, int nSubMenu)
{
    const int index = CommandToIndex(idCommand);
    if (index < 0)
        return;
    // The drop-down style replaces the others, except that the button keeps its text.
    m_items[size_t(index)].info.fsStyle = TBSTYLE_DROPDOWN | (m_items[size_t(index)].info.fsStyle & BTNS_SHOWTEXT);
    m_arrDropDown.push_back({idCommand, nMenuID, nSubMenu, owner});
    if (QToolButton* button = GetButton(idCommand)) {
        auto* menu = new QMenu(button);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        connect(menu, &QMenu::aboutToShow, this, [this, idCommand] { OnDropDown(idCommand); });
    }
}

QMenu* CToolBarEx::OnDropDown(UINT idCommand)
{
    const auto entry = std::find_if(m_arrDropDown.begin(), m_arrDropDown.end(),
                                    [idCommand](const stDropDownInfo& d) { return d.idCommand == idCommand; });
    QToolButton* button = GetButton(idCommand);
    if (entry == m_arrDropDown.end() || !button || !button->menu())
        return nullptr;
    QMenu* menu = button->menu();
    // Refilled at each opening, so texts and states are current.
    menu->clear();
    LxMenuTemplate resource;
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    // When the resource or the submenu is missing, the menu stays empty but OnInitDropDownMenu
    // still runs and can fill it.
    if (LxResources::LoadMenu(entry->nMenuID, resource) && entry->nSubMenu >= 0
        && size_t(entry->nSubMenu) < resource.items.size()) {
        CWnd* owner = entry->pOwner;
        auto* frame = dynamic_cast<CFrameWnd*>(owner);
        // A frame lends its own registry. For other owners a separate one is made on first use,
        // not the one from Commands, because FillPopup sets action texts and would rename the
        // bar's buttons.
        if (!m_menuCommands && !frame)
            m_menuCommands = std::make_unique<LxCommandRegistry>(owner ? owner : this);
        LxCommandRegistry& commands = frame ? frame->Commands() : *m_menuCommands;
        FillPopup(menu, resource.items[size_t(entry->nSubMenu)].items, commands);
        if (owner)
            commands.UpdateActions(menu->actions(), owner);
    }
    OnInitDropDownMenu(menu);
    return menu;
}

// Called with the filled and updated menu just before it shows; an override may add or change
// entries.
void CToolBarEx::OnInitDropDownMenu(QMenu*)
{
}

void CToolBarEx::ShowButtonText()
{
    m_bShowText = true;
    for (Item& item : m_items) {
        if (item.info.fsStyle & TBSTYLE_SEP)
            continue;
        const QString prompt = LxResources::LoadString(item.info.idCommand);
        // The label is what follows the last line feed: "Open a file\nOpen" gives "Open". Without
        // a line feed lastIndexOf returns -1, so mid starts at 0 and takes the whole text.
        if (!prompt.isEmpty())
            item.action->setText(prompt.mid(prompt.lastIndexOf(u'\n') + 1));
        // Only buttons flagged BTNS_SHOWTEXT display the label, which is why AddDropDownButton
        // preserves that flag.
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(item.action)))
            button->setToolButtonStyle((item.info.fsStyle & BTNS_SHOWTEXT) ? Qt::ToolButtonTextUnderIcon
                                                                          : Qt::ToolButtonIconOnly);
    }
}

// Puts the box in the place of the button for CnCmd::FontName, which must already be in m_items.
BOOL CToolBarEx::AddComboBox(QComboBox* box, int width, int dropHeight)
{
    const int index = CommandToIndex(CnCmd::FontName);
    if (index < 0 || !box)
        return FALSE;
    Item& item = m_items[size_t(index)];
    // Marked as a separator so that icon, text and idle updates pass over it; idCommand stays, so
    // CommandToIndex still finds the entry.
    item.info.fsStyle = TBSTYLE_SEP;
    LxControlId::Set(box, int(CnCmd::FontName));
    box->setFixedWidth(width);
    // Turns a height in pixels into rows: 200 with a font height of 16 gives 12. The inner limit
    // prevents a division by zero, the outer one keeps at least one row.
    box->setMaxVisibleItems(std::max(1, dropHeight / std::max(1, box->fontMetrics().height())));
    box->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // A choice in the box reaches the owner as the box's selection-change notification.
    connect(box, &QComboBox::activated, this, [this, box] {
        if (CWnd* owner = Owner())
            owner->SendMessage(WM_COMMAND, MAKELONG(WORD(CnCmd::FontName), WORD(CBN_SELCHANGE)),
                               LPARAM(LxControlWnd::For(box)->GetSafeHwnd()));
    });
    QAction* old = item.action;
    // Inserted before the old action and only then is that one removed, so the box takes exactly
    // its position.
    item.action = insertWidget(old, box);
    removeAction(old);
    if (layout())
        layout()->invalidate();
    box->show();
    return TRUE;
}

// Refreshes the buttons' states during idle time. With m_bUpdateFromParent set the owner answers
// for the commands, otherwise the parent frame does. Separators and the combo box are left out of
// the list.
LRESULT CToolBarEx::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    CCmdTarget* target = nullptr;
    if (m_bUpdateFromParent) {
        // A hidden bar of a dialog needs no update.
        if (!isVisible())
            return 0;
        target = Owner();
    } else {
        target = GetParentFrame();
    }
    QList<QAction*> actions;
    for (const Item& item : m_items)
        if (item.action && !(item.info.fsStyle & TBSTYLE_SEP))
            actions << item.action;
    Commands().UpdateActions(actions, target);
    return 0;
}

// Paints up to three layers, each over the one before: the colour, the strip and the picture. The
// result tells paintEvent whether any of them was drawn.
BOOL CToolBarEx::DrawBackground(QPainter& painter)
{
    BOOL painted = FALSE;
    const QRect client = rect();
    if (m_clrBack != CLR_INVALID) {
        painter.fillRect(client, LxColor::ToQColor(m_clrBack));
        painted = TRUE;
    }
    if (!m_bmpStrip.isNull()) {
        // The strip's first pixel column is stretched over the whole width, which repeats a
        // vertical gradient sideways.
        painter.drawImage(client, m_bmpStrip, QRect(0, 0, 1, client.height()));
        painted = TRUE;
    }
    if (!m_bmpPicture.isNull()) {
        painter.drawImage(QPoint(0, 0), m_bmpPicture, QRect(QPoint(0, 0), client.size()));
        painted = TRUE;
    }
    return painted;
}

void CToolBarEx::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!DrawBackground(painter)) {
        // Ended first, because the base class paints the same widget and Qt allows one active
        // painter on it at a time.
        painter.end();
        QToolBar::paintEvent(event);
    }
}

// An index out of range gives null, so GetButton can pass on the -1 of CommandToIndex unchecked.
QAction* CToolBarEx::GetItemAction(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[size_t(index)].action : nullptr;
}

QRect CToolBarEx::GetItemRect(int index) const
{
    QAction* action = GetItemAction(index);
    return action ? actionGeometry(action) : QRect();
}

// The first match wins when a command occurs twice.
int CToolBarEx::CommandToIndex(UINT idCommand) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].info.idCommand == idCommand)
            return int(i);
    return -1;
}

QToolButton* CToolBarEx::GetButton(UINT idCommand) const
{
    QAction* action = GetItemAction(CommandToIndex(idCommand));
    // The cast yields null for an entry whose widget is not a tool button, such as the combo box.
    return action ? qobject_cast<QToolButton*>(widgetForAction(action)) : nullptr;
}
