// The menus: the main menu, the contact grid's shortcut menu and the pop-ups of toolbars,
// the contact form and the layout tree. Items are listed depth first (see LxResMenuItem).
#include "resources/CnCommandIds.h"
#include "resources/CnResData.h"

// Writes each menu as a flat array that stands for a tree: a pop-up owns the records after it that
// have a higher level, up to the next record at its own level or a lower one. A reader must
// therefore take the records in order, since nothing else links an item to its pop-up. MENU pairs
// an array with its length, and g_cnresMenus lists the results by menu number. Items carry command
// numbers from CnCmd, and the same command may stand in several menus.
#define POPUP(level, text) {level, MF_POPUP, 0, u"" text}
// The empty u"" joins with the text to make one UTF-16 literal, so the text must be a literal and
// not a variable. Flags are 0, so items start out enabled and unchecked, and any greying or check
// mark is set at run time. A tab splits the caption from the shortcut, which is just display text:
// the key itself needs an accelerator entry.
#define ITEM(level, id, text) {level, 0, id, u"" text}
// The text is null and the number 0, so a reader has to test for MF_SEPARATOR before it uses
// either. The level matters here as well: a wrong one would end the pop-up too early.
#define SEPARATOR(level) {level, MF_SEPARATOR, 0, nullptr}
// Needs the array itself, as sizeof of a pointer would give a wrong count. The count takes in
// pop-ups, separators and nested items: kPhotoMenu gives 3, not the 1 entry it has at level 0.
#define MENU(id, items) {id, sizeof(items) / sizeof(items[0]), items}
// The five address books, as the main menu and the contact grid's menu both list them.
// clang-format off
#define ADDRESS_BOOKS(level)                       \
    ITEM(level, CnCmd::FirstBook, "&Personal"),    \
    ITEM(level, CnCmd::BusinessBook, "&Business"), \
    ITEM(level, CnCmd::OtherBook1, "Other&1"),     \
    ITEM(level, CnCmd::OtherBook2, "Other&2"),     \
    ITEM(level, CnCmd::LastBook, "Other&3")
// clang-format on

