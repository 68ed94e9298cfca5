// A label printer: a printer queue with the maker's media model. Its tables (tapes, feeds,
// model block) come from the printer's model description; its current media setting is
// what the driver's device mode describes. Page sheets point to one CLXPrinter of the printer
// list and read its fields directly.
#pragma once

#include "printer/LxColorTable.h"
#include "printer/MediaSetting.h"
#include "printer/ModelInfo.h"
#include "printer/Printer.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class LxPrintTarget;
class LxPrinterDescription;
class QWidget;

// Bits of CLXPrinter::m_dwTablesState.
namespace LxTablesState {
constexpr DWORD Loaded = 0x1;     // the model's tables are loaded
constexpr DWORD Opened = 0x10;    // opening completed
}  // namespace LxTablesState

class CLXPrinter : public CPrinter {
public:
    CLXPrinter();
    ~CLXPrinter() override;

    // Opens the printer of that name (with a model hint: the installed printer reporting that
    // model code) and builds every table. A name with the special-tape suffix opens the queue
    // without it in special-tape mode. False when no installed printer answers or its
    // description is unusable.
    BOOL Open(const QString& displayName, DWORD modelHint = 0);
    // Releases the tables and returns to the unopened state.
    void Close();
    // A new printer copying this one (the worker and the set-up pages work on copies).
    std::unique_ptr<CLXPrinter> Clone() const;
    // Copies the whole state except the driver value, the colour tables, the length
    // adjustment and the automatic special-tape flag, which a copy starts afresh with.
    CLXPrinter& CopyFrom(const CLXPrinter& source);

    // The model block while the tables are loaded, else null.
    _MODEL_INFO* GetModelInfo() { return (m_dwTablesState & LxTablesState::Loaded) ? &m_modelInfo : nullptr; }
    const _MODEL_INFO* GetModelInfo() const
    {
        return (m_dwTablesState & LxTablesState::Loaded) ? &m_modelInfo : nullptr;
    }
    // The opened printer's name; empty when not opened.
    QString GetPrinterName() const;

    // Runs the driver's properties dialog over the device mode and keeps the tables in step
    // with what it changed; returns the dialog's result.
    int EditProperties(QWidget* parent);
    // The print target of a print job: options and print length written first; its pages
    // start at the printable corner the print offsets give.
    std::unique_ptr<LxPrintTarget> CreatePrintDialogDC();

    // A copy of the current setting with the margins and areas of its tape; FALSE for a null
    // record or an unknown media id (the copy is made all the same then).
    BOOL GetMediaSetting(_MEDIA_SETTING* setting);
    // Applies the parts of the setting that the mask names and the model accepts, and hands
    // the resulting setting back in the record; FALSE (the record then holding the current
    // setting) when the setting is invalid.
    BOOL SetMediaSetting(DWORD mask, _MEDIA_SETTING* setting);
    // Rebuilds the current setting from the device mode.
    BOOL SyncFromDevMode();
    // The display name of the tape with the media id, else of the nearest tape.
    BOOL GetTapeName(QString& name, BOOL inch, LONG width, LONG length, int labelsAcross, WORD mediaId) const;
    // Switches to one of the listed resolutions and rescales the printer's own values.
    BOOL SetResolution(SIZE resolution);
    // Re-reads the port name from the printer's description.
    void UpdatePortName() override;
    // Sets the device-mode copies when 1 <= n <= the copies limit (n > 1 only for models with
    // copies).
    BOOL SetCopies(int n);
    // The media id of the tape matching what the printer reports as loaded: width and length
    // in millimetres (length 0 for continuous tape) and the detected media type. 0 for an
    // empty tape table and for a size no tape of the table has.
    WORD FindTapeId(int widthMm, int lengthMm, int mediaType) const;

    // Sets the length of the following pages and the cut code (0 to 3) and resets the target;
    // null when nothing needed a reset or the target refused.
    LxPrintTarget* ResetPageDC(LxPrintTarget* target, DWORD pageLength, int cutCode);
    // The lead margin and the feed margin the print loop applies to a page.
    std::pair<DWORD, DWORD> GetPrintOffsets() const;

    // Options: the chosen options (only supported ones; "Cut at end" is stored as chain
    // printing switched off).
    BOOL SetOptions(DWORD requested);
    // The print length in dots, clamped to the model's bounds.
    BOOL SetPrintLength(DWORD length);
    DWORD ReadOptionsFromDevMode();
    void WriteOptionsToDevMode();
    BOOL WritePrintLength();
    void ReadPrintLength();

