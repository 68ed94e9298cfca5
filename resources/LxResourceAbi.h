// The plain-data interface between the program and its resource library (libcnres.so).
// The library exports one C function, LX_RESOURCE_ENTRY, that answers a table of constant
// records; the program turns them into Qt objects (LxResourceLibrary). Nothing here owns
// memory: every pointer points into the library's read-only data and is valid while the
// library stays loaded. Texts are UTF-16 and end with a NUL.
#pragma once

#include <cstdint>

#define LX_RESOURCE_ENTRY "CnResGetTable"

inline constexpr uint32_t kLxResourceAbiVersion = 1;

// Codes shared by the library's records and the program's resource types.

// Menu item flags.
constexpr uint32_t MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
                   MF_SEPARATOR = 0x0800;

// Accelerator flags: without FVIRTKEY the key is a character code and the modifier bits are
// unused.
constexpr uint16_t FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;

// Virtual key codes the accelerator tables use (letters and digits are their ASCII codes).
constexpr uint16_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_PRIOR = 0x21,
                   VK_NEXT = 0x22, VK_DELETE = 0x2E, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B,
                   VK_SUBTRACT = 0x6D, VK_F1 = 0x70, VK_F3 = 0x72, VK_F5 = 0x74, VK_F12 = 0x7B;

// Kinds of dialog controls.
enum class LxControlKind : uint16_t {
    Static = 1,      // text label
    GroupBox,        // frame with a caption
    PushButton,
    DefPushButton,   // the default button
    CheckBox,        // automatic check box
    RadioButton,     // automatic radio button
    Edit,
    ComboBox,
    ListBox,
    TreeView,
    ListView,
    ProgressBar,
    Spin,            // up-down control bound to the control before it
    Picture,         // static showing bitmap or icon `imageId`
    OwnerDrawStatic, // static the dialog paints itself
    EtchedLine,      // horizontal etched separator
    Custom,          // control of window class `className`
};

// Styles of dialog controls.
namespace LxControlStyle {
constexpr uint32_t Group = 0x00000001, // starts a group (radio buttons, tab order)
    TabStop = 0x00000002,
    Hidden = 0x00000004,
    Disabled = 0x00000008,
    MultiLine = 0x00000010,
    ReadOnly = 0x00000020,
    Password = 0x00000040,
    VScroll = 0x00000080,
    DropDownList = 0x00000100, // combo box without an edit
    DropDown = 0x00000200,     // combo box with an edit
    Sorted = 0x00000400,
    WantReturn = 0x00000800,   // Enter makes a new line
    CheckList = 0x00001000,    // list box drawn as a check list
    AutoHScroll = 0x00002000,
    Centre = 0x00004000,
    Right = 0x00008000,
    Number = 0x00010000,       // digits only
    Notify = 0x00020000,       // static that reports clicks (links)
    Border = 0x00040000;
} // namespace LxControlStyle

// Styles of dialogs.
namespace LxDialogStyle {
constexpr uint32_t Child = 0x1, // a child window (dialog bar, hidden host)
    Invisible = 0x2,            // created without the visible style
    Caption = 0x4,              // has a title bar
    SysMenu = 0x8,
    ContextHelp = 0x10,
    Modeless = 0x20;
} // namespace LxDialogStyle

extern "C" {

struct LxResString {
    uint32_t id;
    uint32_t length; // code units, without the NUL
    const char16_t* text;
};

// Menu items are listed depth first; `level` is 0 for the items of the menu bar (or of the
// menu's pop-ups) and one more for each pop-up they sit in. Flags are MF_ values.
struct LxResMenuItem {
    uint16_t level;
    uint16_t flags;
    uint32_t id;
    const char16_t* text;
};

struct LxResMenu {
    uint32_t id;
    uint32_t count;
    const LxResMenuItem* items;
};

// `key` is a virtual key code with FVIRTKEY, else a character code.
struct LxResAccel {
    uint16_t flags;
    uint16_t key;
    uint32_t command;
};

struct LxResAccelTable {
    uint32_t id;
    uint32_t count;
    const LxResAccel* entries;
};

// `kind` is an LxControlKind, `style` LxControlStyle bits. Geometry is in dialog units.
struct LxResControl {
    uint32_t id;
    uint16_t kind;
    uint16_t reserved;
    uint32_t style;
    int16_t x, y, cx, cy;
    const char16_t* text;      // may be null
    const char16_t* className; // custom controls only, else null
    uint32_t imageId;          // bitmap or icon of a picture control, else 0
};

struct LxResDialog {
    uint32_t id;
    uint32_t style; // LxDialogStyle bits
    int16_t x, y, cx, cy;
    const char16_t* title; // may be null
    const char16_t* fontName;
    uint16_t fontSize;
    uint16_t reserved;
    uint32_t count;
    const LxResControl* controls;
};

// One picture: a bitmap (id = bitmap id), one image of an icon group or one image of a
// cursor group (id = group id). The pixels are a PNG file; `bitsPerPixel` is the colour depth
// the picture was drawn for (1, 4, 8, 24 or 32) and its palette has at most 2^depth colours.
struct LxResImage {
    uint32_t id;
    uint16_t width, height;
    uint16_t bitsPerPixel;
    uint16_t cellWidth, cellHeight; // the cells of an image strip; the whole picture otherwise
    int16_t hotX, hotY;             // cursors only
    uint32_t maskColour;            // COLORREF of the transparent colour, or 0xFFFFFFFF
    uint32_t size;
    const uint8_t* png;
};

struct LxResVersionString {
    const char16_t* key;
    const char16_t* value;
};

struct LxResVersion {
    uint16_t fileVersion[4];
    uint16_t productVersion[4];
    uint16_t language;
    uint16_t codePage;
    uint32_t count;
    const LxResVersionString* strings;
};

struct LxResTable {
    uint32_t abiVersion; // kLxResourceAbiVersion
    uint32_t size;       // sizeof(LxResTable)
    uint32_t stringCount;
    const LxResString* strings; // sorted by id, no duplicates
    uint32_t menuCount;
    const LxResMenu* menus;
    uint32_t acceleratorCount;
    const LxResAccelTable* accelerators;
    uint32_t dialogCount;
    const LxResDialog* dialogs;
    uint32_t bitmapCount;
    const LxResImage* bitmaps;
    uint32_t iconCount;
    const LxResImage* icons;
    uint32_t cursorCount;
    const LxResImage* cursors;
    const LxResVersion* version;
};

typedef const LxResTable* (*LxResGetTableFn)(void);

} // extern "C"
