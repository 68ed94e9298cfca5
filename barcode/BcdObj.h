// The layout object that shows one barcode symbol: a linear barcode, the postal customer
// barcode or a two-dimensional symbol. It keeps one settings record per symbology family, so
// that switching the protocol loses none of them, and its data is its own text or, bound to a
// merge field, the current merge value. Every change of data, protocol or settings rebuilds
// the symbol; the built symbol is never stored.
#pragma once

#include "barcode/BcdAztecData.h"
#include "barcode/BcdData.h"
#include "barcode/BcdDataMatrixData.h"
#include "barcode/BcdGs1CompositeData.h"
#include "barcode/BcdMaxiCodeData.h"
#include "barcode/BcdModuleMatrix.h"
#include "barcode/BcdPdf417Data.h"
#include "barcode/BcdQrCodeData.h"
#include "barcode/BcdRssData.h"
#include "barcode/BcdStyleData.h"
#include "layout/LxObj.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CBcdPanel;
class LxBarcodeEngine;
class LxCode2D;
class LxFont;

// One PDF417 symbol, or the two-dimensional part of a GS1 Composite symbol: up to 90 rows of
// at most 600 modules, each row at a multiple of 75 bytes, module x in bit x % 8 (least
// significant first) of byte x / 8.
struct _PDFCELL {
    static constexpr int MaxRows = 90;
    static constexpr int RowBytes = 75;

    int32_t rows = 0;
    int32_t width = 0;  // in modules
    uint8_t bits[6752] = {};

    bool Dark(int x, int row) const { return (bits[row * RowBytes + x / 8] >> (x % 8)) & 1; }
};
static_assert(sizeof(_PDFCELL) == 6760);

// Protocol codes and data states of barcode objects.
namespace LxBcd {
enum Protocol : int {
    Code39 = 0,
    Itf25 = 1,
    UpcA = 2,
    UpcE = 3,
    Ean13 = 4,
    Ean8 = 5,
    Codabar = 6,
    Code128 = 7,
    Ean128 = 8,
    Postnet = 9,
    LaserBarcode = 10,
    Isbn2 = 11,
    Isbn5 = 12,
    DataBar = 18,
    Customer = 269,
    Pdf417 = 782,
    QrCode = 783,
    DataMatrix = 784,
    MicroQr = 785,
    MaxiCode = 787,
    Gs1Composite = 788,
    Aztec = 789,
    NoProtocol = 255,  // the defaults' value when none was chosen
};
// Protocols whose data is handled as two-dimensional or postal data.
constexpr int TwoDimensionalBit = 0x100;
constexpr bool IsWideProtocol(int protocol)
{
    return protocol == QrCode || protocol == MicroQr;
}

enum State : int {
    Empty = 239,  // the bound merge value is empty
    Invalid = 255,
    WrongCheckDigit = 223,
    RebuildFailed = 207,
};
}  // namespace LxBcd

class CBcdObj : public CLxObj {
    DECLARE_SERIAL(CBcdObj)
public:
    static constexpr int kNumberingRanges = 250;
    static constexpr int kCustomerCodeBytes = 100;
    static constexpr int kMaxSeries = 16;
    // The largest matrix symbol the code layer may hand over: 177 rows of 23 bytes.
    static constexpr int kSymbolBytes = 4071;
    static constexpr int kSymbolRowBytes = 23;

    CBcdObj();
    explicit CBcdObj(const RECT& rect);
    ~CBcdObj() override;
    CBcdObj(const CBcdObj&) = delete;
    CBcdObj& operator=(const CBcdObj&) = delete;

    // ---- Overrides of the object contract ------------------------------------------------
    void GetTypeName(QString& name) const override;
    CLxPanel* GetPanel() const override;
    UINT GetCapabilities(UINT mask) const override;
    int LoadStyleFromPanel(UINT mask, int unused = 0, CLxPanel* panel = nullptr) override;
    LxObjPtr Clone() override;
    int Query(int code, intptr_t param, void* out) override;
    void GetText(QString& text) const override;
    void SetText(const QString& text, int flag) override;
    QString GetDisplayName(int kind) const override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    BOOL InsertUserInfo() override;

    using CLxObj::CopyFrom;
    // Every setting and the data; rebuilds when the own text is not empty.
    void CopyFrom(const CBcdObj& source);

    // Clears the built symbol, the numbering and the data and takes the defaults' settings.
    void ResetSymbol();
    void LoadCharacterRanges();

