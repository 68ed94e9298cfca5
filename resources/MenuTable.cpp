// The menus: the main menu, the contact grid's shortcut menu and the pop-ups of toolbars,
// the contact form and the layout tree. Items are listed depth first (see LxResMenuItem).
#include "resources/CnResData.h"

#define POPUP(level, text) {level, MF_POPUP, 0, u"" text}
#define ITEM(level, id, text) {level, 0, id, u"" text}
#define SEPARATOR(level) {level, MF_SEPARATOR, 0, nullptr}
#define MENU(id, items) {id, sizeof(items) / sizeof(items[0]), items}
// The five address books, as the main menu and the contact grid's menu both list them.
#define ADDRESS_BOOKS(level)           \
    ITEM(level, 40403, "&Personal"),   \
    ITEM(level, 40404, "&Business"),   \
    ITEM(level, 40405, "Other&1"),     \
    ITEM(level, 40406, "Other&2"),     \
    ITEM(level, 40407, "Other&3")

namespace {

const LxResMenuItem kMainMenu[] = {
    POPUP(0, "&File"),
    ITEM(1, 40200, "&New Contact\tCtrl+N"),
    ITEM(1, 40201, "&Edit Contact..."),
    ITEM(1, 40202, "&Delete Contact"),
    SEPARATOR(1),
    POPUP(1, "&Import"),
    ITEM(2, 40400, "&CSV File..."),
    ITEM(2, 40401, "&Outlook Contacts..."),
    ITEM(1, 40402, "Exp&ort..."),
    SEPARATOR(1),
    ITEM(1, 40203, "&Backup Contacts..."),
    ITEM(1, 40204, "&Restore Contacts..."),
    SEPARATOR(1),
    POPUP(1, "&Address Book"),
    ADDRESS_BOOKS(2),
    ITEM(1, 41003, "&User Information..."),
    SEPARATOR(1),
    ITEM(1, 57606, "Printer Se&tup..."),
    ITEM(1, 57607, "&Print...\tCtrl+P"),
    SEPARATOR(1),
    ITEM(1, 57665, "E&xit"),

    POPUP(0, "&Edit"),
    ITEM(1, 57643, "&Undo\tCtrl+Z"),
    SEPARATOR(1),
    ITEM(1, 57635, "Cu&t\tCtrl+X"),
    ITEM(1, 57634, "&Copy\tCtrl+C"),
    ITEM(1, 57637, "&Paste\tCtrl+V"),
    SEPARATOR(1),
    ITEM(1, 57642, "Select &All\tCtrl+A"),
    ITEM(1, 41010, "&Invert Selection"),

    POPUP(0, "&Mark"),
    ITEM(1, 40135, "&On\tCtrl+Q"),
    ITEM(1, 40136, "O&ff\tCtrl+E"),
    ITEM(1, 40137, "&Invert\tCtrl+R"),
    SEPARATOR(1),
    ITEM(1, 40138, "All O&n"),
    ITEM(1, 40139, "&All Off"),
    SEPARATOR(1),
    ITEM(1, 40415, "&Delete\tDel"),

    POPUP(0, "&View"),
    ITEM(1, 32792, "&Text Toolbar"),
    ITEM(1, 40420, "Select Displayed Contact &Fields..."),
    ITEM(1, 40107, "&Contact Form"),
    SEPARATOR(1),
    ITEM(1, 33016, "&Zoom..."),
    SEPARATOR(1),
    ITEM(1, 41041, "&Refresh\tF5"),

    POPUP(0, "&Layout"),
    ITEM(1, 33326, "&Select Layout..."),
    ITEM(1, 41030, "&Import Layout..."),
    ITEM(1, 41031, "&Edit/Create Layout..."),

    POPUP(0, "&Tools"),
    ITEM(1, 40104, "&Find...\tCtrl+F"),
    POPUP(1, "&Go To"),
    ITEM(2, 40100, "&First Contact"),
    ITEM(2, 40103, "&Last Contact"),
    ITEM(2, 40101, "&Previous Contact\tAlt+Page Up"),
    ITEM(2, 40102, "&Next Contact\tAlt+Page Down"),
    SEPARATOR(1),
    ITEM(1, 40109, "So&rt..."),
    ITEM(1, 40125, "Filter &Settings..."),
    ITEM(1, 40126, "&Cancel Filtering"),
    SEPARATOR(1),
    ITEM(1, 41040, "&Options..."),

    POPUP(0, "&Help"),
    ITEM(1, 57667, "&Help Topics\tF1"),
    ITEM(1, 33501, "&Support Web Service"),
    SEPARATOR(1),
    ITEM(1, 57664, "&About..."),
};

const LxResMenuItem kContactGridMenu[] = {
    POPUP(0, "#ContactGrid"),
    ITEM(1, 40129, "&New Contact"),
    ITEM(1, 40201, "&Edit Contact..."),
    ITEM(1, 40130, "&Delete Contact"),
    SEPARATOR(1),
    ITEM(1, 57635, "Cu&t"),
    ITEM(1, 57634, "&Copy"),
    ITEM(1, 57637, "&Paste"),
    SEPARATOR(1),
    ITEM(1, 57642, "Select &All"),
    ITEM(1, 41010, "&Invert Selection"),
    POPUP(1, "&Mark"),
    ITEM(2, 40135, "&On"),
    ITEM(2, 40136, "O&ff"),
    ITEM(2, 40137, "&Invert"),
    SEPARATOR(2),
    ITEM(2, 40138, "Mark All O&n"),
    ITEM(2, 40139, "Mark &All Off"),
    SEPARATOR(1),
    ITEM(1, 40110, "A&scending Order"),
    ITEM(1, 40111, "Descending &Order"),
    SEPARATOR(1),
    POPUP(1, "Address &Book"),
    ADDRESS_BOOKS(2),
};

const LxResMenuItem kPopupMenus[] = {
    POPUP(0, "&Montage"),
    ITEM(1, 36320, "Part &Variations List"),
    POPUP(1, "Part &Shape"),
    ITEM(2, 36310, "&Standard"),
    ITEM(2, 36311, "&Narrower"),
    ITEM(2, 36312, "&Wider"),
    ITEM(2, 36313, "S&horter"),
    ITEM(2, 36314, "&Taller"),
    POPUP(1, "Add &Wrinkles"),
    ITEM(2, 36300, "&None"),
    ITEM(2, 36301, "&Forehead"),
    ITEM(2, 36302, "&Eyes"),
    ITEM(2, 36303, "&Mouth"),
    ITEM(2, 36304, "&All"),
    ITEM(1, 36321, "Change &Both Left and Right"),

    POPUP(0, "&New"),
    ITEM(1, 57600, "&New Layout"),
    ITEM(1, 32806, "Use &Label List"),
    ITEM(1, 32800, "&Auto Format"),

    POPUP(0, "&Effects"),
    ITEM(1, 36211, "&None"),
    ITEM(1, 36212, "&Monochrome"),
    ITEM(1, 36213, "&Greyscale"),
    ITEM(1, 36214, "&Sepia"),
    ITEM(1, 36215, "&Invert Colours"),
    ITEM(1, 36216, "&Watermark"),
    ITEM(1, 36217, "&Photo Enhance"),

    POPUP(0, "&Layout Tree"),
    ITEM(1, 36218, "&Delete"),
    SEPARATOR(1),
    ITEM(1, 41041, "&Refresh"),
};

const LxResMenuItem kImportImageMenu[] = {
    POPUP(0, "#ImportImg"),
    ITEM(1, 40306, "&From File..."),
    ITEM(1, 40307, "From &Camera..."),
    SEPARATOR(1),
    ITEM(1, 40210, "&Adjust..."),
};

const LxResMenuItem kLabelTypeMenu[] = {
    POPUP(0, "#LabelType"),
    ITEM(1, 41002, "&Check Media"),
    SEPARATOR(1),
    ITEM(1, 34100, "&Background Theme"),
};

const LxResMenuItem kPhotoMenu[] = {
    POPUP(0, "#PopupImg"),
    ITEM(1, 40210, "&Adjust..."),
    ITEM(1, 40211, "&Delete"),
};

} // namespace

const LxResMenu g_cnresMenus[] = {
    MENU(128, kMainMenu),
    MENU(204, kContactGridMenu),
    MENU(207, kPopupMenus),
    MENU(220, kImportImageMenu),
    MENU(222, kLabelTypeMenu),
    MENU(223, kPhotoMenu),
};

const uint32_t g_cnresMenuCount = sizeof(g_cnresMenus) / sizeof(g_cnresMenus[0]);
