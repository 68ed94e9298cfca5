// The text object of a layout: a frame holding rich text made of runs (one font each), laid
// out by one of five frame-control modes, with numbering areas that count on every printed
// copy and embedded objects that stand in the text as one character 127.
#pragma once

#include "layout/files/LxTextBudget.h"
#include "text/FontObj.h"
#include "text/LxString.h"

#include <QString>

#include <array>
#include <climits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class CTextPanel;

// A numbering area: begin and end character index, end exclusive.
struct LXNUMAREA {
    int32_t begin = 0;
    int32_t end = 0;
};

// A free stretch of one line band, along the line from the layout rectangle's start.
struct LXSTRAREA {
    int begin = 0;
    int end = 0;
    int covered = 0;  // an image covers the whole stretch (begin = end = 0)
};

// The measures of one string area of a placed line.
struct CAreaInfo {
    int minLeft = INT_MAX;
    int rightOverhang = INT_MIN;
    int advance = 0;
    int areaLength = 0;
    int lastUnit = 0;
    int lastChar = 0;
    int reserved = 0;
    std::vector<UINT> gapPositions;
    int leadWidth = 0, leadCount = 0;
    int trailWidth = 0, trailCount = 0;
    int hangStart = 0;
    int hangCount = 0, hangWidth = 0;
};

struct CLineInfo {
    int ascent = 0;
    int descent = 0;
    std::vector<CAreaInfo> areas;
    int maxLeading = 0;
};

// The text's own settings that its layout reads or leaves, all in one record: a kept layout is
// told apart by comparing the record whole, so that a field added here counts everywhere.
struct CTextLayoutFields {
    int vertical = 0;
    int combinedChars = 0;
    int autoLenActive = 0;
    int joinWithLineFeed = 0;
    int orgPoint = 0;
    int itemCount = 0;
    int reservedA = -1;
    BYTE reservedB = 0;
    int reservedC = 0;
    int horizontalAlignment = 0;  // left
    int verticalAlignment = 1;
    int inLineAlignment = 0;
    int caret = 0;
    int length = 0;
    int selStart = 0;
    int selEnd = 0;
    int editing = 0;
    int reservedD = 1;
    int control = 3;  // free
    int shrink = 0;
    int autoLF = 0;
    int aspectNormal = 0;
    int clipFrame = 0;
    int avoidImage = 0;
    int placeAtOrigin = 0;
    int fitScale = 10000;
    int reservedE = 0;
    int reservedF = -1;
    int reservedG = -1;
    int nullBlock = 0;
    int layoutPending = 1;
    int reservedH = 0;
    int charSpace = 0;
    int lineSpace = 0;
    int reservedI = 0;

    bool operator==(const CTextLayoutFields&) const = default;
};

class CTextObj : public CFontObj, public LxEditableText, public CTextLayoutFields {
    DECLARE_SERIAL(CTextObj)
public:
    enum Control : int { FIXEDFRAME = 0, LONGTEXT = 1, AUTOLEN = 2, FREE = 3, LONGTEXTFIXED = 4 };
    enum HAlign : int { LEFT = 0, CENTER = 1, RIGHT = 2, JUSTIFY = 3, EQUALLEN = 4 };
    static constexpr UINT kCapabilities = 0x333F;

    CTextObj();
    explicit CTextObj(const RECT& rect);
    ~CTextObj() override;
    CTextObj(const CTextObj&) = delete;
    CTextObj& operator=(const CTextObj&) = delete;

