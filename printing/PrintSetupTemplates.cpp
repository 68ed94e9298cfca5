/*
 * Builds the dialog templates of the print-setup pages from tables held in code. Load chooses the
 * page by id, and Fill resets the caller's template and adds the page's own controls. The label
 * and stamp pages then get the shared orientation and margin controls appended, which has to come
 * after Fill because Fill discards what the template held.
 */
#include "printing/PrintSetupTemplates.h"

#include <initializer_list>

namespace LxPrintSetupTemplates {

namespace {

using Kind = LxControlKind;
using namespace LxControlStyle;

constexpr uint32_t kButton = TabStop, kEdit = TabStop | Border | AutoHScroll, kDropList = TabStop | DropDownList | VScroll;
// Shared by labels and group boxes, so it can't be used to find a particular one.
constexpr UINT kNoId = 0xFFFF;

// Position and size of one control, with a null text where it has no caption.
struct Item {
    UINT id;
    Kind kind;
    uint32_t style;
    int x, y, cx, cy;
    const char16_t* text;
};

LxDialogTemplate::Control ToControl(const Item& i)
{
    LxDialogTemplate::Control c;
    c.id = i.id;
    c.kind = i.kind;
    c.style = i.style;
    // Tables give width and height, the template wants right and bottom: the edit 3130 at 140, 103
    // sized 80 by 12 becomes 140, 103, 220, 115. Its spin starts at x 220, flush with that edge.
    c.rect = LxRect(i.x, i.y, i.x + i.cx, i.y + i.cy);
    if (i.text)
        c.text = QString::fromUtf16(i.text);
    return c;
}

void Fill(LxDialogTemplate& out, UINT id, const char16_t* title, int cx, int cy, std::initializer_list<Item> items)
{
    // Starting from an empty template keeps controls of an earlier load out of this one.
    out = LxDialogTemplate();
    out.id = id;
    out.style = LxDialogStyle::Child;
    out.rect = LxRect(0, 0, cx, cy);
    out.title = QString::fromUtf16(title);
    for (const Item& i : items)
        out.controls.push_back(ToControl(i));
}

// Orientation and the four margins, at the foot of the label and stamp pages.
constexpr Item kSheetItems[] = {
    {kNoId, Kind::GroupBox, 0, 7, 90, 80, 74, u"Orientation"},
    {3122, Kind::RadioButton, Group | kButton, 14, 103, 66, 26, u"Lan&dscape"},
    {3123, Kind::RadioButton, kButton, 14, 132, 66, 26, u"&Portrait"},
    {kNoId, Kind::GroupBox, Group, 93, 90, 150, 74, u"Margins"},
    {kNoId, Kind::Static, 0, 100, 105, 36, 8, u"L&eft:"},
    {3130, Kind::Edit, kEdit, 140, 103, 80, 12, nullptr},
    {3134, Kind::Spin, 0, 220, 103, 10, 12, nullptr},
    {kNoId, Kind::Static, 0, 100, 120, 36, 8, u"T&op:"},
    {3131, Kind::Edit, kEdit, 140, 118, 80, 12, nullptr},
    {3135, Kind::Spin, 0, 220, 118, 10, 12, nullptr},
    {kNoId, Kind::Static, 0, 100, 135, 36, 8, u"&Right:"},
    {3132, Kind::Edit, kEdit, 140, 133, 80, 12, nullptr},
    {3136, Kind::Spin, 0, 220, 133, 10, 12, nullptr},
    {kNoId, Kind::Static, 0, 100, 150, 36, 8, u"&Bottom:"},
    {3133, Kind::Edit, kEdit, 140, 148, 80, 12, nullptr},
    {3137, Kind::Spin, 0, 220, 148, 10, 12, nullptr},
};

// The ids added here must stay consecutive: the margins page takes an edit's position as its id
// minus 3130 and a spin's as its id minus 3134, so 3132 and 3136 are both position 2.
void AddSheetItems(LxDialogTemplate& out)
{
    for (const Item& i : kSheetItems)
        out.controls.push_back(ToControl(i));
}

}  // namespace

BOOL Load(UINT id, LxDialogTemplate& out)
{
    switch (id) {
    // The two printer radio buttons belong to one group although other controls stand between
    // them: only the first carries Group, and the next Group is on the default button.
    case Printer:
        // Each list sits between its label and its Properties button: a list without
        // printers is disabled with both.
        Fill(out, id, u"Printer", 250, 120,
             {
                 {12710, Kind::RadioButton, Group | kButton, 7, 7, 236, 10, u"&Label printer"},
                 {kNoId, Kind::Static, 0, 17, 22, 30, 8, u"&Name:"},
                 {12712, Kind::ComboBox, kDropList, 50, 20, 130, 100, nullptr},
                 {12713, Kind::PushButton, kButton, 186, 19, 57, 14, u"&Properties..."},
                 {12711, Kind::RadioButton, kButton, 7, 44, 236, 10, u"&Other printer"},
                 {kNoId, Kind::Static, 0, 17, 59, 30, 8, u"N&ame:"},
                 {12714, Kind::ComboBox, kDropList, 50, 57, 130, 100, nullptr},
                 {12715, Kind::PushButton, kButton, 186, 56, 57, 14, u"P&roperties..."},
                 {12730, Kind::PushButton, Group | kButton, 186, 84, 57, 14, u"Set as &Default"},
             });
        return TRUE;
    case Label:
        // The page's own controls end at y 86 and the shared ones begin at 90, so a further row
        // needs both moved and the page height of 170 raised. As in Win32 templates, a combo box's
        // height takes in its open list, which is why it overlaps the rows below.
        Fill(out, id, u"Media", 250, 170,
             {
                 {kNoId, Kind::GroupBox, 0, 7, 4, 236, 82, u"Media"},
                 {kNoId, Kind::Static, 0, 14, 18, 40, 8, u"&Tape:"},
                 {3116, Kind::ComboBox, kDropList, 58, 16, 178, 120, nullptr},
                 {kNoId, Kind::Static, 0, 14, 35, 40, 8, u"&Format:"},
                 {3113, Kind::ComboBox, kDropList, 58, 33, 178, 120, nullptr},
                 {kNoId, Kind::Static, 0, 14, 52, 40, 8, u"&Length:"},
                 {3114, Kind::Edit, kEdit, 58, 50, 60, 12, nullptr},
                 {3115, Kind::Spin, 0, 118, 50, 10, 12, nullptr},
                 {3112, Kind::CheckBox, kButton, 136, 51, 100, 10, u"&Automatic length"},
                 {3118, Kind::PushButton, kButton, 58, 67, 90, 14, u"&Check Media"},
             });
        AddSheetItems(out);
        return TRUE;
    case Stamp:
        // The list ends at y 86 (16 plus 70), again just above the shared controls.
        Fill(out, id, u"Media", 250, 170,
             {
                 {kNoId, Kind::Static, 0, 7, 6, 100, 8, u"&Stamp:"},
                 {3117, Kind::ListBox, TabStop | Border | VScroll, 7, 16, 236, 70, nullptr},
             });
        AddSheetItems(out);
        return TRUE;
    default:
        // The template is left untouched here, so CPrintSetupSheet::LoadTemplate can hand it on to
        // its base class.
        return FALSE;
    }
}

}  // namespace LxPrintSetupTemplates
