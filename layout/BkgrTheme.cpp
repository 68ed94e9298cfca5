/*
 * Offers a layout sheet's background themes in a combo box or a pop-up menu and draws the chosen
 * one. The sheet picks a theme set first, and that number decides what both lists hold, so
 * SelectThemeSet has to run before either is filled; until then the set is -1 and no theme is
 * listed. The drawing functions need no such state: from a theme id they work out where the label
 * sits inside the theme, then shift and stretch the theme's picture to match.
 */
#include "layout/BkgrTheme.h"

#include "layout/LayoutSheet.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/LxCodePage.h"
#include "platform/LxDC.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/LxCommandRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QVariant>

#include <algorithm>
#include <vector>

#include <memory>

namespace {

// Placement bits of a theme's flag word. With neither bit of an axis set, the label keeps to the
// left or the top.
constexpr int kCentreX = 0x10, kRight = 0x20, kCentreY = 0x100, kBottom = 0x200;
constexpr int kTextCapacity = 259;

// Longer texts that contain a shorter one come first.
const std::pair<const char16_t*, const char16_t*> kInchToMetric[] = {
    {u"2.4\"", u"62 mm"}, {u"1-1/4\"", u"3 cm"}, {u"1.1\"", u"29 mm"},  {u"0.9\"", u"23 mm"}, {u"0.47\"", u"12 mm"},
    {u"1.9\"", u"5 cm"},  {u"0.94\"", u"24 mm"}, {u"4\"", u"102 mm"}, {u"2\"", u"5 cm"},
};

}  // namespace

// Without a sheet the general set 4 is used, so the lists still offer themes; -1 is kept for
// sheets that must offer none.
void CBkgrTheme::SelectThemeSet(const CLayoutSheet* sheet)
{
    if (!sheet) {
        m_nThemeSet = 4;
        return;
    }
    if (sheet->IsMedia04Model5() || sheet->IsMedia04Model7() || sheet->IsMedia04Model8())
        m_nThemeSet = -1;
    else
        m_nThemeSet = sheet->IsMedia04Model0or4() ? 3 : 4;
}

QString CBkgrTheme::GetThemeText(int id) const
{
    // The buffer is one byte longer than the capacity given to the library and starts zeroed, so
    // the text ends in a zero even when it fills the capacity.
    char buffer[kTextCapacity + 1] = {};
    BkgrTheme_GetText(id, buffer, kTextCapacity);
    QString text = LxCodePage::ToUnicode(QByteArrayView(buffer, qstrnlen(buffer, kTextCapacity))).left(kTextCapacity);
    // Order matters here: 2.4" has to become "62 mm" before the entry for 4" is tried, which would
    // otherwise turn it into "2.102 mm".
    for (const auto& [inch, metric] : kInchToMetric)
        text.replace(QString::fromUtf16(inch), QString::fromUtf16(metric));
    return text;
}

int CBkgrTheme::FillComboBox(QComboBox* combo, int selectedId) const
{
    if (!combo)
        return 0;
    combo->clear();
    combo->addItem(LxResourceStrings::LoadString(CnStr::NormalFormat), 0);
    if (m_nThemeSet >= 0) {
        const int count = BkgrTheme_GetCount(m_nThemeSet);
        for (int i = 0; i < count; ++i) {
            const int id = BkgrTheme_GetThemeID(m_nThemeSet, i);
            const QString name = GetThemeText(id);
            // A nameless theme gets no entry, so a combo index is not the theme's index in the
            // set. Callers must go by the item data.
            if (!name.isEmpty())
                combo->addItem(name, id);
        }
    }
    int selected = 0;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toInt() == selectedId)
            selected = i;
    combo->setCurrentIndex(selected);
    return selected;
}

namespace {

// The menu's item of that command, null when it has none.
QAction* FindCommand(const QMenu* menu, UINT id)
{
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && LxCommandRegistry::CommandId(a) == id)
            return a;
    return nullptr;
}

}  // namespace