    // Colours: the colours of two driver indexes (outputs untouched when not found) and the
    // driver indexes of two colours (left as they were when not found).
    void GetColorsByIndex(BYTE inkIndex, BYTE paperIndex, COLORREF* ink, COLORREF* paper);
    void GetColorIndexes(COLORREF ink, COLORREF paper, BYTE* inkIndex, BYTE* paperIndex);
    // Fills the items from the colour table: mode 0 by index, 1 by colour. TRUE when every
    // item given was found.
    BOOL LookupMediaColors(_MEDIA_COLOR_ITEM* ink, _MEDIA_COLOR_ITEM* paper, int mode);

    // Reads the driver's tables: the whole model, or the flags, tapes, extras, feeds and
    // margins again (after a resolution or a length-mode change).
    BOOL LoadDriverInfo();
    BOOL ReloadDriverTables();
    // The forms of the private block.
    void ReadForms();
    // The resolution estimated from the first tape's dots and 0.1 mm: the nearest listed one
    // (the later of equals), or rounded to tens without a list.
    void ChooseResolutionFromTapes();

    // Tape look-ups.
    // The tape with that id, else an all-zero record.
    _TAPELIST FindTape(WORD mediaId) const;
    const _TAPELIST* FindTapeEntry(WORD mediaId) const;
    // The tape with that id (redirected to its paper id when that differs and is not 0), else
    // the first tape (an all-zero record for an empty table).
    _TAPELIST FindTapeOrFirst(WORD mediaId) const;
    _TAPELIST FirstVisibleTape() const;
    // The tape of that paper id and labels across (257 and 258 with 2 to 4 labels stand for
    // 259 to 262); else the first tape.
    _TAPELIST FindTapeByPaper(WORD paperId, int labelsAcross) const;
    // Nearest tape: mode 4 compares width and length, otherwise length counts only for
    // die-cut tapes (and not at all without a length). Ties go to the earlier tape.
    BOOL FindClosestTape(LONG width, LONG length, DWORD mode, _TAPELIST* out, int labelsAcross,
                         DWORD excludedFlags) const;
    WORD FindTapeIdBySize(LONG width, LONG length) const;
    // The form with that id, else an all-zero record.
    _FORM FindForm(WORD formId) const;
    // From the last feed to the first: the first whose margin is at most the smaller margin,
    // or whose code is at most the code; else an all-zero record.
    _FEED FindFeedByMargin(LONG margin1, LONG margin2) const;
    _FEED FindFeedByCode(int code) const;

    // ---- Fields, in declaration order after the CPrinter part --------------------------
    DWORD m_dwTablesState = 0;     // LxTablesState
    QString m_strInfoLibrary;      // the model description file
    _MEDIA_SETTING m_mediaSetting; // the current setting
    DWORD m_dwSupportedOptions = 0;
    DWORD m_dwChosenOptions = 0;
    DWORD m_dwDevModeOptions = 0;
    DWORD m_dwPrintLength = 0;
    DWORD m_dwInfoFlags = 0;
    DWORD m_dwExtFlags = 0;
    std::vector<_FEED> m_feeds;
    POINT m_printOriginOffset;     // dots
    POINT m_printableOffset;       // dots
    WORD m_wIndex276 = 0;
    WORD m_wDefaultMediaKind = 0;
    DWORD m_dwMediaFromForm = 0;
    DWORD m_dwLastPageLength = 0;
    DWORD m_dwContextReset = 0;
    std::vector<_MEDIA_COLOR_ITEM> m_inkColors;
    std::vector<_MEDIA_COLOR_ITEM> m_paperColors;
    LxColorTable m_colorTable;     // the driver's own
    const LxColorTable* m_pActiveColorTable = nullptr;
    _MODEL_INFO m_modelInfo;
    DWORD m_dwReserved[2] = {0, 0};
    DWORD m_dwLengthAdjust = 0;    // per mille stretch along the feed when printing
    DWORD m_dwAutoSpecialTape = 1;

private:
    BOOL ReadTables(const LxPrinterDescription& description);
    void ReadOffsets(const LxPrinterDescription& description);
    // The model block of a printer of another maker.
    void InitGenericModel(const LxPrinterDescription& description);
    void ComputeExtents();
    // The model block's resolution, copies and orientation from the capabilities.
    void ApplyCapabilitiesToModel();
    // The media setting as opening leaves it.
    void ReadInitialSetting();
    // Everything read again after the driver's dialog changed the resolution or the mode.
    void RebuildTables(bool renameForSpecialTape);
    // Forms, options and print length after the driver's information was loaded.
    void FinishTables();
    bool Validate(DWORD mask, _MEDIA_SETTING& setting) const;
    bool HasBlock() const { return (m_dwInfoFlags & 0x800000) && m_devMode.block.valid; }
    bool HasExtension() const { return HasBlock() && m_devMode.block.extensionValid; }
    // The media written into the private block (print-time values), then options and print
    // length.
    void WriteMediaToBlock();
    // The shortest length the driver accepts for a paper, dots.
    DWORD DriverMinimumLength(const _TAPELIST& tape) const;
    const LxColorTable& ActiveColorTable();
};
