// Numeric codes shared by every layout object class: the integer query codes, the attribute
// groups by which styles move between objects and defaults panels, the draw flags, and the
// enumerations stored in the object fields.
#pragma once

#include "platform/LxTypes.h"

// Query codes of CLxObj::Query. The protocol stays integer-coded: a class answers the codes it
// knows and passes every other code to its base class. The parameter's meaning depends on the
// code (see each entry).
namespace LxQuery {
enum Code : int {
    Usable = 1,               // is the object usable here
    ImageDetail = 2,          // image detail lookup (parameter selects)
    IsRasterPicture = 3,
    AutoContentReplaceable = 4,
    DisplayRect = 5,          // out: RECT*
    MemberChanged = 6,        // recompute a container after a member changed
    TextEditing = 10,
    TextHasSelection = 11,
    HoldsNumbering = 12,
    CanMakeNumberArea = 13,
    MergeKinds = 14,          // accepted merge-field kinds as a mask
    HasMergeField = 15,
    IsEmpty = 16,             // parameter 1: tables check every cell
    KeepsOwnPicture = 17,
    ImageStatistics = 18,
    PointOnEditablePart = 19, // out: POINT*
    TableCell = 20,           // parameter 0, 1, 2 or 3; out: LxTableCellQuery* for 1 and 2
    ApplyPendingFit = 21,
    ContentKind = 22,
    PlaceholderState = 23,
    IsTable = 24,
    SourceName = 25,          // out: QString*
    KeepsAspect = 26,
    AcceptsClipboard = 27,    // parameter: format; out: int* length
    HandlesDoubleClick = 28,
    Code29 = 29,              // tables and cable labels answer 0, as the base does; nothing asks it
    IniExportKind = 30,       // parameter: export flags
    ContentExchangeable = 31,
    TextNumberingState = 32,
    Supported = 33,
    Code34 = 34,              // barcode, arranged text, date-time, calendar, image answer 1; nothing asks it
    SavablePackage = 36,      // worth saving (package, archives of version 80 and later)
    ReplaceAfterLoad = 37,    // parameter: CLxObj** list slot; see CLxObj::QueryReplace
    CableLabelPart = 38,
    LinkStatus = 39,          // parameter: link ID or 0
    ReplaceAfterSave = 40,    // parameter: CLxObj** list slot
    SavableOldArchive = 41,   // worth saving in archives older than version 80
    IsBitmap = 42,
    RunHoldsObject = 43,
};
}

class CLxObj;

// The record of LxQuery::TableCell with parameters 1 (the object in the cell) and 2 (whether
// the code is a cell code): the cell code goes in, the cell's object comes out.
struct LxTableCellQuery {
    int cellCode = 0;
    CLxObj* object = nullptr;
};

// Answers of LxQuery::ContentKind.
namespace LxContentKind {
// Barcode is shared by art text and arranged text, Image by every image-like object.
enum : int { None = 0, Table = 65, Frame = 71, Image = 85, Barcode = 197, Text = 229 };
}

// Answers of LxQuery::IniExportKind: the kind of section an object is exported to.
namespace LxIniKind {
enum : int { Text = 1, Image = 2, None = 4, Barcode = 1024, Barcode2D = 1026 };
}

// The answer of LxQuery::ContentExchangeable from an object whose content may be exchanged.
namespace LxContentExchange {
enum : int { Exchangeable = 1025 };
}

// Colour kinds of CLxObj::GetColor and SetColor; any other kind means the background.
namespace LxColorKind {
enum : int { Brush = 1, Pen = 2, Background = 3 };
}

// Kinds of CLxObj::GetDisplayName.
namespace LxDisplayName {
enum : int {
    TypeName = 0,
    PresetName = 2,      // the preset name of the object's ID
    MergeSource = 3,     // the merge field's stored text (text objects)
};
}

// Attribute groups: one bit mask shared by objects and defaults panels.
namespace LxAttr {
enum : UINT {
    Brush = 0x01,
    Pen = 0x02,
    Other04 = 0x04,       // tested by subclasses for their own attributes
    Colors = 0x08,
    DrawMode = 0x10,
    Rotation = 0x20,
    Arrows = 0x40,
    Other1000 = 0x1000,
    Other2000 = 0x2000,
    // The request for every group when loading from or storing to a panel.
    AllPanelGroups = 0x5B,
    ObjectBase = 0x307F,  // what the object base answers
    PanelBase = 0x305F,   // what the base panel supports (no rotation)
    RequestAll = 0x80000000,
};
}