void CBkgrTheme::FillMenu(CCmdUI* pCmdUI, int selectedId, UINT firstStringId) const
{
    QMenu* menu = pCmdUI ? pCmdUI->m_pMenu : nullptr;
    if (!menu)
        return;
    const UINT first = pCmdUI->m_nID;
    // The record's index is clamped to the menu's size, so that an index past the end makes the
    // new items go to the end.
    int index = std::clamp(int(pCmdUI->m_nIndex), 0, int(menu->actions().size()));

    // The items of the commands from the record's on, as many as the menu holds beyond it.
    const int beyond = int(menu->actions().size()) - index;
    for (int k = 0; k < beyond; ++k) {
        QAction* item = FindCommand(menu, first + UINT(k));
        if (!item)
            continue;
        menu->removeAction(item);
        // Items an earlier rebuild made belong to the menu and go; the record's own item stays,
        // since the update still holds it and it becomes the first item again.
        const std::unique_ptr<QAction> earlier(item->parent() == menu && item != pCmdUI->m_pAction ? item : nullptr);
    }

    std::vector<std::pair<UINT, int>> made;  // command, theme id
    auto insert = [&](UINT id, const QString& text, int themeId) {
        // The first command reuses the record's own item when there is one; the others get an item
        // from the command registry.
        QAction* item = id == first && pCmdUI->m_pAction
                            ? pCmdUI->m_pAction
                            : LxCommandRegistry::MenuCommand(menu, id, text, pCmdUI->m_pTarget);
        item->setText(text);
        item->setEnabled(true);
        const QList<QAction*> items = menu->actions();
        // A null "before" item makes Qt append, which covers an insert position at the end of the
        // menu.
        menu->insertAction(index < items.size() ? items.at(index) : nullptr, item);
        ++index;
        made.emplace_back(id, themeId);
    };
    UINT id = first;
    QString text;
    if (LxResourceStrings::LoadString(firstStringId, text))
        insert(id, text, 0);
    // The number after the first belongs to the themes even when the string did not load, so a
    // command's distance from the first still tells the theme.
    ++id;
    if (m_nThemeSet >= 0) {
        const int count = BkgrTheme_GetCount(m_nThemeSet);
        // Command first + 1 + i stands for theme i of the set, named or not.
        for (int i = 0; i < count; ++i, ++id) {
            const int themeId = BkgrTheme_GetThemeID(m_nThemeSet, i);
            const QString name = GetThemeText(themeId);
            // A nameless theme uses up its command without an item: of three themes with the
            // second nameless, first + 1 and first + 3 are made.
            if (!name.isEmpty())
                insert(id, name, themeId);
        }
    }
    // The insert position stands one past the last item made, so one less names that item; the
    // floor of 0 covers a rebuild that made nothing at the top.
    pCmdUI->m_nIndex = UINT(std::max(index - 1, 0));
    pCmdUI->m_nIndexMax = UINT(menu->actions().size());
    pCmdUI->m_bEnableChanged = TRUE;

    UINT marked = made.empty() ? 0 : made.front().first;
    // Theme id 0 is the plain entry and is left out of the match; without a match the mark stays
    // on the first item made.
    for (const auto& [command, themeId] : made)
        if (themeId != 0 && themeId == selectedId)
            marked = command;
    for (const auto& [command, themeId] : made) {
        QAction* item = FindCommand(menu, command);
        item->setCheckable(true);
        item->setChecked(command == marked);
    }
}

POINT GetBkgrThemeDrawOrigin(int id)
{
    RECT draw;
    if (!BkgrTheme_GetDrawRect(id, &draw))
        return POINT(0, 0);
    return POINT(draw.left, draw.top);
}

// Centring wins over right or bottom when both bits are set. For an inside width of 100 and a
// label of 60 the spare room is 40, so x is 20 centred, 40 at the right and 0 otherwise.
POINT GetBkgrThemeLabelOffset(int id, const RECT& label)
{
    RECT inside;
    if (!BkgrTheme_GetInsideRect(id, &inside))
        return POINT(0, 0);
    const int flags = BkgrTheme_GetThemeFlag(id);
    const int64_t dx = int64_t(inside.Width()) - label.Width(), dy = int64_t(inside.Height()) - label.Height();
    int64_t x = (flags & kCentreX) ? dx / 2 : (flags & kRight) ? dx : 0;
    int64_t y = (flags & kCentreY) ? dy / 2 : (flags & kBottom) ? dy : 0;
    // A label larger than the inside gives a negative offset, which may go no further than the
    // corner of the draw rectangle: a label of 160 in 100 gives -30 centred, and a draw rectangle
    // starting at -10 limits that to -10.
    if (x < 0 || y < 0) {
        RECT draw;
        if (!BkgrTheme_GetDrawRect(id, &draw))
            draw = RECT();
        if (x < 0)
            x = std::max<int64_t>(x, draw.left);
        if (y < 0)
            y = std::max<int64_t>(y, draw.top);
    }
    return POINT(LONG(x), LONG(y));
}

void DrawBkgrTheme(LxDC* pDC, int id, const RECT* label, const RECT* clip, COLORREF color)
{
    if (!pDC)
        return;
    // A repaint inside the label shows no theme.
    if (label && clip && label->PtInRect(POINT(clip->left, clip->top)) && label->PtInRect(POINT(clip->right, clip->bottom)))
        return;
    RECT draw;
    if (!BkgrTheme_GetDrawRect(id, &draw))
        return;
    if (label) {
        const POINT offset = GetBkgrThemeLabelOffset(id, *label);
        // Moves the theme into coordinates that start at the label's corner. A left edge of -10
        // with an offset of 20 becomes -30.
        draw.OffsetRect(-offset.x, -offset.y);
    }
    if (clip) {
        // The overlap serves just as a test, made before the bitmap is fetched; the picture is
        // still drawn whole.
        RECT meet;
        if (!meet.IntersectRect(draw, *clip))
            return;
    }
    // The bitmap came from the library and must go back through its own delete function, which the
    // pointer calls on each way out. The same colour is passed here and to the blit, since the
    // blit leaves out the pixels of that colour.
    const std::unique_ptr<QImage, void (*)(QImage*)> bitmap(BkgrTheme_GetBitmap(id, color), &BkgrTheme_DeleteBitmap);
    if (!bitmap || bitmap->isNull())
        return;
    pDC->TransparentBlt(draw.left, draw.top, draw.Width(), draw.Height(), *bitmap, 0, 0, bitmap->width(), bitmap->height(),
                        color);
}