    // ---- Symbol building -----------------------------------------------------------------
    void BuildSymbol();
    // Builds the symbol (the build charges the symbol budget of the operation in progress):
    // false when the budget refused it, and the symbol is left failed and unbuilt.
    bool BuildWithinBudget();
    // What a build the budget refused leaves: nothing built from earlier data stands for it.
    void RefuseOverBudget();
    // After resizing a QR Code or Aztec Code symbol: the data state becomes the protocol, or
    // 207 when the build failed.
    int RebuildSymbol();

    // Non-zero when the data is usable; `prepared` then holds what the builder encodes.
    BOOL PrepareData(int protocol, const QByteArray& data, QByteArray& prepared, int mode, int startStop, int kind,
                     BOOL add01);
    BOOL PrepareLinearData(int protocol, const QByteArray& data, QByteArray& prepared, int mode, BOOL doubleByte,
                           BOOL hasMergeField, int startStop) const;

    // 0 failed, 1 built; BuildLinear answers 2 for a wrong typed check digit.
    int BuildLinear(QByteArray data);
    int BuildCustomerBarcode(QByteArray data);
    int BuildRss(QByteArray data);
    int BuildGs1Composite(QByteArray data);
    int BuildPdf417(const QByteArray& data);
    int BuildQrCode(QString data);
    int BuildDataMatrix(QByteArray data);
    int BuildMaxiCode(QByteArray data);
    int BuildAztecCode(QByteArray data);

    // The length of a linear symbol with its quiet zones, in device units.
    int GetSymbolLength(int modules, int moduleWidth, double scale) const;
    // Removes the bytes of 127 or more from the engine's human-readable text.
    void StripHighCharsFromText();

    // The barcode defaults panel, made on first use.
    static CBcdPanel* DefaultsPanel();
    // The linear engine the panel bound; null when there is none.
    static const LxBarcodeEngine* Engine();

    int Protocol() const { return m_style.Protocol; }
    int DataState() const { return m_pBcdData->protocol; }
    // Why the last build was refused, in the encoder's words (kept in the engine record's
    // text); empty when the symbol was built or the encoder gave no reason.
    QByteArray StateMessage() const;
    const _BCDDATA& EngineRecord() const { return *m_pBcdData; }
    // Module x of row y of matrix symbol i of the series; light outside it.
    bool ModuleAt(int symbol, int x, int y) const;
    const uint8_t* CustomerCodes() const { return m_pCustomerCodes.get(); }
    bool HasMergeField() const { return m_pMergeField != nullptr; }

    // ---- Fields, in declaration order ----------------------------------------------------
    WORD m_nVersion = 2;
    // "0", "9", "A", "Z", "a", "z" and " ": the character classes of numbering.
    std::array<QByteArray, 7> m_characterRanges;
    std::array<std::array<int32_t, 2>, kNumberingRanges> m_ranges{};
    int32_t m_nRangeCount = 0;
    QString m_strTextW;     // own data of protocols 783 and 785
    QString m_strMergeW;    // merge value of protocols 783 and 785
    QByteArray m_strText;   // own data of the other protocols, ANSI
    QByteArray m_strMerge;  // merge value of the other protocols, ANSI
    QString m_strMergeCaption;
    CBcdStyleData m_style;
    std::unique_ptr<_BCDDATA> m_pBcdData;
    std::vector<uint32_t> m_moduleCounts;
    std::unique_ptr<uint8_t[]> m_pCustomerCodes;
    int32_t m_nCustomerCount = 0;
    QByteArray m_strLookupText;
    int32_t m_nLookupState = 0;
    CBcdRssData m_rss;
    CBcdPdf417Data m_pdf417;
    int32_t m_reserved = 0;
    int32_t m_nPdfSeriesWidth = 0;
    int32_t m_nPdfSeriesHeight = 0;
    CBcdMaxiCodeData m_maxiCode;
    CBcdQrCodeData m_qrCode;
    int32_t m_nSymbolCount = 0;
    int32_t m_nSeriesWidth = 0;
    int32_t m_nSeriesHeight = 0;
    std::vector<_PDFCELL> m_pdfBlocks;
    CBcdDataMatrixData m_dataMatrix;
    CBcdAztecData m_aztec;
    int32_t m_nAztecCount = 0;
    int32_t m_nAztecSeriesWidth = 0;
    int32_t m_nAztecSeriesHeight = 0;
    // The modules of each symbol of the built matrix series (QR Code, Micro QR, Data Matrix,
    // MaxiCode, Aztec Code).
    std::vector<BcdModuleMatrix> m_symbols;
    CBcdGs1CompositeData m_gs1Composite;