namespace {

// Import shows how levels work: the pop-up is at level 1, its two items at level 2, and Export,
// back at level 1, closes it. The seven records at level 0 are the entries of the menu bar. Alt
// letters need to differ just within one pop-up, so the same letter may serve again in another.
// The shortcuts shown after the tabs have to be kept in step with the accelerators by hand.
const LxResMenuItem kMainMenu[] = {
    POPUP(0, "&File"),
    ITEM(1, CnCmd::NewContact, "&New Contact\tCtrl+N"),
    ITEM(1, CnCmd::EditContact, "&Edit Contact..."),
    ITEM(1, CnCmd::DeleteContact, "&Delete Contact"),
    SEPARATOR(1),
    POPUP(1, "&Import"),
    ITEM(2, CnCmd::ImportCsv, "&CSV File..."),
    ITEM(2, CnCmd::ImportOutlook, "&Outlook Contacts..."),
    ITEM(1, CnCmd::ExportCsv, "Exp&ort..."),
    SEPARATOR(1),
    ITEM(1, CnCmd::BackupContacts, "&Backup Contacts..."),
    ITEM(1, CnCmd::RestoreContacts, "&Restore Contacts..."),
    SEPARATOR(1),
    POPUP(1, "&Address Book"),
    ADDRESS_BOOKS(2),
    ITEM(1, CnCmd::UserInformation, "&User Information..."),
    SEPARATOR(1),
    ITEM(1, CnCmd::PrintSetup, "Printer Se&tup..."),
    ITEM(1, CnCmd::PrintFirst, "&Print...\tCtrl+P"),
    SEPARATOR(1),
    ITEM(1, CnCmd::AppExit, "E&xit"),

    POPUP(0, "&Edit"),
    ITEM(1, CnCmd::Undo, "&Undo\tCtrl+Z"),
    SEPARATOR(1),
    ITEM(1, CnCmd::Cut, "Cu&t\tCtrl+X"),
    ITEM(1, CnCmd::Copy, "&Copy\tCtrl+C"),
    ITEM(1, CnCmd::Paste, "&Paste\tCtrl+V"),
    SEPARATOR(1),
    ITEM(1, CnCmd::SelectAll, "Select &All\tCtrl+A"),
    ITEM(1, CnCmd::InvertSelection, "&Invert Selection"),

    POPUP(0, "&Mark"),
    ITEM(1, CnCmd::MarkOn, "&On\tCtrl+Q"),
    ITEM(1, CnCmd::MarkOff, "O&ff\tCtrl+E"),
    ITEM(1, CnCmd::MarkInvert, "&Invert\tCtrl+R"),
    SEPARATOR(1),
    ITEM(1, CnCmd::MarkAllOn, "All O&n"),
    ITEM(1, CnCmd::MarkAllOff, "&All Off"),
    SEPARATOR(1),
    ITEM(1, CnCmd::DeleteKey, "&Delete\tDel"),

    POPUP(0, "&View"),
    ITEM(1, CnCmd::TextToolbar, "&Text Toolbar"),
    ITEM(1, CnCmd::SelectDisplayedFields, "Select Displayed Contact &Fields..."),
    ITEM(1, CnCmd::ContactForm, "&Contact Form"),
    SEPARATOR(1),
    ITEM(1, CnCmd::ZoomDialog, "&Zoom..."),
    SEPARATOR(1),
    ITEM(1, CnCmd::RefreshTree, "&Refresh\tF5"),

    POPUP(0, "&Layout"),
    ITEM(1, CnCmd::SelectLayout, "&Select Layout..."),
    ITEM(1, CnCmd::ImportLayout, "&Import Layout..."),
    ITEM(1, CnCmd::EditLayout, "&Edit/Create Layout..."),

    POPUP(0, "&Tools"),
    ITEM(1, CnCmd::Find, "&Find...\tCtrl+F"),
    POPUP(1, "&Go To"),
    ITEM(2, CnCmd::FirstRecord, "&First Contact"),
    ITEM(2, CnCmd::LastRecord, "&Last Contact"),
    ITEM(2, CnCmd::PreviousRecord, "&Previous Contact\tAlt+Page Up"),
    ITEM(2, CnCmd::NextRecord, "&Next Contact\tAlt+Page Down"),
    SEPARATOR(1),
    ITEM(1, CnCmd::Sort, "So&rt..."),
    ITEM(1, CnCmd::Filter, "Filter &Settings..."),
    ITEM(1, CnCmd::CancelFilter, "&Cancel Filtering"),
    SEPARATOR(1),
    ITEM(1, CnCmd::Options, "&Options..."),

    POPUP(0, "&Help"),
    ITEM(1, CnCmd::HelpTopics, "&Help Topics\tF1"),
    ITEM(1, CnCmd::SupportSite, "&Support Web Service"),
    SEPARATOR(1),
    ITEM(1, CnCmd::About, "&About..."),
};

// One pop-up at level 0 wraps the whole shortcut menu, so the visible items start at level 1 and
// the text of the wrapper is not one of them. New and Delete use NewRecord and DeleteRecord where
// the main menu has NewContact and DeleteContact, though the captions agree; Edit uses the same
// command in both. A change to one pair of handlers should be checked against the other.
const LxResMenuItem kContactGridMenu[] = {
    POPUP(0, "#ContactGrid"),
    ITEM(1, CnCmd::NewRecord, "&New Contact"),
    ITEM(1, CnCmd::EditContact, "&Edit Contact..."),
    ITEM(1, CnCmd::DeleteRecord, "&Delete Contact"),
    SEPARATOR(1),
    ITEM(1, CnCmd::Cut, "Cu&t"),
    ITEM(1, CnCmd::Copy, "&Copy"),
    ITEM(1, CnCmd::Paste, "&Paste"),
    SEPARATOR(1),
    ITEM(1, CnCmd::SelectAll, "Select &All"),
    ITEM(1, CnCmd::InvertSelection, "&Invert Selection"),
    POPUP(1, "&Mark"),
    ITEM(2, CnCmd::MarkOn, "&On"),
    ITEM(2, CnCmd::MarkOff, "O&ff"),
    ITEM(2, CnCmd::MarkInvert, "&Invert"),
    SEPARATOR(2),
    ITEM(2, CnCmd::MarkAllOn, "Mark All O&n"),
    ITEM(2, CnCmd::MarkAllOff, "Mark &All Off"),
    SEPARATOR(1),
    ITEM(1, CnCmd::SortAscending, "A&scending Order"),
    ITEM(1, CnCmd::SortDescending, "Descending &Order"),
    SEPARATOR(1),
    POPUP(1, "Address &Book"),
    ADDRESS_BOOKS(2),
};

// Four separate pop-ups share this menu: Montage, New, Effects and Layout Tree, at positions 0 to
// 3. Code that picks one by position depends on this order, so a further pop-up belongs at the
// end. Refresh sends the same command as the item in the View menu.
const LxResMenuItem kPopupMenus[] = {
    POPUP(0, "&Montage"),
    ITEM(1, CnCmd::PartVariations, "Part &Variations List"),
    POPUP(1, "Part &Shape"),
    ITEM(2, CnCmd::PartStandard, "&Standard"),
    ITEM(2, CnCmd::PartNarrower, "&Narrower"),
    ITEM(2, CnCmd::PartWider, "&Wider"),
    ITEM(2, CnCmd::PartShorter, "S&horter"),
    ITEM(2, CnCmd::PartTaller, "&Taller"),
    POPUP(1, "Add &Wrinkles"),
    ITEM(2, CnCmd::WrinklesNone, "&None"),
    ITEM(2, CnCmd::WrinklesForehead, "&Forehead"),
    ITEM(2, CnCmd::WrinklesEyes, "&Eyes"),
    ITEM(2, CnCmd::WrinklesMouth, "&Mouth"),
    ITEM(2, CnCmd::WrinklesAll, "&All"),
    ITEM(1, CnCmd::PartBothSides, "Change &Both Left and Right"),

    POPUP(0, "&New"),
    ITEM(1, CnCmd::FileNew, "&New Layout"),
    ITEM(1, CnCmd::UseLabelList, "Use &Label List"),
    ITEM(1, CnCmd::AutoFormat, "&Auto Format"),

    POPUP(0, "&Effects"),
    ITEM(1, CnCmd::EffectNone, "&None"),
    ITEM(1, CnCmd::EffectMonochrome, "&Monochrome"),
    ITEM(1, CnCmd::EffectGreyscale, "&Greyscale"),
    ITEM(1, CnCmd::EffectSepia, "&Sepia"),
    ITEM(1, CnCmd::EffectInvert, "&Invert Colours"),
    ITEM(1, CnCmd::EffectWatermark, "&Watermark"),
    ITEM(1, CnCmd::EffectPhoto, "&Photo Enhance"),

    POPUP(0, "&Layout Tree"),
    ITEM(1, CnCmd::DeleteLayout, "&Delete"),
    SEPARATOR(1),
    ITEM(1, CnCmd::RefreshTree, "&Refresh"),
};

// AdjustPhoto also stands in kPhotoMenu, so its handler and its enabled state serve both menus.
const LxResMenuItem kImportImageMenu[] = {
    POPUP(0, "#ImportImg"),
    ITEM(1, CnCmd::ImageFromFile, "&From File..."),
    ITEM(1, CnCmd::ImageFromCamera, "From &Camera..."),
    SEPARATOR(1),
    ITEM(1, CnCmd::AdjustPhoto, "&Adjust..."),
};

// Holds two commands, but four records with the wrapper and the separator.
const LxResMenuItem kLabelTypeMenu[] = {
    POPUP(0, "#LabelType"),
    ITEM(1, CnCmd::CheckMedia, "&Check Media"),
    SEPARATOR(1),
    ITEM(1, CnCmd::BackgroundTheme, "&Background Theme"),
};

// Its Delete sends DeletePhoto, while the same caption sends DeleteLayout in the layout tree's
// pop-up, so an item must be identified by command and not by text.
const LxResMenuItem kPhotoMenu[] = {
    POPUP(0, "#PopupImg"),
    ITEM(1, CnCmd::AdjustPhoto, "&Adjust..."),
    ITEM(1, CnCmd::DeletePhoto, "&Delete"),
};

} // namespace

// Menus have a list of their own, so number 128 here doesn't clash with dialog 128. The numbers
// rise and none is repeated.
const LxResMenu g_cnresMenus[] = {
    MENU(128, kMainMenu),
    MENU(204, kContactGridMenu),
    MENU(207, kPopupMenus),
    MENU(220, kImportImageMenu),
    MENU(222, kLabelTypeMenu),
    MENU(223, kPhotoMenu),
};

// Comes to 6 and follows the table when a menu is added or removed.
const uint32_t g_cnresMenuCount = sizeof(g_cnresMenus) / sizeof(g_cnresMenus[0]);
