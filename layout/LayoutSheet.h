// The paper and media settings of one page: the printer it is bound to, the tape chosen from
// that printer's tape list, size, margins, orientation, automatic length, monochrome display
// and the values the driver reports back. The sheet is the one place where layout lengths
// (1/720 inch) meet the printer's dots: it turns its settings into the printer's media
// setting and takes the driver's answer back (SyncWithPrinter). It also keeps the layout
// defaults of the settings profile.
#pragma once

#include "platform/Object.h"
#include "platform/LxTypes.h"
#include "printer/MediaSetting.h"
#include "platform/LxXmlElement.h"

#include <QString>

#include <cstdint>

class CArchive;
class CLXPrinter;
class CLayoutPackage;
class LxPageDocument;
struct _MODEL_INFO;

// Change masks of sheet changes (SetAttribute, SyncWithPrinter): the printer's media-change
// parts, which SyncWithPrinter passes on, and control bits of its own above them.
namespace LxSheetChange {
using namespace LxMediaChange;
constexpr DWORD PrinterPart = MediaId | Width | Length | Margins | Orientation | Form | LabelsAcross | LengthMode | Colors;
static_assert(PrinterPart == 0xF1F);
// What changes of the paper's size and of its rectangle report.
constexpr DWORD SizeChange = Width | Length | Margins | Orientation;
constexpr DWORD RectChange = Width | Length | Margins;
// Control bits of SyncWithPrinter.
constexpr DWORD KeepLength = 0x10000000;      // do not send the model's maximum length
constexpr DWORD SendMinMargins = 0x20000000;
constexpr DWORD StoreAutoLength = 0x40000000; // with SendOnly
constexpr DWORD SendOnly = 0x80000000;
}  // namespace LxSheetChange

// Types of CLayoutSheet::SetAttribute.
namespace LxSheetAttr {
enum : int {
    Length = 1,
    Width = 2,
    TopBottomMargin = 4,
    AutoLength = 8,
    Form = 16,            // the media id of a form
    Orientation = 32,
    Media = 128,          // the media id of a tape
    TopBottomMargin2 = 0x100,
    LeftRightMargin = 0x200,
    PaperRect = 0x400,    // value: const RECT*
    SizeRecord = 0x800,   // value: const CLayoutSheet::SizeRecord*
    WholeSheet = -1,      // value: const CLayoutSheet*
};
}

class CLayoutSheet : public CObject {
    DECLARE_SERIAL(CLayoutSheet)
public:
    // SetAttribute type 0x800: a size with its orientation rule.
    struct SizeRecord {
        RECT rect;
        int orientationMode = 2;  // 0 landscape, 1 portrait, 2 unchanged, 3 by the rectangle's shape
        BOOL autoLength = FALSE;
        BOOL matchFormat = FALSE;
    };

    // The layout defaults of the settings profile.
    struct Settings {
        COLORREF monoPaperColor = 0xFFFFFF;
        COLORREF monoInkColor = 0;
        BOOL showBkgrTheme = TRUE;
        BOOL showBkgrThemePreview = FALSE;
        int bkgrTheme = 0;
        BOOL autoLength = TRUE;
        int directPrint = 0;          // the value without its flag
        BOOL directPrintChosen = FALSE; // bit 0x10000000: the user chose it
        BOOL monoDraft = TRUE;
        int xBand = 1024;
        int yBand = 512;
    };

    // Bound to the current label printer of the printer list (chosen first when the list is
    // empty), with the model's media kind, monochrome display and margins.
    CLayoutSheet();
    ~CLayoutSheet() override;
    CLayoutSheet(const CLayoutSheet&) = delete;
    CLayoutSheet& operator=(const CLayoutSheet&) = delete;

    void Serialize(CArchive& ar) override;