    void Serialize(CArchive& ar) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    BOOL WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters) override;

    void GetTypeName(QString& name) const override;
    CLxPanel* GetPanel() const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    LxObjPtr Clone() override;
    int EditProperties() override { return 0; }
    int Query(int code, intptr_t param, void* out) override;
    int ImportData(const QMimeData*, UINT, int) override { return 1; }
    int RenderData(UINT, QMimeData*) override { return 1; }

    void DrawShape(LxDC* pDC, const RECT& rect) override;
    BOOL Offset(int dx, int dy) override;
    BOOL Rotate(int angle) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL SetRectAnchored(const RECT& rect, int mode, int anchor) override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    // Three passes that scale the runs' sizes and widths to `rect` (the layout rectangle)
    // while a FREE or AUTOLEN frame's handle is dragged.
    void ScaleRunsToFrame(int handle, int lineAngle, const RECT& rect);
    // The long-text resizes of the anchored resize (modes 1, 2, 3 and 4); `handled` false
    // leaves the request to the base resize.
    int ResizeLongTextProportional(const RECT* newFrame, BOOL* handled);
    int ResizeLongTextWidth(const RECT* newFrame, int mode, int anchor, BOOL* handled);
    int ResizeLongTextByArea(const RECT* newFrame, int mode, BOOL* handled);

    // ---- Frame helpers of tables and layout styles -------------------------------------------
    // Characters per line (half-width) and lines that fit the frame at the current size.
    void GetCharCapacity(int out[2]) const;
    void ResetFitScale();
    void SetFreeLayout(bool free);
    void ResetToShrinkFit();
    void FitFrameToLongText();

    // ---- Interaction helpers, content, style and merge ------------------------------------
    int HitTest(POINT point, CLxView* view, int mode) const override;
    RECT GetHandleRect(int handle, CLxView* view, int mode) const override;
    void SetDocument(CLxDoc* document) override;
    // 11 when `point` lies on a selected character, else 10; `decided` is always set.
    UINT HitTestSelection(CLxView* view, BOOL* decided, POINT point) const;
    // Joins `other`'s characters (with their fonts and embedded objects) onto the end; the
    // number of characters taken.
    int AppendTextOf(const CTextObj* other);
    void RestoreFreeFrame();
    // Inserts text at the caret as typed: tabs become spaces, every line end one CR, and
    // double-byte and complex-script characters switch to their script's font.
    void InsertTypedText(const QString& chars);
    // An object holding only embedded objects (and blanks) gives image objects made from
    // them (appended to `out`, owned by the caller); -1 when a run holds visible text.
    int ExtractEmbeddedImages(std::vector<CLxObj*>& out);
    // A text made only of embedded images splits into image objects, inserted after this one in
    // the list: 1; else nothing changes and the answer is 0.
    int Ungroup(CLxObjList* list) override;
    void GetText(QString& out) const override;
    BOOL GetFlatText(QString& out) const;
    void SetText(const QString& chars, int keepSelection) override;
    void GetFontInfo(CLxFontInfo& out) override;
    COLORREF SetFontInfo(const CLxFontInfo& record) override;
    BOOL RefreshFontInfo() override;
    COLORREF SetColor(int kind, COLORREF color) override;
    void SetRightToLeft(BOOL rightToLeft) override;
    BOOL HasCJKText() const;
    // `value` carries a CFontStatus, a CTextStatus or an int (style group 0x200), passed in
    // the panel argument as the view's style messages do.
    int LoadStyleFromPanel(UINT flags, int selector = 0, CLxPanel* value = nullptr) override;
    int StoreStyleToPanel(UINT flags, int selector = 0, CLxPanel* panel = nullptr) override;
    // The current style onto the selection while editing, else onto the whole text.
    void ApplyStyleToRange(UINT flags, int selector, const CObject* status);
    int SetMergeField(LxMergeField* field, UINT mask) override;
    void ApplyMergeRecord(LxMergeLink* link, BOOL namesOnly) override;
    void ClearValue() override;
    // A user-information field takes the stored return-address text and keeps it marked as
    // automatic content; always 0.
    BOOL InsertUserInfo() override;
    void Invalidate(CLxView* view) override;
    // The run font rule: the whole record when the run's text suits it, else only its sizes
    // and decorations; a CJK run in a multi-byte face keeps its face under a single-byte font.
    void ApplyFontToRun(CLxString* run, const CLxFontInfo& font) const;
    // Inserts text with one CR per line end at the caret, switching to the script fonts; a
    // stretch that stays in the run just written to is appended to it at once.
    void InsertTypedChars(const QString& normalized);
    // An empty object given only plain characters (no line end, no character that switches the
    // font, starts a run or needs a sequence check) takes them as one run of the current font, as
    // inserting them one by one would, at once; false (nothing done) otherwise.
    bool InsertPlainRun(const QString& normalized);

    // The text panel, created and loaded on first use and kept in the panel list.
    static CTextPanel* TextPanel();

    void InitDefaults();
    using CLxObj::CopyFrom;
    void CopyFrom(const CTextObj& source);

    int GetTextMode() const;
    void SetTextMode(int mode);
    BOOL IsLongText() const { return control == LONGTEXT || autoLF; }
    BOOL IsShrinkKeepAspect() const { return control == FIXEDFRAME && shrink && !autoLF && aspectNormal; }
    BOOL IsShrinkFreeAspect() const { return control == FIXEDFRAME && shrink && !autoLF && !aspectNormal; }
    BOOL IsFixedNoShrink() const { return control == FIXEDFRAME && !shrink; }
    BOOL IsFixedLongText() const { return control == LONGTEXTFIXED || (control == FIXEDFRAME && autoLF); }

    // ---- Itemisation and line-run order ------------------------------------------------------
    void Itemize();
    // Cuts `run` at `offset` (0 < offset < its length); the index of the second part, -1 when
    // no cut is possible.
    int SplitRunAtItem(CLxString* run, int offset);
    void BuildLineRuns(BOOL reset);
    int ChangeRunSizes(int flags, int mode, int amount);

    // ---- Layout -------------------------------------------------------------------------------
    void RecalcLayout(BOOL updateFrame = TRUE, BOOL refitObjects = TRUE, int alignFlags = 0);
    void LayoutPlain(BOOL updateFrame, int alignFlags);
    void LayoutLongText(BOOL refitObjects);
    // Places a long text's lines along its layout rectangle (the end of LayoutLongText).
    void PlaceLongTextLines(const std::vector<CLineInfo>& lines);
    // Runs of one item that earlier line breaks parted, about to be shaped in a new font (each
    // step of a shrinking text), shaped once together where that gives each its own glyphs;
    // true for each run so shaped.
    std::vector<bool> ShapePartedRunsTogether();
    void LayoutShrinkToFit(BOOL updateFrame);
    void LayoutAutoLength(BOOL updateFrame, int alignFlags);
    void LayoutLongTextFixed();
    // Shrinks a fixed long text by steps of `perTenThousand` of its sizes to the first that fits,
    // searching their number; one that fits at none is taken a step at a time.
    int ShrinkLongTextBy(int perTenThousand, const RECT* layoutRect, const RECT* previousTextRect);
    int ShrinkLongTextStepByStep(int perTenThousand, const RECT* layoutRect, const RECT* previousTextRect);
    void ScaleRunSizes(double factor);
    // `runsShaped`: every run has been shaped since its characters, font or item last changed,
    // so that a run without embedded object, character width or spacing is not shaped again.
    void LayoutLines(int lineAngle, BOOL updateFrame, int alignFlags, const RECT& layoutRect, BOOL runsShaped = FALSE);
    // What built unwrapped lines measure apart from any rectangle: the widest line and the total
    // height, so that the same lines can be set into another rectangle without building them again.
    struct UnwrappedExtent {
        int linesWidest = INT_MIN;
        int total = 0;
    };
    int BuildUnwrappedLines(RECT* rect, std::vector<CLineInfo>& lines, const RECT* layoutRect, BOOL runsShaped = FALSE,
                            UnwrappedExtent* extent = nullptr);
    // The least width the unwrapped lines take in `rect`: a shrinking or fixed long text keeps its frame's.
    int UnwrappedWidthFloor(const RECT& rect, const RECT* layoutRect) const;
    // The second half of LayoutLines: lines built into `textRect` placed by the alignments.
    void PlaceBuiltLines(const std::vector<CLineInfo>& lines, int widest, int lineAngle, BOOL updateFrame, int alignFlags);
    int BuildWrappedLines(RECT* rect, std::vector<CLineInfo>& lines);
    void SetTextRectByAlignment(RECT* rect, int width, int height) const;
    void PositionTextRect(int hAlign, int vAlign, int alignFlags);
    void UpdateFrameFromText(int lineAngle);
    int PlaceLines(const std::vector<CLineInfo>& lines, int lineLength, int lineAngle);
    void ComputeJustifySpacing(const CAreaInfo& area, int firstChar, int freeSpace, std::vector<UINT>& spacing) const;
    int GetLineStartIndex(int line) const;
    int GetLineAngle() const;
    // Lines at 0 or 180 degrees run along x, at the other angles along y.
    static bool AlongX(int lineAngle) { return lineAngle == 0 || lineAngle == 180; }
    int GetPenMargin() const;
    RECT GetLayoutRect() const;
    int GetEffectiveVerticalAlignment() const;
    int MeasureFontHeight(const CLxFontInfo& record, int size) const;
    // One scaling pass of a free frame: sizes across, widths along (rotated Latin of vertical
    // writing the other way round); embedded objects scale with them.
    void ScaleRunsBy(double along, double across, int lineAngle);
    // Runs whose characters run the way the text is too long for `target` get narrower, one
    // unit at a time, until it fits or nothing changes.
    void NarrowRunsToFit(const RECT& target, int lineAngle);
    void LowerPlaceholderFont(const RECT& frame, int lineAngle);

    // ---- Line breaking ------------------------------------------------------------------------
    void CollectAvoidRects();
    BOOL AvoidRectsChanged() const;
    int ComputeStringAreas(int top, int bottom, std::vector<LXSTRAREA>& areas) const;
    // `fromRun` starting at `fromStart` is a run at or before the one holding `start`.
    int FindLineBreak(int start, const std::vector<LXSTRAREA>& areas, int fromRun = 0, int fromStart = 0);
    void BreakLineAt(int last);
    void BreakAreaAt(int last);
    static int MeasureRunPrefix(const CLxString* run, int last, int* left, int* right);
    static BOOL IsPreferredBreakChar(WCHAR ch);
    BOOL IsSameClusterAsPrevious(int index, bool logical) const;
    BOOL IsNotClusterStart(int index) const;
    void MergeLikeShapedRuns();

    // ---- Editing ------------------------------------------------------------------------------
    int InsertChar(WCHAR ch, CLxObj* embedded, WCHAR previous);
    int DeleteSelection();
    void SplitRunAt(int index, int limit);
    // Index in `runs` of the run holding `index`; -1 without runs.
    int FindRun(int index) const;
    int GetRunStart(int runIndex) const;
    int GetRunAt(int index, CLxString*& out, bool logical) const;
    // The runs in logical order, not owned.
    std::vector<CLxString*> RunPointers() const;
    // The position of a run in `runs`; runs.size() when it is none of them.
    size_t RunIndex(const CLxString* run) const;
    WCHAR GetCharAt(int index) const;
    WCHAR GetChar(int index) const;
    void SetChar(int index, WCHAR ch);
    int NeedsNewRun(int index) const;
    int CheckThaiSequence(int index, WCHAR ch) const;
    void SelectAllText() override;
    void GetTextSelection(int& start, int& end) const override
    {
        start = selStart;
        end = selEnd;
    }
    void MergeLikeRuns();
    // Whether a layout joins `cur` to the run before it (MergeLikeRuns).
    static bool LaidOutWithPrevious(const CLxString& prev, const CLxString& cur);
    // The runs a layout keeps apart: those that join no run before them.
    qint64 CountUnlikeRuns() const;

    // ---- Numbering ----------------------------------------------------------------------------
    void StepNumbering(int n) override;
    // The dotted boxes and marks of the numbering areas, line by line, on screen only.
    void DrawNumberingMarks(LxDC* pDC);
    void AddNumberingArea();
    void ResetNumberingToAll();
    int StepChar(int index, int direction, int area);
    void ShiftNumberingAreas(int index);
    int CanMakeNumberingArea() const;
    int GetSelectionNumberingState() const;

    // The seven process-wide characters numbering steps through.
    static WCHAR s_fullDigitZero, s_fullDigitNine, s_fullUpperA, s_fullUpperZ, s_fullLowerA, s_fullLowerZ,
        s_ideographicSpace;

    // ---- Fields, in declaration order (the layout's scalars are in CTextLayoutFields) ---------
    QString text;
    std::vector<UINT> visualToLogical;
    std::vector<UINT> logicalToVisual;
    std::vector<LXNUMAREA> numAreas;
    std::vector<std::unique_ptr<CLxString>> runs;  // logical order
    std::vector<CLxString*> lineRuns;              // the same runs in placed order, not owned
    std::vector<RECT> avoidRects;
    RECT textRect{0, 0, 0, 0};

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
    void DrawOverDecorations(LxDC* pDC, DWORD flags) override;
    // An empty block shows no text while it is typed into or printed.
    bool ShowsText(DWORD flags) const;

    // ---- Persistence helpers ------------------------------------------------------------------
    void SerializeStore(CArchive& ar);
    void SerializeLoadCurrent(CArchive& ar);
    void SerializeLoadOlder(CArchive& ar);
    void ReadRuns(CArchive& ar, std::vector<std::unique_ptr<CLxString>>& out);
    void AfterLoadRuns(bool rebuildText);
    void RepairAfterLoad();
    void ExpandEmbeddedText();
    void XmlNumbering(CLayoutPackage* package, LxXmlElement element, BOOL loading);
    void XmlRuns(CLayoutPackage* package, LxXmlElement element, BOOL loading);
    QString FlatProfileText(int* areaBegin, int* areaEnd) const;
    void ApplyRunFont(CLxString* run, const CLxFontInfo& font) const;

    // Clears the line-end and area-end marks of every run from `first` on.
    void ClearRunMarks(size_t first = 0);
    // Appends the runs first..last of one line (or area) to `out` in visual order.
    void OrderLineRuns(size_t first, size_t last, BOOL reset, std::vector<CLxString*>& out) const;
    // Measures runs into an area; `wrapped` adds the trailing, leading and hanging spaces.
    void MeasureArea(std::span<CLxString* const> ordered, CAreaInfo& area, CLineInfo& line, bool wrapped,
                     bool paragraphEnd) const;
    // MeasureArea's phases: the runs' advance and extents along the line, then of a wrapped
    // line the spaces at its ends (and a justified line's gaps), and the spaces that hang after
    // a marked line end.
    struct AreaRunsExtent {
        int pen = 0, maxRight = INT_MIN, chars = 0, units = 0;
    };
    AreaRunsExtent MeasureAreaRuns(std::span<CLxString* const> ordered, CAreaInfo& area, CLineInfo& line) const;
    void MeasureAreaSpaces(std::span<CLxString* const> ordered, CAreaInfo& area, QVarLengthArray<UINT, 64>& gaps) const;
    void MeasureHangingSpaces(std::span<CLxString* const> ordered, CAreaInfo& area) const;
    void BreakAt(int last, bool lineEnd);
    CLxString* CutRunAfter(size_t r, int offset);
    // The wrapped-line builder collects the breaks of all lines and cuts each run once, from
    // its end, so that a long paragraph is not copied again at every line.
    struct PendingBreak {
        int last;
        bool lineEnd;
    };
    void ApplyPendingBreaks(const std::vector<PendingBreak>& breaks);
    // ApplyPendingBreaks for a run that breaks: parting it at its breaks (with the glyphs its
    // shaping gave where they part, else each piece shaped alone), then marking the pieces and
    // moving them on to the new list.
    struct BreakScratch;
    static void PartRunAtBreaks(std::unique_ptr<CLxString>& owned, std::span<const PendingBreak> runBreaks,
                                int runStart, BreakScratch& scratch);
    static void MarkRunPieces(std::span<const PendingBreak> runBreaks, int runStart, BreakScratch& scratch);
    // BuildWrappedLines in its two phases: the breaks of every line with the stretches of the
    // band each fills, then, the runs cut at those breaks, the lines built from the bands.
    // `total` is the lines' height; the widest area is answered.
    struct WrapScratch;
    void FindBandBreaks(int lineLength, WrapScratch& scratch);
    int BuildLinesFromBands(int lineLength, WrapScratch& scratch, std::vector<CLineInfo>& lines, int64_t& total);
    static int MeasureRunSlice(const CLxString* run, int first, int last, int* left, int* right);
    std::vector<PendingBreak>* pendingBreaks = nullptr;
    // While a fitting search lays the text out size after size: the last layout's lines, placed
    // once when the search has chosen (placing each trial would only be done again).
    struct DeferredPlacement {
        std::vector<CLineInfo> lines;
        bool due = false;
    };
    DeferredPlacement* deferredPlacement = nullptr;
    int layoutBidiLevel = -1;  // the base level while a layout runs

    // The object's layout settings with its angle, and what a run holds for its layout, each
    // compared whole wherever a layout is kept. The font of a run stays out of its record: a
    // key keeps each font once for the runs in a row that have it.
    struct LayoutState {
        CTextLayoutFields fields;
        int angle = 0;
        bool operator==(const LayoutState&) const = default;
    };
    struct LayoutRunState {
        QString text;
        CLxStringLayoutFields fields;
        // The run's spacing: mostly none, a zero a character, and then only how many (no copy).
        std::vector<UINT> charExtra;
        qsizetype zeroExtras = 0;
        bool operator==(const LayoutRunState&) const = default;
    };
    // What the layout depends on besides the text: the document's direction and the fonts.
    struct LayoutEnvironment {
        int bidiLevel = 0, fontGeneration = 0, fontEpoch = 0;
        bool operator==(const LayoutEnvironment&) const = default;
    };
    LayoutState GetLayoutState() const;
    void SetLayoutState(const LayoutState& state);
    LayoutEnvironment GetLayoutEnvironment() const;
    // Refills `state` in place, keeping its storage.
    static void ReadRunState(const CLxString& run, LayoutRunState& state);

    // What the last whole layout was made from and what it left. Setting a fixed frame again on
    // a text whose frame, runs and settings are all as that layout left them keeps the layout:
    // fitting the same runs into the same frame again gives what they already have.
    struct LayoutRunKey {
        const CLxString* run = nullptr;
        size_t font = 0;  // in LayoutKey::fonts
        LayoutRunState state;
        bool operator==(const LayoutRunKey&) const = default;
    };
    struct LayoutKey {
        RECT frame{0, 0, 0, 0}, textRect{0, 0, 0, 0};
        LOGPEN pen{};
        CLxFontInfo font;
        QString text;
        const CLxDoc* document = nullptr;
        LayoutState state;
        LayoutEnvironment environment;
        std::vector<LayoutRunKey> runs;
        // The runs' fonts, each kept once for the runs in a row that have it: a text broken
        // into many lines has many runs of one font.
        std::vector<CLxFontInfo> fonts;
        std::vector<CLxString*> lineRuns;
        bool operator==(const LayoutKey&) const = default;
    };
    // False for what a key cannot tell unchanged: embedded objects and images to avoid.
    bool MakeLayoutKey(LayoutKey& key) const;
    // The state less the fields no wrapped layout reads, which may change under a kept layout.
    LayoutState LayoutKeyState() const;
    bool LayoutKeyHolds() const;
    bool hasLayoutKey = false;
    LayoutKey layoutKey;

    // Texts laid out from the same state (the copies of a repeated text, above all) share one
    // layout: the last states laid out are kept, and when a text starts from one of them, the
    // layout it gives is kept too and taken by the texts that follow, moved to their frames.
    // Rectangles and pens are kept from the frame's top left corner; the layout rounds the same
    // wherever a frame stands, so a moved layout is the one the text gives itself.
    struct LayoutInputRun {
        CLxFontInfo font;
        LayoutRunState state;  // without the pens, which the layout sets
        bool operator==(const LayoutInputRun&) const = default;
    };
    struct LayoutInput {
        LayoutState state;
        LayoutEnvironment environment;
        std::array<int, 3> call{};  // updateFrame, refitObjects, alignFlags
        QString text, locale;
        RECT frame{0, 0, 0, 0}, textRect{0, 0, 0, 0};
        LOGPEN pen{};
        CLxFontInfo font;
        std::vector<UINT> visualToLogical, logicalToVisual;
        std::vector<std::pair<int, int>> numAreas;
        std::vector<size_t> lineRuns;
        std::vector<LayoutInputRun> runs;
        bool operator==(const LayoutInput&) const = default;
    };
    struct LayoutOutput {
        LayoutState state;
        RECT frame{0, 0, 0, 0}, textRect{0, 0, 0, 0};
        CLxFontInfo font;
        std::vector<UINT> visualToLogical, logicalToVisual;
        std::vector<LXNUMAREA> numAreas;
        std::vector<size_t> lineRuns;
        std::vector<std::unique_ptr<CLxString>> runs;  // pens from the frame's corner
    };
    struct SharedLayout {
        bool hasInput = false, hasOutput = false;
        unsigned lastUse = 0;
        // Held apart, so that a new input takes an entry's place by a swap of pointers.
        std::unique_ptr<LayoutInput> input = std::make_unique<LayoutInput>();
        LayoutOutput output;
    };
    // A few states at once: the cells of a repeat may differ in size by a unit.
    static std::array<SharedLayout, 4>& Shared();
    // False for what cannot be shared: embedded objects, images to avoid, kinds of text other
    // than this class, layouts other than wrapped ones.
    bool MakeLayoutInput(LayoutInput& in, BOOL updateFrame, BOOL refitObjects, int alignFlags) const;
    // False when some run was not placed by the layout.
    bool KeepLayoutOutput(LayoutOutput& out, POINT origin) const;
    void TakeLayoutOutput(const LayoutOutput& out, POINT origin);
    void LayOut(BOOL updateFrame, BOOL refitObjects, int alignFlags);
    int placedRuns = 0;  // by the last placement of lines

    // The text charged to the operation's text budget for its layouts while the result lasts:
    // once in an operation, however often it is laid out (false when it was refused).
    LxTextBudget::Text ChargeAsOneText();
    LxTextBudget::Mark textCharge;

