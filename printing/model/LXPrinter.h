// A label printer: a printer queue with the maker's media model. Its tables (tapes, feeds,
// model block) come from the printer's model description; its current media setting is
// what the driver's device mode describes. Page sheets point to one CLXPrinter of the printer
// list and read its fields directly.
#pragma once

#include "printing/model/MediaSetting.h"
#include "printing/model/ModelInfo.h"
#include "printing/model/Printer.h"

#include <QString>

#include <memory>
#include <vector>

class LxPrinterDescription;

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
    // model code) and builds every table. False when no installed printer answers or its
    // description is unusable.
    BOOL Open(const QString& displayName, DWORD modelHint = 0);
    // Releases the tables and returns to the unopened state.
    void Close();
    // A new printer copying this one (the worker and the set-up pages work on copies).
    std::unique_ptr<CLXPrinter> Clone() const;
    // Copies the whole state except the driver value, the length adjustment and the automatic
    // special-tape flag, which a copy starts afresh with.
    CLXPrinter& CopyFrom(const CLXPrinter& source);

    // The model block while the tables are loaded, else null.
    _MODEL_INFO* GetModelInfo() { return (m_dwTablesState & LxTablesState::Loaded) ? &m_modelInfo : nullptr; }
    const _MODEL_INFO* GetModelInfo() const
    {
        return (m_dwTablesState & LxTablesState::Loaded) ? &m_modelInfo : nullptr;
    }
    // The opened printer's name; empty when not opened.
    QString GetPrinterName() const;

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
    void UpdatePortName();
    // Sets the device-mode copies when 1 <= n <= the copies limit (n > 1 only for models with
    // copies).
    BOOL SetCopies(int n);
    // The media id of the tape matching what the printer reports as loaded: width and length
    // in millimetres (length 0 for continuous tape) and the detected media type.
    WORD FindTapeId(int widthMm, int lengthMm, int mediaType) const;

    // Tape look-ups.
    // The tape with that id, else an all-zero record.
    _TAPELIST FindTape(WORD mediaId) const;
    const _TAPELIST* FindTapeEntry(WORD mediaId) const;
    // The tape with that id (redirected to its paper id when that differs and is not 0), else
    // the first tape.
    _TAPELIST FindTapeOrFirst(WORD mediaId) const;
    _TAPELIST FirstVisibleTape() const;
    // Nearest tape: mode 4 compares width and length, otherwise length counts only for
    // die-cut tapes (and not at all without a length). Ties go to the earlier tape.
    BOOL FindClosestTape(LONG width, LONG length, DWORD mode, _TAPELIST* out, int labelsAcross,
                         DWORD excludedFlags) const;
    WORD FindTapeIdBySize(LONG width, LONG length) const;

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
    _MODEL_INFO m_modelInfo;
    DWORD m_dwReserved[2] = {0, 0};
    DWORD m_dwLengthAdjust = 0;    // per mille stretch along the feed when printing
    DWORD m_dwAutoSpecialTape = 1;

private:
    // The model block, tapes and feeds from the description.
    BOOL LoadDriverInfo(const LxPrinterDescription& description);
    // The print origin and printable offset, at the current resolution.
    void ReadOffsets(const LxPrinterDescription& description);
    BOOL ReadTables(const LxPrinterDescription& description);
    // The model block of a printer of another maker.
    void InitGenericModel(const LxPrinterDescription& description);
    void ComputeExtents();
    void ReadInitialMedia(const LxPrinterDescription& description);
    bool Validate(DWORD mask, _MEDIA_SETTING& setting) const;
};