    // ---- Drawing -------------------------------------------------------------------------
    // Dots per inch of the printer the object's layout prints on, along x (0) or y (1).
    int GetPrinterResolution(int axis) const;
    void DrawLinear(LxDC* pDC, DWORD flags, const RECT& rect, int moduleWidth, double scaleX, double scaleY);
    void DrawPdf417(LxDC* pDC, const RECT& rect, double scaleX, double scaleY);
    // The series of square-module symbols: QR Code, Micro QR, Data Matrix, Aztec Code.
    void DrawMatrixSeries(LxDC* pDC, const RECT& rect, double scaleX, double scaleY);
    void DrawMaxiCode(LxDC* pDC, const RECT& rect, int resolution);
    void DrawCustomerBarcode(LxDC* pDC, const RECT& rect, double scaleX, double scaleY);
    void DrawRss(LxDC* pDC, const RECT& rect, double scaleX, double scaleY);
    // The human-readable text of GS1 DataBar below its rows.
    void DrawRssText(LxDC* pDC, const RECT& rect, double scaleX, double scaleY);
    // The two-dimensional part above the separator and the linear part of GS1 Composite.
    void DrawGs1Composite(LxDC* pDC, const RECT& rect, double scaleX, double scaleY);
    // The human-readable text of a linear symbol in the band beside its bars.
    void DrawHumanReadable(LxDC* pDC, const RECT& rect, DWORD flags, int moduleWidth, double scaleX, double scaleY);
    // The OCR-B font of the human-readable text, turned with the object.
    void CreateReadableFont(LxFont& font, int height, int width) const;
    // The engine's text made ready for showing: the EAN128 zero fill, lower-case CODABAR
    // letters, no bytes of 127 or more when the defaults say so.
    void PrepareReadableText();
    // The row-7 (screen) and printer tables of module widths and engine width words.
    static int ModuleWidthAt(int row, int index);
    static int WidthWordAt(int row, int index);

    // ---- Merge and numbering --------------------------------------------------------------
    // The bound field's caption and value (wide for QR Code and Micro QR, else ANSI with the
    // link's escapes decoded); a merge drops the numbering. Then the symbol is rebuilt.
    void ApplyMergeRecord(LxMergeLink* link, BOOL showNames) override;
    // Steps the numbered parts |count| times up or down and rebuilds.
    void StepNumbering(int count) override;
    // Steps the character at the position; answers how far the carry moves left (0 none).
    int StepCharacter(int position, int direction);

