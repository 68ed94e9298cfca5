#include "platform/LxSysColor.h"

#include "platform/LxColor.h"

#include <QGuiApplication>
#include <QPalette>

#include <map>

namespace {

constexpr int kNoRole = -1;

struct SysColorEntry {
    int role;           // QPalette::ColorRole, kNoRole for a fixed value
    bool disabled;      // taken from the disabled group
    COLORREF fixed;     // the classic value, used without a role or without an application
};

// Indexed by the colour number; the classic values are those of the standard scheme.
const SysColorEntry kEntries[] = {
    {kNoRole, false, 0xC8C8C8},                        // COLOR_SCROLLBAR
    {kNoRole, false, 0x000000},                        // COLOR_BACKGROUND
    {kNoRole, false, 0xD1B499},                        // COLOR_ACTIVECAPTION
    {kNoRole, false, 0xDBCDBF},                        // COLOR_INACTIVECAPTION
    {QPalette::Window, false, 0xF0F0F0},               // COLOR_MENU
    {QPalette::Base, false, 0xFFFFFF},                 // COLOR_WINDOW
    {kNoRole, false, 0x646464},                        // COLOR_WINDOWFRAME
    {QPalette::WindowText, false, 0x000000},           // COLOR_MENUTEXT
    {QPalette::Text, false, 0x000000},                 // COLOR_WINDOWTEXT
    {kNoRole, false, 0x000000},                        // COLOR_CAPTIONTEXT
    {kNoRole, false, 0xB4B4B4},                        // COLOR_ACTIVEBORDER
    {kNoRole, false, 0xFCF7F4},                        // COLOR_INACTIVEBORDER
    {kNoRole, false, 0xABABAB},                        // COLOR_APPWORKSPACE
    {QPalette::Highlight, false, 0xFF9933},            // COLOR_HIGHLIGHT
    {QPalette::HighlightedText, false, 0xFFFFFF},      // COLOR_HIGHLIGHTTEXT
    {QPalette::Button, false, 0xF0F0F0},               // COLOR_BTNFACE
    {QPalette::Dark, false, 0xA0A0A0},                 // COLOR_BTNSHADOW
    {QPalette::Text, true, 0x6D6D6D},                  // COLOR_GRAYTEXT
    {QPalette::ButtonText, false, 0x000000},           // COLOR_BTNTEXT
    {kNoRole, false, 0x544E43},                        // COLOR_INACTIVECAPTIONTEXT
    {QPalette::Light, false, 0xFFFFFF},                // COLOR_BTNHIGHLIGHT
    {QPalette::Shadow, false, 0x696969},               // COLOR_3DDKSHADOW
    {QPalette::Midlight, false, 0xE3E3E3},             // COLOR_3DLIGHT
    {QPalette::ToolTipText, false, 0x000000},          // COLOR_INFOTEXT
    {QPalette::ToolTipBase, false, 0xE1FFFF},          // COLOR_INFOBK
    {kNoRole, false, 0xB5B5B5},                        // 25, unused
    {QPalette::Link, false, 0xCC6600},                 // COLOR_HOTLIGHT
    {kNoRole, false, 0xEAD1B9},                        // COLOR_GRADIENTACTIVECAPTION
    {kNoRole, false, 0xF2E4D7},                        // COLOR_GRADIENTINACTIVECAPTION
    {QPalette::Highlight, false, 0xFF9933},            // COLOR_MENUHILIGHT
    {QPalette::Window, false, 0xF0F0F0},               // COLOR_MENUBAR
};

std::map<int, COLORREF>& Overrides()
{
    static std::map<int, COLORREF> overrides;
    return overrides;
}

}  // namespace

COLORREF LxSysColor::Get(int index)
{
    const auto pinned = Overrides().find(index);
    if (pinned != Overrides().end())
        return pinned->second;
    if (index < 0 || index >= int(std::size(kEntries)))
        return 0;
    const SysColorEntry& e = kEntries[index];
    if (e.role == kNoRole || !qGuiApp)
        return e.fixed;
    const QPalette palette = QGuiApplication::palette();
    return LxColor::FromQColor(palette.color(e.disabled ? QPalette::Disabled : QPalette::Active,
                                             QPalette::ColorRole(e.role)));
}

void LxSysColor::SetOverride(int index, COLORREF colour)
{
    Overrides()[index] = colour;
}

void LxSysColor::ClearOverrides()
{
    Overrides().clear();
}
