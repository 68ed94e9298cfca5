// The dialog templates: control numbers, kinds, texts and styles, with our own geometry in
// dialog units. Labels that no code addresses carry the number 0xFFFF.
#include "resources/CnResData.h"

using namespace LxControlStyle;

// Lays out dialogs as constant arrays of control records and gathers those arrays into
// g_cnresDialogs, where each record adds a number, style, size, title and font. The macros fill
// the records by position, so their arguments must keep to the field order of LxResControl and
// LxResDialog. The order of the controls in an array matters too: it sets the tab order, the
// extent of radio groups and which control a label or spin belongs to. Each array must be defined
// before the table, which takes its element count with sizeof. Nothing here is allocated; the
// records point at static data.
#define CTL(id, kind, style, x, y, cx, cy, text) \
    {id, uint16_t(LxControlKind::kind), 0, style, x, y, cx, cy, text, nullptr, 0}
// Leaves both the text and the class name null and puts the picture's number in the last field. An
// image of 0, as for control 3482, means the template names no picture and one has to be set at
// run time.
#define PICTURE(id, style, x, y, cx, cy, image) \
    {id, uint16_t(LxControlKind::Picture), 0, style, x, y, cx, cy, nullptr, nullptr, image}
// The controls argument must be the array itself: given a pointer, sizeof would yield a wrong
// count. For kZoom the division gives 4. The position is fixed at 0,0. kFont is defined further
// down, which works because the macro is expanded only after it.
#define DIALOG(id, style, cx, cy, title, controls) \
    {id, style, 0, 0, cx, cy, title, kFont, 8, 0, sizeof(controls) / sizeof(controls[0]), controls}