    // ---- INI export -----------------------------------------------------------------------
    // The protocol, the settings and the data of the object's family after the base keys;
    // FALSE when a write failed or the protocol has no INI form.
    BOOL WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters) override;
    virtual BOOL WriteProfileRss(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters);
    virtual BOOL WriteProfileGs1Composite(BOOL flag, const QString& file, const QString& section,
                                          LxProfileCounters* counters);
    virtual BOOL WriteProfile2D(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters);
    // The own data, escaped, with numbered parts as "{{Num,lowest,highest,current,1}}"; with
    // `primaryMessage` the text up to its third comma leads unescaped.
    void FormatProfileData(QString& text, BOOL primaryMessage) const;

    // ---- Fitting -------------------------------------------------------------------------
    // The parameters that make the symbol as large as fits the requested size (the handle
    // says which extents it asks for), or, for the nearest rule, as near as possible; the
    // answer is the symbol's natural size, 0 x 0 for unusable data.
    SIZE FitSize(int width, int height, int handle);
    SIZE FitSizeNearest(int width, int height);
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL SetRectAnchored(const RECT& rect, int mode, int anchor) override;
    BOOL Rotate(int angle) override;
    // The symbol's own extents (before rotation) with the current parameters; free heights
    // take the requested one above their minimum.
    SIZE NaturalSize(int requestedHeight) const;

    // One MaxiCode module from the point of its grid cell; `rotated` exchanges x and y. With
    // `fills` the rows of a printer's hexagon are added there, to be filled with the others.
    static void DrawMaxiCodeHexagon(LxDC* pDC, int x, int y, int resolution, bool rotated,
                                    std::vector<LxRect>* fills = nullptr);
    // A short text centred in the rectangle, broken into lines when it is wider.
    static void DrawBarcodeMessage(LxDC* pDC, const RECT& rect, const QString& text, double scaleX, double scaleY);
    static void FillSymbolBackground(LxDC* pDC, const RECT& rect);

    // ---- Stored forms ----------------------------------------------------------------------
    void Serialize(CArchive& ar) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;
    // The protocol the files get: while the protocol is 255, the one the object was read with
    // on a printer without barcodes.
    int StoredProtocol() const;
    // The protocol read while the document's printer made no barcodes, -1 for none: the
    // object shows no protocol but writes this one back until another is chosen.
    int32_t m_nReadProtocol = -1;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    // Draws the state's mark (hatch and message) unless the object prints without ErrCorrect.
    void DrawStateMark(LxDC* pDC, const RECT& rect, UINT message, double scaleX, double scaleY) const;
    // Unusable data and no protocol: sizing only moves the frame.
    bool IsFitLocked() const;
    SIZE FitParameters(int width, int height, int handle, bool nearest);
    // The GS1 Composite width index, passed on to its linear and separator parts.
    void SetCompositeWidth(int index);
    // Versions (layer counts) from the largest that fits down; raised while the rebuild
    // fails, the earlier one restored when none builds.
    void FitQrVersion(int width, int height, bool changesWidth, bool changesHeight);
    void FitAztecLayers(int width, int height, bool changesWidth, bool changesHeight);
    // The setting (a version, a layer count) from `last` down to the largest whose symbol of
    // sideOf(setting) modules with the quiet zone fits, then up while the rebuild fails.
    void FitMatrixSetting(int& setting, int last, int cellSize, const std::function<int(int)>& sideOf, int width,
                          int height, bool changesWidth, bool changesHeight);
    // The frame re-placed at the anchor point with the symbol's extents along and across.
    RECT PlaceAtAnchor(const RECT& frame, int along, int across) const;
    // Where a series of square-module symbols (w x h pixels a module) prints: its modules, a
    // quiet zone of two modules on each side and the gaps between symbols, at the anchor. The
    // frame itself elsewhere.
    RECT PlaceSeries(const LxDC* pDC, const RECT& frame, int seriesWidth, int seriesHeight, int count, int gap,
                     bool vertical, int w, int h) const;
    // The rows of a GS1 DataBar record at along scale a and across scale b; `text` says
    // whether the record's text band is kept free; `place` re-places the rectangle at the
    // anchor point when printing.
    // Answers the rectangle the rows were drawn in.
    RECT DrawRssRecord(LxDC* pDC, const RECT& rect, double a, double b, const CBcdRssData& record, int width, bool text,
                       bool place = true);
    // Whether a DataBar record's text is drawn (and its band kept free) in `extent` across.
    static bool RssTextShown(const CBcdRssData& record, int extent, double b);
    // The text of a DataBar record whose symbol is `modules` wide, below its rows.
    void DrawRssRecordText(LxDC* pDC, const RECT& rect, double scaleX, double scaleY, const CBcdRssData& record,
                           int modules);
    // Characters [from, to) of the text in the font, their cell's top-left corner at `along`
    // and `across` in the rectangle at the object's angle; `cells` gives fixed advances.
    void DrawTextAt(LxDC* pDC, const RECT& rect, const LxFont& font, const QString& text, int from, int to, int along,
                    int across, const int* cells) const;

private:
    void Construct();
    void ClearNumbering();
    // The source of a build: false (and state 239 written) for an empty merge value.
    bool TakeSource(QString& wide, QByteArray& narrow);
    // Keeps a two-dimensional encoder's reason for a refusal where StateMessage finds it.
    void KeepStateMessage(const QString& message);
    // The prepared data of the source; false when preparation failed or left nothing.
    bool PrepareSource(const QString& wide, const QByteArray& narrow, QString& preparedWide, QByteArray& prepared);
    int RunBuilder(const QString& preparedWide, const QByteArray& prepared);
    void KeepAnchor(const RECT& before);
    void WriteFailedState(int state);
    // The rectangle from x along and y across, exchanged at 90 and 270, from its top-left.
    void ResizeSymbol(int along, int across);
    // The built series side by side (or stacked when `vertical`): its size in modules kept in
    // the two fields, and the object resized to it.
    void ResizeToSeries(int32_t& seriesWidth, int32_t& seriesHeight, bool vertical, int cellSize, int gap);
    int AcrossExtent() const;
    // The extent of the label that fit-to-label series must fit; 0 when unknown.
    int AvailableLabelExtent() const;
    void CopyRecords(const CBcdObj& source);
    // Removal of characters from two-dimensional data, from byte `from` on.
    static void RemoveCharacters(QByteArray& bytes, int from, int kinds, const QString& chars);
    // Encodes and keeps a series of `count` symbols; false when a symbol failed.
    bool TakeMatrixSeries(LxCode2D& code, int count);
    int FitSeriesCount(LxCode2D& code, int start, bool vertical, int cellSize, bool dataMatrix,
                       const QByteArray& input);
    // The series of a QR Code or Data Matrix symbol encoded and kept: as many symbols as the
    // last build made, else one, or when `joined` the joined count or with `fitted` the count
    // that fits the label. Answers as the builders do (1 built).
    int TakeJoinedSeries(LxCode2D& code, const QByteArray& input, bool joined, bool fitted, int joinedCount,
                         bool vertical, int cellSize, bool dataMatrix);
};