public:
    // Forgets the shared layout (tests compare shared layouts with a text's own).
    static void ForgetSharedLayout();

protected:
    void DeleteRuns();
    // A run emptied by a deletion: the last one without embedded object is kept to serve as the
    // next new run (replacing a merge value allocates neither a run nor its arrays again).
    void RetireRun(std::unique_ptr<CLxString> run);
    std::unique_ptr<CLxString> retiredRun;
    // Takes the characters min..max out of the runs, and the runs left empty out of `runs`.
    void RemoveRunRange(int min, int max);
    // The lines of the last unwrapped layout, kept for their storage: the next value laid out
    // fills them again.
    std::vector<CLineInfo> lineStore;
    void InsertNewRun(WCHAR ch, CLxObj* embedded);
    void InsertIntoRun(WCHAR ch, CLxObj* embedded);
    std::unique_ptr<CLxString> NewRun(WCHAR ch, CLxObj* embedded);
    // A run of no characters in the current font.
    std::unique_ptr<CLxString> NewEmptyRun();
    void AdjustNumberingAreasForDelete(int min, int max);
    // The combined-characters block at `index`, if any.
    CTextObj* CombinedBlockAt(int index) const;
    BYTE BaseBidiLevel() const;
    // Takes a copy of `source` into a new run; its embedded object's copy belongs to this object.
    std::unique_ptr<CLxString> CopyRun(const CLxString& source);
};