    // ---- Virtual operations, in declaration order ---------------------------------------
    // Writes or reads the "style:paper" child of `parent`.
    virtual void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);
    // The empty cut-line record of older layouts.
    virtual void SerializeEmptyCutline(CArchive& ar);
    // Changes one setting; returns the change mask to pass to SyncWithPrinter, 0 when nothing
    // changed or the type is unknown. `value` carries a number or (types 0x400, 0x800, -1) a
    // pointer to a RECT, a SizeRecord or a sheet.
    virtual DWORD SetAttribute(int type, intptr_t value, BOOL resetMargins, const RECT* rect);
    // Sends the parts of the sheet the mask names to the printer and takes the driver's
    // answer back; the printer's result, 0 without a printer.
    virtual BOOL SyncWithPrinter(DWORD mask);
    // Each side kept between the printer's minimum margin and the side's limit; TRUE when
    // the margins changed. Nothing without a printer.
    virtual BOOL SetMargins(const RECT& requested);
    // The margins set to the rectangle and moved, keeping their sum, towards the minimum
    // margins; TRUE when they differ from the rectangle.
    virtual BOOL AdjustMargins(const RECT& rect);
    virtual QString GetMediaName();

    // ---- Geometry ---------------------------------------------------------------------
    void CopyFrom(const CLayoutSheet& other);
    // (0, 0, width, height) in portrait, (0, 0, height, width) in landscape.
    void GetPaperRect(RECT& out) const;
    // FALSE, the rectangle left alone, when all four margins are 0; landscape turns the
    // margins a quarter.
    BOOL DeflateByMargins(RECT& rect, const RECT& margins) const;
    void GetLabelRect(RECT& out, const RECT& paper) const;
    // Sets one side (0 left, 1 top, 2 right, 3 bottom, turned in landscape) through
    // SetMargins; the value kept, -1 for a side above 3.
    int SetMargin(int side, int value);
    void GetMarginLimits(int side, int& minimum, int& maximum) const;
    // The model's extents (minimum width, minimum length, maximum width, maximum length) in
    // 1/720 inch; empty without a model.
    void GetPrinterSizeLimits(RECT& out) const;
    void GetPaperSizeRange(RECT* smallest, RECT* largest) const;
    // The smallest paper of an automatic-length sheet.
    void GetMinimumPaperSize(RECT& rect) const { GetPaperSizeRange(&rect, nullptr); }
    // The settings of the margin family (what a sheet moved to another printer resets).
    void ResetMargins(BOOL all);

    // ---- Printer ----------------------------------------------------------------------
    const _MODEL_INFO* GetModelInfo() const;
    DWORD GetModelFlags() const;
    QString GetPrinterName() const;
    SIZE GetPrinterResolution() const;
    // Switches the printer's resolution; returns the old one.
    SIZE ChangePrinterResolution(SIZE resolution);
    BOOL HasPrinterDriverKind() const;

    // Model tests; all false without a usable model block.
    BOOL IsMedia04Model0or4() const;
    BOOL IsMedia04Model5() const;
    BOOL IsMedia04Model7() const;
    BOOL IsMedia04Model8() const;
    BOOL IsMedia04NotAG() const;
    BOOL IsMedia10Model5or8() const;
    BOOL IsMedia10Flagged() const;
    BOOL CanShowBackgroundTheme() const;
    int GetMarginRule() const;

    // The id of the nearest die-cut tape to the paper size, 0 when none.
    DWORD FindNearestFormat(LONG paperWidth, LONG paperLength) const;
    DWORD GetTapeEntryFlags(DWORD id) const;

    // ---- Profile ----------------------------------------------------------------------
    static Settings& GetSettings();
    static void LoadLayoutSettings();
    static void SaveLayoutSettings();
    // The saved default size ("SheetSize") of new layouts, then a sync with the printer.
    void LoadDefaultSize();
    void SaveDefaultSize() const;
    // The band size of banded printing.
    SIZE GetPrintBandSize() const;

    // ---- Fields, in declaration order (lengths in 1/720 inch) --------------------------
    CLXPrinter* printer = nullptr;  // owned by the printer list
    DWORD format = 0;               // media id of the chosen tape, 0 none
    WORD media = 2;                 // media kind: 0 and 4 tapes, 10 stamps
    int width = 680;                // across the feed
    int height = 1984;              // along the feed
    RECT margins;                   // left/right across the tape, top/bottom along it
    BOOL orientation = 0;           // 1 portrait, 0 landscape
    BOOL tapeOption = 0;
    BOOL autoLength = 0;
    BOOL monochromeDisplay = 1;
    COLORREF paperColor = 0xFFFFFF;
    COLORREF paperInk = 0;
    int workFlag = 0;
    int split = 1;
    int backgroundTheme = 0;
    DWORD tapeFlags = 0;
    DWORD spare = 0;
    int fixedLength = 0;
    RECT printArea;
    RECT minMargins;
    RECT printArea2;
    RECT labelArea;                 // x, y, width, height

private:
    void BindCurrentPrinter();
    // Binds the printer a stored sheet names, or the current one, as the document's flags say.
    void BindStoredPrinter(DWORD storedModel, const QString& storedName, LxPageDocument* doc);
    bool AnyMedia04Test() const;
    char ModelChar(int index) const;
};