// Draw flags passed from the document's drawing loop to every Draw.
namespace LxDraw {
enum : DWORD {
    DottedFrame = 0x1,
    MergeMark = 0x8,
    NoDecorations = 0x20,
    MonoMask = 0x40,
    PenCorrection1 = 0x80,
    MaskSecondPass = 0x100,
    DirectPrint = 0x200,
    OutlinePrint = 0x800,
    LinkBadge = 0x80000,
    PenCorrection2 = 0x100000,
    CallerDefault = 0x400000,
};
}

// Fill kinds, kept in step with the brush style.
namespace LxFill {
enum : int { None = 0, Pattern = 1, PicturePattern = 2 };
}

// Anchor and handle codes.
namespace LxAnchor {
enum : int { Nowhere = 0, TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight, Center };
}

namespace LxLink {
enum : int { None = 0, Child = 1, Parent = 2, ParentChild = 3 };
}

namespace LxFlip {
enum : int { None = 0, Horizontal = 1, Vertical = 2, HorizontalVertical = 3 };
}

// Lock bits.
namespace LxLock {
enum : int { User = 1, Created = 2, NoPick = 4 };
}

// Template merge value: target << 24 | type << 16 | identifier.
namespace LxTemplateMerge {
enum Target : int { LabelList = 0, AddressBook = 1, Database = 2, UserInfo = 3 };
enum Type : int { NoType = 0, UserDef = 1, Preset = 2, Field = 3 };
constexpr int Make(int target, int type, int id) { return int((UINT(target) << 24) | (UINT(type & 0xFF) << 16) | UINT(id & 0xFFFF)); }
constexpr int TargetOf(int v) { return int((UINT(v) >> 24) & 0xFF); }
constexpr int TypeOf(int v) { return int((UINT(v) >> 16) & 0xFF); }
constexpr int IdOf(int v) { return int(UINT(v) & 0xFFFF); }
}

// Keyword lists of the package format: the n-th name of a list stands for value n.
namespace LxKeywords {
inline constexpr char16_t PenStyle[] = u"SOLID,DASH,DOT,DASHDOT,DASHDOTDOT,NULL,INSIDEFRAME,USERSTYLE,ALTERNATE";
inline constexpr char16_t BrushStyle[] =
    u"SOLID,NULL,HATCHED,PATTERN,INDEXED,DIBPATTERN,DIBPATTERNPT,PATTERN8X8,DIBPATTERN8X8,MONOPATTERN";
inline constexpr char16_t Hatch[] = u"HORIZONTAL,VERTICAL,FDIAGONAL,BDIAGONAL,CROSS,DIAGCROSS";
inline constexpr char16_t DrawingMode[] =
    u"0,BLACK,NOTMERGEPEN,MASKNOTPEN,NOTCOPYPEN,MASKPENNOT,NOT,XORPEN,NOTMASKPEN,MASKPEN,NOTXORPEN,NOP,"
    u"MERGENOTPEN,COPYPEN,MERGEPENNOT,MERGEPEN,WHITE";
inline constexpr char16_t Anchor[] = u"NOWHERE,TOPLEFT,TOP,TOPRIGHT,LEFT,RIGHT,BOTTOMLEFT,BOTTOM,BOTTOMRIGHT,CENTER";
inline constexpr char16_t LinkStatus[] = u"NONE,CHILD,PARENT,PARENTCHILD";
inline constexpr char16_t Flip[] = u"NONE,HORIZONTAL,VERTICAL,HORIZONTAL_VERTICAL";
inline constexpr char16_t TemplateMergeTarget[] = u"LABELLIST,ADDRESSBOOK,DATABASE,USERINFO";
inline constexpr char16_t TemplateMergeType[] = u"NONE,USERDEF,PRISET,FIELD";
inline constexpr char16_t BackgroundKind[] = u"NONE,TEXT,IMAGE";
}