namespace {

// Dialog units are by convention measured from the dialog's font, so another name here, or another
// size in DIALOG, rescales the dialogs and may cut off texts that just fit now.
constexpr const char16_t* kFont = u"Sans Serif";
// Comes to 0x1C. No bit stands for modality itself; a dialog that is not modal adds Modeless, as
// record 481 does, giving 0x3C.
constexpr uint32_t kModal = LxDialogStyle::Caption | LxDialogStyle::SysMenu | LxDialogStyle::ContextHelp;
// Holds no Group bit, so a plain button stays in the group of the controls before it.
constexpr uint32_t kButton = TabStop;
// AutoHScroll lets a text run on past the width of the box. The multi-line edits add their own
// bits to this set and so keep AutoHScroll as well.
constexpr uint32_t kEdit = TabStop | Border | AutoHScroll;
// Sorted is left out, so the template asks for no ordering and entries stay in the order in which
// they are added.
constexpr uint32_t kList = TabStop | Border | VScroll;
// The height given to a combo box covers the opened list by the usual template convention, not
// just the closed field. That is why control 12712 may be 100 units high in a dialog of 69, and
// why combo boxes seem to overlap the controls below them.
constexpr uint32_t kDropList = TabStop | DropDownList | VScroll;

// Number 1 is the conventional number of the OK button. Group ends the group of whatever controls
// are listed before it, so radio buttons further up don't take the buttons in when the arrow keys
// are used.
#define OK_BUTTON(x, y) CTL(1, DefPushButton, Group | kButton, x, y, 50, 14, u"OK")
// Number 2 is the conventional Cancel number, which Escape also stands for. With no Group bit it
// shares the group OK_BUTTON starts. Dialogs that need another caption or width write the record
// out but keep the 2.
#define CANCEL_BUTTON(x, y) CTL(2, PushButton, kButton, x, y, 50, 14, u"Cancel")
// Uses number 1 just as OK_BUTTON does, so a dialog can hold one or the other but not both.
#define PRINT_BUTTON(x, y) CTL(1, DefPushButton, Group | kButton, x, y, 50, 14, u"Print")
// The printer box at the top of both print dialogs: the printer's name and port, and its
// properties button at the box's right edge.
#define PRINTER_BOX(cx, textCx)                                   \
    CTL(12010, GroupBox, 0, 7, 7, cx, 38, u"Printer"),            \
    CTL(12011, Static, 0, 14, 19, textCx, 8, nullptr),            \
    CTL(12013, Static, 0, 14, 30, textCx, 8, nullptr),            \
    CTL(12014, PushButton, kButton, cx - 50, 22, 50, 14, u"&Properties...")
// A field of the contact form: its label, and the edit 46 units to the right of the label.
#define FIELD(x, y, text, id, cx) \
    CTL(0xFFFF, Static, 0, x, y + 2, 44, 8, u"" text), CTL(id, Edit, kEdit, x + 46, y, cx, 12, nullptr)

// Notify on the picture and on the address line makes both report clicks. The dialog's style is 0,
// so it has no title bar or close box and OK is its one button. The button ends at 234,145, which
// leaves a margin of 7 units in the 241 by 152 dialog.
const LxResControl kAbout[] = {
    PICTURE(2008, Notify, 7, 7, 227, 87, 500),
    CTL(2004, Static, 0, 7, 100, 226, 8, u"Lumarix Address Book Version 1.2"),
    CTL(2005, Static, 0, 7, 111, 226, 8, u"Copyright (C) 2007-2008 Quenral Industries, Ltd."),
    CTL(2007, Static, Notify, 7, 122, 150, 8, u"http://www.quenral.example/"),
    OK_BUTTON(184, 131),
};

// A single empty label, 200 units wide in a bar of 300. Its dialog has the Child style, so it
// lives inside another window and needs a parent.
const LxResControl kDialogBar[] = {
    CTL(0xFFFF, Static, 0, 4, 2, 200, 8, nullptr),
};

// A label with an ampersand passes its Alt key on to the next control that can take the focus, so
// the label must stay directly before the list. The list's entries are not part of the template
// and have to be added at run time.
const LxResControl kZoom[] = {
    CTL(0xFFFF, Static, 0, 7, 7, 80, 8, u"&Zoom to:"),
    CTL(2301, ListBox, kList, 7, 18, 80, 95, nullptr),
    OK_BUTTON(93, 7),
    CANCEL_BUTTON(93, 24),
};

// The icon and the message are blank here and have to be filled in for each use. The message has
// 40 units of height, from 7 to 47, and the check box starts at 52, so a longer text needs the
// controls below it moved.
const LxResControl kSilenceableMessage[] = {
    PICTURE(3482, 0, 7, 7, 21, 20, 0),
    CTL(3481, Static, 0, 35, 7, 180, 40, nullptr),
    CTL(3480, CheckBox, TabStop, 35, 52, 180, 10, u"Do not display this message again"),
    OK_BUTTON(85, 68),
};

// The %1 is a placeholder to be replaced before the text is shown; a reworded text must keep it.
// The line break gives two lines, hence the height of 18. The dialog has a caption but no system
// menu, so Cancel is the one control for leaving it.
const LxResControl kImportProgress[] = {
    CTL(3490, Static, 0, 7, 7, 200, 18, u"%1 \nNow Importing..."),
    CTL(3491, ProgressBar, Border, 7, 30, 200, 12, nullptr),
    CANCEL_BUTTON(82, 48),
};

// The tree and the list both span 30 to 190 so that they line up, each with its label just before
// it for the Alt key. Close keeps number 2 and so acts as Cancel, with a different caption.
const LxResControl kLayoutStyle[] = {
    CTL(3153, Static, 0, 7, 7, 300, 8, u"Select the layout style to be applied."),
    CTL(0xFFFF, Static, 0, 7, 20, 100, 8, u"&Category:"),
    CTL(3159, TreeView, TabStop | Border, 7, 30, 100, 160, nullptr),
    CTL(0xFFFF, Static, 0, 114, 20, 100, 8, u"&Style:"),
    CTL(3151, ListBox, kList, 114, 30, 240, 160, nullptr),
    OK_BUTTON(250, 196),
    CTL(2, PushButton, kButton, 304, 196, 50, 14, u"Close"),
};

// CheckList adds a check mark to each entry, so being ticked is separate from being selected. The
// Default button is an ordinary push button with its own number, which leaves the Enter key to OK.
const LxResControl kDisplayedFields[] = {
    CTL(0xFFFF, Static, 0, 7, 7, 120, 8, u"Displayed Contact &Fields:"),
    CTL(3770, ListBox, kList | CheckList, 7, 18, 120, 150, nullptr),
    OK_BUTTON(134, 18),
    CANCEL_BUTTON(134, 35),
    CTL(3847, PushButton, kButton, 134, 58, 50, 14, u"&Default"),
};

// FIELD(14, 48, ...) puts the label at 14,50 and the edit at 60,48; the edit ends at 200, inside
// the frame that ends at 213. Rows are 14 units apart for edits of 12. Street and Notes are
// written out because they need more height and take Enter as a new line. The hidden edits lie
// over visible ones and must keep Hidden. Numbers don't follow the screen order: Post Code is 3829
// but stands before Country, 3828. There is no button numbered 1 or 2, so confirming and closing
// must be handled some other way.
const LxResControl kContact[] = {
    CTL(0xFFFF, EtchedLine, 0, 0, 30, 430, 1, nullptr),
    CTL(0xFFFF, GroupBox, 0, 7, 36, 206, 86, u"Full Name"),
    FIELD(14, 48, "Title", 3820, 140),
    FIELD(14, 62, "First Name", 3821, 140),
    FIELD(14, 76, "Middle Name", 3843, 140),
    FIELD(14, 90, "Last Name", 3822, 140),
    FIELD(14, 104, "Suffix", 3842, 140),
    CTL(3845, Edit, kEdit | Hidden, 60, 48, 10, 12, nullptr),
    CTL(3844, Edit, kEdit | Hidden, 60, 48, 10, 12, nullptr),
    FIELD(14, 128, "Job Title", 3823, 140),
    FIELD(14, 142, "Company", 3824, 140),
    FIELD(14, 156, "Department", 3840, 140),
    FIELD(14, 170, "Office", 3841, 140),
    CTL(3846, Edit, kEdit | Hidden, 60, 142, 10, 12, nullptr),
    CTL(3810, GroupBox, 0, 7, 186, 206, 116, u"Address"),
    CTL(0xFFFF, Static, 0, 14, 200, 44, 8, u"Street"),
    CTL(3825, Edit, kEdit | MultiLine | WantReturn | VScroll, 60, 198, 140, 30, nullptr),
    FIELD(14, 232, "City", 3826, 140),
    FIELD(14, 246, "County", 3827, 140),
    FIELD(14, 260, "Post Code", 3829, 140),
    FIELD(14, 274, "Country", 3828, 140),
    CTL(1006, OwnerDrawStatic, Notify, 330, 36, 93, 80, nullptr),
    CTL(3811, GroupBox, 0, 220, 122, 210, 58, u"Phone Number"),
    FIELD(227, 134, "Phone", 3830, 146),
    FIELD(227, 148, "Mobile", 3831, 146),
    FIELD(227, 162, "Fax", 3832, 146),
    CTL(3812, GroupBox, 0, 220, 186, 210, 116, u"Others"),
    FIELD(227, 198, "E-mail", 3833, 146),
    FIELD(227, 212, "URL", 3834, 146),
    FIELD(227, 226, "Custom1", 3835, 146),
    FIELD(227, 240, "Custom2", 3836, 146),
    FIELD(227, 254, "Custom3", 3837, 146),
    FIELD(227, 268, "Custom4", 3838, 146),
    CTL(0xFFFF, Static, 0, 227, 284, 44, 8, u"Notes"),
    CTL(3839, Edit, kEdit | MultiLine | WantReturn | VScroll, 273, 282, 146, 16, nullptr),
};

// The shutter button is number 1, the default button, and is written out because OK_BUTTON fixes
// the caption. The picture area is owner-drawn and stays blank unless the dialog paints it.
const LxResControl kTakePhoto[] = {
    CTL(1007, OwnerDrawStatic, 0, 7, 7, 213, 160, nullptr),
    CTL(1, DefPushButton, Group | kButton, 116, 173, 50, 14, u"&Photo"),
    CANCEL_BUTTON(170, 173),
};

// The picture area has the same place and size as in kTakePhoto, and the dialogs are equally
// large, so the two line up. Its number is 1008 rather than 1007, so painting code must tell them
// apart. Change the geometry of both together.
const LxResControl kCheckPhoto[] = {
    CTL(1008, OwnerDrawStatic, 0, 7, 7, 213, 160, nullptr),
    OK_BUTTON(62, 173),
    CANCEL_BUTTON(116, 173),
    CTL(3848, PushButton, kButton, 170, 173, 50, 14, u"&Adjust..."),
};

// The three radio buttons form one group: it starts at 3851 and lasts until the check box, the
// next control with Group, and the pictures between them don't end it. Their numbers have gaps
// (3851, 3855, 3857), so the choice can't be found by subtracting the first. Each button sits 5
// units below the top of its picture to share its centre: 7 + 10 and 12 + 5 are both 17.
const LxResControl kOpening[] = {
    PICTURE(3850, 0, 7, 7, 21, 20, 0),
    CTL(3851, RadioButton, Group | TabStop, 35, 12, 200, 10, u"Create a &New Contact"),
    PICTURE(3854, 0, 7, 33, 21, 20, 0),
    CTL(3855, RadioButton, 0, 35, 38, 200, 10, u"Import Contacts from a &CSV File"),
    PICTURE(3856, 0, 7, 59, 21, 20, 0),
    CTL(3857, RadioButton, 0, 35, 64, 200, 10, u"Import Contacts from &Outlook"),
    CTL(3858, CheckBox, Group | TabStop, 7, 90, 200, 10, u"&Do Not Display This Dialogue Again"),
    CTL(3859, PushButton, kButton, 7, 106, 70, 14, u"Open &Help..."),
    CTL(3860, Static, Notify, 7, 126, 150, 8, u"http://support.quenral.example/"),
    OK_BUTTON(149, 140),
    CANCEL_BUTTON(203, 140),
};

// WantReturn makes Enter start a new line in the first edit instead of pressing OK. The image edit
// is read-only: it can take the focus and be copied from, but not typed in. The bordered 80 by 80
// area next to them is owner-drawn.
const LxResControl kUserInformation[] = {
    CTL(0xFFFF, Static, 0, 7, 7, 150, 8, u"&User Information:"),
    CTL(3870, Edit, kEdit | MultiLine | VScroll | WantReturn, 7, 18, 170, 60, nullptr),
    CTL(0xFFFF, Static, 0, 7, 84, 150, 8, u"&Image:"),
    CTL(3873, Edit, kEdit | ReadOnly, 7, 95, 170, 12, nullptr),
    CTL(3872, PushButton, kButton, 7, 111, 50, 14, u"&Modify..."),
    CTL(3871, OwnerDrawStatic, Border, 184, 18, 80, 80, nullptr),
    CTL(3874, PushButton, kButton, 184, 103, 50, 14, u"&Delete"),
    OK_BUTTON(160, 130),
    CANCEL_BUTTON(214, 130),
};

// Cancel is written out because it is 60 units wide here, to match the two buttons above it at
// 196. They end at 256, 7 units short of the dialog's 263.
const LxResControl kPrinterSetup[] = {
    CTL(0xFFFF, Static, 0, 7, 9, 30, 8, u"&Name:"),
    CTL(12712, ComboBox, kDropList, 40, 7, 150, 100, nullptr),
    CTL(12713, PushButton, kButton, 196, 7, 60, 14, u"&Properties..."),
    CTL(12730, PushButton, kButton, 196, 24, 60, 14, u"Set as &Default"),
    OK_BUTTON(142, 48),
    CTL(2, PushButton, kButton, 196, 48, 60, 14, u"Cancel"),
};

// The Alt letters have to differ within the dialog: Modify has the M, so the paper size option
// takes its A. The folder can be typed as well as picked with the button, since edit 1001 is not
// read-only; whatever reads it must cope with a path that does not exist.
const LxResControl kOptions[] = {
    CTL(0xFFFF, Static, 0, 7, 7, 250, 8, u"&Path to the folder containing the layout style:"),
    CTL(1001, Edit, kEdit, 7, 18, 196, 12, nullptr),
    CTL(1002, PushButton, kButton, 207, 17, 50, 14, u"&Modify..."),
    CTL(0xFFFF, Static, 0, 7, 38, 250, 8, u"&Camera used for taking pictures:"),
    CTL(1003, ComboBox, kDropList, 7, 49, 250, 80, nullptr),
    CTL(1004, CheckBox, TabStop, 7, 70, 250, 10, u"M&aintain paper size while editing when the layout style is changed"),
    CTL(1005, CheckBox, TabStop, 7, 84, 250, 10, u"Output &Directly to Printer Driver"),
    OK_BUTTON(153, 102),
    CANCEL_BUTTON(207, 102),
};

// There is no button, and the dialog has neither caption nor system menu, so the program itself
// must close it. The text of 5503 stands there until a real name is set.
const LxResControl kDecompressing[] = {
    CTL(5501, ProgressBar, Border, 7, 7, 180, 10, nullptr),
    CTL(5502, Static, 0, 7, 22, 180, 8, u"Decompressing data."),
    CTL(5503, Static, 0, 7, 33, 180, 8, u"FileName"),
};

// The four pictures start without an image and are 24 units apart. Their numbers skip 5229, so a
// loop from 5227 to 5231 has to allow for a control that isn't there.
const LxResControl kPictureList[] = {
    CTL(5310, Static, 0, 7, 7, 200, 8, u"Select the desired image."),
    CTL(5311, ListBox, kList, 7, 18, 200, 150, nullptr),
    PICTURE(5227, 0, 214, 18, 21, 20, 0),
    PICTURE(5228, 0, 214, 42, 21, 20, 0),
    PICTURE(5230, 0, 214, 66, 21, 20, 0),
    PICTURE(5231, 0, 214, 90, 21, 20, 0),
    OK_BUTTON(130, 174),
    CANCEL_BUTTON(184, 174),
};

// The host of the outside two-dimensional code control; creating it fails unless a control
// of that class is registered.
const LxResControl kCodeControlHost[] = {
    {9216, uint16_t(LxControlKind::Custom), 0, 0, 0, 0, 90, 93, nullptr,
     u"{2702FBCA-F0EB-4104-B34B-72653671DD26}", 0},
};

// PRINTER_BOX expands to four records; its button starts at 306 - 50 = 256 and ends at 306, inside
// the frame's edge at 313. The groups below keep gaps of 4 units: Copies ends at 145 + 28 = 173
// and the next starts at 177. With Cutting Page hidden, Print Range can rise by 28 + 4 = 32, from
// 253 to 221. Labels numbered 0xFFFF can't be told apart by number when a group is moved. Each
// spin must directly follow its edit, to which it is bound. The radio group 12051 to 12054 ends at
// label 12057, which carries Group.
const LxResControl kPrintLabel[] = {
    PRINTER_BOX(306, 220),
    CTL(0xFFFF, Static, 0, 7, 53, 40, 8, u"&Output:"),
    CTL(12025, ComboBox, kDropList, 50, 51, 110, 80, nullptr),
    CTL(0xFFFF, Static, 0, 7, 69, 60, 8, u"Opt&ions:"),
    CTL(12018, ListBox, kList | CheckList, 7, 79, 153, 60, nullptr),
    PICTURE(12080, 0, 166, 51, 147, 41, 0),
    // The groups stack in one column: a group the dialog hides lets the ones below move up.
    CTL(12030, GroupBox, 0, 7, 145, 306, 28, u"Copies"),
    CTL(0xFFFF, Static, 0, 14, 157, 40, 8, u"Num&ber:"),
    CTL(12031, Edit, kEdit | Number, 57, 155, 50, 12, nullptr),
    CTL(12032, Spin, 0, 107, 155, 10, 12, nullptr),
    CTL(12035, GroupBox, 0, 7, 177, 306, 40, nullptr),
    CTL(12036, CheckBox, TabStop, 14, 188, 70, 10, u"&Numbering:"),
    CTL(0xFFFF, Static, 0, 90, 189, 30, 8, u"&Count:"),
    CTL(12037, Edit, kEdit | Number, 122, 187, 40, 12, nullptr),
    CTL(12038, Spin, 0, 162, 187, 10, 12, nullptr),
    CTL(12040, CheckBox, TabStop, 14, 202, 150, 10, u"Reset to Original &Values after Printing"),
    CTL(12039, CheckBox, TabStop, 166, 202, 140, 10, u"Restart for &Each Record"),
    CTL(12045, GroupBox, 0, 7, 221, 306, 28, u"Cutting Page"),
    CTL(0xFFFF, Static, 0, 14, 233, 25, 8, u"F&rom:"),
    CTL(12046, Edit, kEdit | Number, 40, 231, 40, 12, nullptr),
    CTL(0xFFFF, Static, 0, 90, 233, 20, 8, u"T&o:"),
    CTL(12047, Edit, kEdit | Number, 110, 231, 40, 12, nullptr),
    CTL(12050, GroupBox, 0, 7, 253, 306, 52, u"Print Range"),
    CTL(12051, RadioButton, Group | TabStop, 14, 264, 100, 10, u"A&ll Contacts"),
    CTL(12052, RadioButton, 0, 120, 264, 100, 10, u"C&urrent Contact"),
    CTL(12053, RadioButton, 0, 14, 275, 100, 10, u"&Marked Contact(s)"),
    CTL(12054, RadioButton, 0, 120, 275, 100, 10, u"Contact Ran&ge"),
    CTL(12057, Static, Group, 24, 290, 25, 8, u"&From:"),
    CTL(12055, Edit, kEdit | Number, 50, 288, 35, 12, nullptr),
    CTL(12058, Static, 0, 92, 290, 16, 8, u"&To:"),
    CTL(12056, Edit, kEdit | Number, 110, 288, 35, 12, nullptr),
    CTL(12016, PushButton, kButton, 7, 311, 50, 14, u"Deta&ils..."),
    PRINT_BUTTON(209, 311),
    CANCEL_BUTTON(263, 311),
};

// Shares the printer box, the option button 12016 and the numbers 1 and 2 with kPrintLabel, so a
// change to one of those numbers concerns both dialogs. The radio buttons 12021, 12022 and 12026
// are one group, which the pictures between them don't break. Each picture is listed just before
// its button and names its own image.
const LxResControl kPrintStamp[] = {
    PRINTER_BOX(246, 170),
    CTL(12020, GroupBox, 0, 7, 50, 246, 52, u"Output"),
    PICTURE(12023, 0, 14, 62, 21, 20, 11220),
    CTL(12021, RadioButton, Group | TabStop, 38, 68, 60, 10, u"&ID Label"),
    PICTURE(12024, 0, 100, 62, 21, 20, 11221),
    CTL(12022, RadioButton, 0, 124, 68, 50, 10, u"&Stamp"),
    PICTURE(12027, 0, 176, 62, 21, 20, 11222),
    CTL(12026, RadioButton, 0, 200, 68, 50, 10, u"Test P&rint"),
    CTL(12070, GroupBox, 0, 7, 106, 246, 30, u"Option"),
    CTL(12066, Static, 0, 14, 119, 60, 8, u"&Document Type:"),
    CTL(12065, ComboBox, kDropList, 76, 117, 120, 80, nullptr),
    CTL(12016, PushButton, kButton, 7, 142, 50, 14, u"&Option..."),
    PRINT_BUTTON(149, 142),
    CANCEL_BUTTON(203, 142),
};

// The labels read as a sentence, with fixed words at the left and the numbered, empty labels 201
// to 203 filled in at run time. The dialog is modeless, so the program keeps running while it is
// open, and Cancel is its one button.
const LxResControl kPrinting[] = {
    CTL(0xFFFF, Static, 0, 7, 7, 40, 8, u"Printing"),
    CTL(201, Static, 0, 50, 7, 160, 8, nullptr),
    CTL(0xFFFF, Static, 0, 7, 18, 40, 8, u"on the"),
    CTL(202, Static, 0, 50, 18, 160, 8, nullptr),
    CTL(203, Static, 0, 50, 29, 160, 8, nullptr),
    CTL(12853, Static, 0, 7, 42, 203, 8, nullptr),
    CTL(12851, Static, 0, 7, 52, 203, 8, nullptr),
    CTL(12852, Static, 0, 7, 62, 203, 8, nullptr),
    CTL(12854, ProgressBar, Border, 7, 76, 203, 10, nullptr),
    CANCEL_BUTTON(84, 92),
};

// No control has number 1. Find Next is the default button instead, so Enter searches on rather
// than confirming the dialog, and Close, number 2, ends it.
const LxResControl kFind[] = {
    CTL(17219, Static, 0, 7, 9, 45, 8, u"Fi&nd What:"),
    CTL(17215, Edit, kEdit, 54, 7, 150, 12, nullptr),
    CTL(17220, GroupBox, 0, 7, 25, 197, 48, u"Options"),
    CTL(17210, CheckBox, TabStop, 14, 36, 180, 10, u"Match &Case"),
    CTL(17212, CheckBox, TabStop, 14, 47, 180, 10, u"Find Entire Fields &Only"),
    CTL(17213, CheckBox, TabStop, 14, 58, 180, 10, u"&Search Selected Cells Only"),
    CTL(0xFFFF, GroupBox, 0, 7, 77, 197, 40, nullptr),
    CTL(17218, PushButton, kButton, 14, 87, 90, 14, u"Select Found &Contacts"),
    CTL(17214, CheckBox, TabStop, 14, 104, 180, 10, u"&Mark found contacts"),
    CTL(17216, PushButton, kButton, 211, 7, 55, 14, u"Find F&irst"),
    CTL(17217, DefPushButton, kButton, 211, 24, 55, 14, u"&Find Next"),
    CTL(2, PushButton, kButton, 211, 41, 55, 14, u"Close"),
};

// The three keys repeat one block 42 units further down, with numbers that step by one: key 3 has
// combo box 17230 + 2 and radio buttons 17233 + 2 and 17236 + 2. Each Ascending button starts a
// group of its own; without that bit, choosing an order for one key would clear the choice of
// another. Group on the next combo box, and on OK after the last key, ends the group before it.
const LxResControl kSort[] = {
    CTL(17239, GroupBox, 0, 7, 7, 200, 38, u"Key &1"),
    CTL(17230, ComboBox, kDropList, 14, 19, 110, 100, nullptr),
    CTL(17233, RadioButton, Group | TabStop, 130, 18, 70, 10, u"&Ascending"),
    CTL(17236, RadioButton, 0, 130, 30, 70, 10, u"&Descending"),
    CTL(17240, GroupBox, 0, 7, 49, 200, 38, u"Key &2"),
    CTL(17231, ComboBox, kDropList | Group, 14, 61, 110, 100, nullptr),
    CTL(17234, RadioButton, Group | TabStop, 130, 60, 70, 10, u"A&scending"),
    CTL(17237, RadioButton, 0, 130, 72, 70, 10, u"D&escending"),
    CTL(17241, GroupBox, 0, 7, 91, 200, 38, u"Key &3"),
    CTL(17232, ComboBox, kDropList | Group, 14, 103, 110, 100, nullptr),
    CTL(17235, RadioButton, Group | TabStop, 130, 102, 70, 10, u"Ascendi&ng"),
    CTL(17238, RadioButton, 0, 130, 114, 70, 10, u"Descend&ing"),
    OK_BUTTON(214, 7),
    CANCEL_BUTTON(214, 24),
};

// The combo box uses DropDown rather than kDropList, so the user may also type a text that is not
// in its list, and code reading it can't rely on a selected entry.
const LxResControl kSeparatorReplacement[] = {
    CTL(0xFFFF, Static, 0, 7, 9, 140, 8, u"Original File Conversion &Stop Signal:"),
    CTL(17290, ComboBox, TabStop | DropDown | VScroll, 150, 7, 80, 80, nullptr),
    CTL(17293, ListView, TabStop | Border, 7, 24, 280, 140, nullptr),
    CTL(17294, CheckBox, TabStop, 7, 170, 200, 10, u"Make &Field Name the First"),
    OK_BUTTON(183, 186),
    CANCEL_BUTTON(237, 186),
};

// Neither combo box has entries here. The second line of text promises conditions that suit the
// field, so the list in 17322 has to be filled anew when the choice in 17323 changes.
const LxResControl kFilter[] = {
    CTL(0xFFFF, Static, 0, 7, 7, 230, 8, u"Specify the conditions for filtering and displaying the table."),
    CTL(0xFFFF, Static, 0, 7, 17, 230, 8, u"The conditions offered suit the type of the field."),
    CTL(0xFFFF, Static, 0, 7, 33, 40, 8, u"&Field:"),
    CTL(17323, ComboBox, kDropList, 50, 31, 130, 100, nullptr),
    CTL(0xFFFF, GroupBox, 0, 7, 49, 230, 48, u"Filter Conditions"),
    CTL(0xFFFF, Static, 0, 14, 62, 40, 8, u"&Value:"),
    CTL(17321, Edit, kEdit, 57, 60, 170, 12, nullptr),
    CTL(0xFFFF, Static, 0, 14, 79, 40, 8, u"&Condition:"),
    CTL(17322, ComboBox, kDropList, 57, 77, 170, 100, nullptr),
    OK_BUTTON(133, 104),
    CANCEL_BUTTON(187, 104),
};

// The instruction is 16 units high to give it room for two lines of 8. The list view, like the
// dialog's other contents, is 260 wide, leaving 7 units on each side of 274.
const LxResControl kImportFields[] = {
    CTL(0xFFFF, Static, 0, 7, 7, 260, 16, u"Assign the data fields in the file to be imported to the corresponding contact field in the Address Book."),
    CTL(0xFFFF, Static, 0, 7, 28, 100, 8, u"&Map Fields:"),
    CTL(17331, ListView, TabStop | Border, 7, 38, 260, 160, nullptr),
    OK_BUTTON(163, 204),
    CANCEL_BUTTON(217, 204),
};

// A value asked for by name: the name in the read-only text, the value in edit 17324.
#define VALUE_PROMPT(label, nameId)                              \
    CTL(0xFFFF, Static, 0, 7, 7, 60, 8, label),                  \
    CTL(nameId, Static, 0, 70, 7, 140, 8, nullptr),              \
    CTL(0xFFFF, Static, 0, 7, 23, 60, 8, u"&Value:"),            \
    CTL(17324, Edit, kEdit, 70, 21, 140, 12, nullptr),           \
    OK_BUTTON(106, 42),                                          \
    CANCEL_BUTTON(160, 42)

// Expands to six records. The name's label has no ampersand, so the one Alt key leads to the value
// edit.
const LxResControl kQueryParameter[] = {VALUE_PROMPT(u"Parameter:", 17325)};

// Differs from kQueryParameter in the label and in the name's number, 17327 instead of 17325. The
// value edit is 17324 in both, so the same code can read it.
const LxResControl kNewValue[] = {VALUE_PROMPT(u"Field:", 17327)};

// The Password bit masks the characters on screen; the text read back from the edit is the plain
// one. The prompt doesn't say which database is meant.
const LxResControl kDatabasePassword[] = {
    CTL(0xFFFF, Static, 0, 7, 9, 60, 8, u"&Password:"),
    CTL(17260, Edit, kEdit | Password, 70, 7, 140, 12, nullptr),
    OK_BUTTON(106, 28),
    CANCEL_BUTTON(160, 28),
};

// The record form's prototypes: the view copies their styles onto the controls it makes
// for each field.
const LxResControl kRecordForm[] = {
    CTL(17253, Static, 0, 7, 9, 80, 8, nullptr),
    CTL(17250, Edit, kEdit, 90, 7, 180, 12, nullptr),
    CTL(17252, Static, 0, 7, 25, 80, 8, nullptr),
    CTL(17251, CheckBox, TabStop, 90, 24, 180, 10, nullptr),
};

} // namespace

// Numbers rise down the table and none is repeated; a new dialog should keep to that. The sizes
// follow from the controls: in kZoom the buttons end at 93 + 50 = 143 and the list at 18 + 95 =
// 113, and a margin of 7 gives 150 by 120. The title of 5106 holds %s and must be formatted before
// use. Record 9008 is spelled out instead of using DIALOG, so a new font or font size in the macro
// has to be repeated there.
const LxResDialog g_cnresDialogs[] = {
    DIALOG(100, 0, 241, 152, nullptr, kAbout),
    DIALOG(128, LxDialogStyle::Child, 300, 12, nullptr, kDialogBar),
    DIALOG(362, kModal, 150, 120, u"Zoom", kZoom),
    DIALOG(371, LxDialogStyle::Caption | LxDialogStyle::SysMenu, 222, 89, nullptr, kSilenceableMessage),
    DIALOG(372, LxDialogStyle::Caption, 214, 69, nullptr, kImportProgress),
    DIALOG(377, kModal, 361, 217, u"Apply Layout Style", kLayoutStyle),
    DIALOG(480, kModal, 191, 175, u"Select Displayed Contact Fields", kDisplayedFields),
    DIALOG(481, kModal | LxDialogStyle::Modeless, 437, 308, u"Contact", kContact),
    DIALOG(482, kModal, 227, 194, u"Take Photo", kTakePhoto),
    DIALOG(483, kModal, 227, 194, u"Check Photo", kCheckPhoto),
    DIALOG(484, kModal, 260, 161, u"New", kOpening),
    DIALOG(485, kModal, 271, 151, u"User Information", kUserInformation),
    DIALOG(486, kModal, 263, 69, u"Printer Setup", kPrinterSetup),
    DIALOG(1000, kModal, 264, 123, u"Options", kOptions),
    DIALOG(5105, LxDialogStyle::Modeless, 194, 48, nullptr, kDecompressing),
    DIALOG(5106, kModal, 242, 195, u"Select %s", kPictureList),
    {9008, LxDialogStyle::Child | LxDialogStyle::Invisible, 0, 0, 90, 93, nullptr, kFont, 8, 0,
     sizeof(kCodeControlHost) / sizeof(kCodeControlHost[0]), kCodeControlHost},
    DIALOG(12003, kModal, 320, 332, u"Print", kPrintLabel),
    DIALOG(12004, kModal, 260, 163, u"Print", kPrintStamp),
    DIALOG(12850, LxDialogStyle::Caption | LxDialogStyle::Modeless, 217, 113, nullptr, kPrinting),
    DIALOG(17100, kModal, 273, 124, u"Find", kFind),
    DIALOG(17101, kModal, 271, 136, u"Sort", kSort),
    DIALOG(17102, LxDialogStyle::Child, 280, 40, nullptr, kRecordForm),
    DIALOG(17103, kModal, 217, 49, u"Database Password", kDatabasePassword),
    DIALOG(17106, kModal, 294, 207, u"Stop Signal Replacement", kSeparatorReplacement),
    DIALOG(17120, kModal, 244, 125, u"Filter", kFilter),
    DIALOG(17121, kModal, 217, 63, u"Enter Parameter Value", kQueryParameter),
    DIALOG(17123, kModal, 217, 63, u"New Record", kNewValue),
    DIALOG(17124, kModal, 274, 225, u"Fields to Import", kImportFields),
};

// Has to be worked out in this file, where the array's length is known; sizeof can't be applied to
// an array declared elsewhere without its bound. A new record is counted without further change.
const uint32_t g_cnresDialogCount = sizeof(g_cnresDialogs) / sizeof(g_cnresDialogs[0]);
