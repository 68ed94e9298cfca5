// A text run: a stretch of characters in one font with what measuring and drawing it need:
// the shaped glyphs, their advances and offsets, the logical clusters, the glyph black boxes,
// the font's metrics and the run's placement. Character 13 (CR) ends a paragraph and is never
// measured; a run whose only character is 127 stands for an embedded object, which it owns.
// Runs are archived as objects (created by class name) and written as "text:stringItem"
// content by their text object.
#pragma once

#include "layout/LxObj.h"
#include "platform/LxXmlElement.h"
#include "platform/Object.h"
#include "platform/text/LxTextTypes.h"
#include "text/LxFontInfo.h"
#include "text/LxShapeCache.h"

#include <QPainterPath>
#include <QRect>
#include <QTransform>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CLayoutPackage;
class CTextObj;
class CLxDoc;
class LxDC;
class LxGlyphPolygons;
class LxFont;

// Item analyses compare bit by bit: their bit fields fill every byte.
inline bool operator==(const SCRIPT_ANALYSIS& a, const SCRIPT_ANALYSIS& b)
{
    static_assert(sizeof(SCRIPT_ANALYSIS) == 3 * sizeof(WORD), "compared byte by byte");
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The run's own scalars that a layout reads or leaves, all in one record: a kept layout tells
// a run unchanged by comparing the record whole, so that a field added here counts everywhere.
// Ints only (the analysis is six bytes): a key holds a record a run, and a text broken into a
// line per character has a run per character.
struct CLxStringLayoutFields {
    int itemCharPos = 0;
    SCRIPT_ANALYSIS analysis;
    int itemIndex = -1;
    int penX = 0, penY = 0;
    int width = 0;
    int height = 0;
    int ascent = 0;
    int leftOverhang = 0, rightOverhang = 0;
    int textAlign = 24;
    int angle = 0;
    int vertical = 0;
    int lineAscent = 0, lineDescent = 0;
    COLORREF backColor = 0xFFFFFF;
    int lineEnd = 0;
    int lineEndLogical = 0;
    int plainVerticalFace = 0;
    int effectUnit = 1;
    int indent = 0;
    int naturalCharWidth = 0;
    int aspectDirection = 0;
    int charSpace = 0;
    int reservedValue = 0;
    int startExtra = 0;
    int lineEndB = 0, lineEndLogicalB = 0;
    int printCorrection = 0;

    bool operator==(const CLxStringLayoutFields&) const = default;
};

class CLxString : public CObject, public CLxStringLayoutFields {
    DECLARE_SERIAL(CLxString)
public:
    static constexpr WCHAR kCR = 13;
    static constexpr WCHAR kObjectChar = 127;
    static constexpr int kFormatMark = 300;

    CLxString();
    explicit CLxString(const CLxFontInfo& font);
    // A run in the object's current font, angle, writing direction, spacing and colour.
    explicit CLxString(const CTextObj& obj);
    // Text, font and placement settings; no shaping data and no embedded object.
    CLxString(const CLxString& other);
    CLxString& operator=(const CLxString&) = delete;
    ~CLxString() override;

    void Serialize(CArchive& ar) override;
    // `element` is the run's "text:stringItem"; the characters are the text object's.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading);

    // ---- Characters ----------------------------------------------------------------------
    int GetSize() const { return int(text.size()); }
    // Index errors raise the invalid-argument exception.
    WCHAR GetAt(int index) const;
    void SetAt(int index, WCHAR ch);
    const QString& GetString() const { return text; }
    // Replaces the characters; the shaping data is left for the next Shape.
    void SetString(const QString& chars);

    // Full copy, the embedded object replaced by a copy of the source's.
    void Assign(const CLxString& source);
    // Becomes the run CLxString(obj) makes, keeping the storage of its arrays and its kept
    // shaping: a run deleted whole serves again for the next new text of its object.
    void Renew(const CTextObj& obj);
    // A run about to be deleted gives the storage of its arrays (and of its kept shaping's) to
    // the thread, where runs that gain arrays take it: a text laid out once and dropped would
    // otherwise allocate and free the arrays of every line piece. Only the deleted run changes.
    void GiveStorageToThread();
    void InsertChars(int index, const WCHAR* chars, int n);
    void InsertChars(int index, const QString& chars);
    void RemoveChars(int index, int n);
    BOOL IsValidThaiInput(int position, WCHAR ch) const;
    void AppendRun(const CLxString& other);
    // A cluster entry a character, ahead of shaping (itemising asks it of every run).
    void FitClustersToText();
    void GetText(QString& out) const;
    int GetLineEndKind() const;
    int ClusterStart(int index) const;

    // The embedded object (owned); SetEmbeddedObject deletes the previous one.
    CLxObj* GetEmbeddedObject() const { return embeddedObject.get(); }
    void SetEmbeddedObject(CLxObj* obj);

    // ---- Measuring -----------------------------------------------------------------------
    // The layer measures at ppem = size in layout units: `dc` is kept for the callers' sake
    // and never decides the mapping.
    void Shape(LxDC* dc = nullptr, BOOL refitObject = FALSE);
    // Moves the characters from `from` on into `tail` (an unshaped copy of this run) with their
    // shaped glyphs, so that a long run cut at a line break is not shaped again; both parts are
    // measured anew. FALSE (nothing changed) where the glyphs cannot be parted there.
    // With `measureHead` FALSE this run is left to a later MeasureShaped (several cuts).
    BOOL MoveShapedTail(int from, CLxString& tail, BOOL measureHead = TRUE);
    // The same at several `cuts` (offsets, ascending) at once, into `tails` (one a cut), this
    // run left unmeasured: the cuts are taken from the last back until one cannot part the
    // glyphs. Answers how many cuts from the first are left, to be parted otherwise.
    size_t MoveShapedTails(const std::vector<int>& cuts, const std::vector<CLxString*>& tails);
    // Parts the run at `cuts` (offsets, ascending) into itself and `tails` (unshaped copies of
    // this run, one a cut), each part keeping the glyphs the run's shaping gave it, and
    // measures every part. Either direction, but only where shaping each part alone gives
    // those glyphs (no glyph at a cut is unsafe to break); FALSE (nothing changed) otherwise.
    BOOL PartShaped(const std::vector<int>& cuts, const std::vector<CLxString*>& tails);
    // Whether `next` continues this run's characters in the same item, font and direction, left
    // to right, neither holding glyphs for its present font nor an embedded object.
    bool ShapesWith(const CLxString& next) const;
    // Shapes `pieces` (runs one after the other, each ShapesWith the next) as each would be
    // shaped alone, from one shaping of their characters together: where shaping says the
    // characters part at every piece's edge. FALSE (nothing changed) otherwise.
    static BOOL ShapeTogether(const std::vector<CLxString*>& pieces);
    // Extents, overhangs and spacing from the shaped glyphs as they are.
    void MeasureShaped();
    // The width and overhangs characters [first, last] would have as a run of their own.
    int MeasureSlice(int first, int last, int* left, int* right) const;
    // The last character c in [first, last] that ends a cluster safe to break after, where
    // MeasureSlice(first, c) measures the run's own glyphs when `first` starts one and the
    // shaping is current. -1 when there is none.
    int LastSafeCut(int first, int last) const;
    int ScaleToFit(LxDC* dc, int maxSize, int width, int height);
    BOOL IsTextSupportedByFont(const CLxFontInfo& font) const;
    void SetFontInfo(const CLxFontInfo& font, int mask);
    void SetVertical(BOOL value);
    BOOL HasCJKChars() const;

    // (advance, height) from the run's start to the end of character `end`.
    std::pair<int, int> GetRangeExtent(int start, int end, BOOL withSpacing) const;
    // The caret's top-left corner and size before character `index`.
    std::pair<POINT, SIZE> GetCaretPos(int index) const;
    RECT GetBlackBoxRect(LxDC* dc = nullptr) const;
    RECT GetCharRect(int first, int count) const;
    int PlaceAt(int angle, const RECT& lineRect, int advanceOffset, int crossOffset);
    void GetCharBox(int charIndex, GLYPHMETRICS* box) const;
    // The same, with the run's margins (GetCharBoxMargins) asked once for many characters.
    void GetCharBox(int charIndex, GLYPHMETRICS* box, const RECT& margins) const;
    RECT GetCharBoxMargins() const { return GetEffectMargins(std::max(effectUnit, 6)); }
    RECT GetEffectMargins(int unit) const;

    // ---- Character tests -----------------------------------------------------------------
    int CountBreakUnits() const;
    BOOL IsInsideCluster(int pos, BOOL byCluster) const;
    BOOL IsNoBreakPair(int pos, BOOL logical) const;
    BOOL IsZeroAdvanceChar(int charIndex) const;
    BOOL HasVisibleChars() const;
    // The last character is a paragraph end (CR).
    bool EndsWithCR() const { return GetSize() > 0 && GetAt(GetSize() - 1) == kCR; }

    // ---- Placement and drawing helpers ---------------------------------------------------
    // Draws the run's glyphs, then its underline and strike-out; an embedded object draws
    // itself instead.
    void Draw(LxDC* pDC, DWORD drawFlags);
    // The frame of a FRAMEOUT run; an open start or end leaves that side out so that
    // neighbouring framed runs share one frame. FALSE (nothing drawn) for other effects.
    BOOL DrawFrameOut(LxDC* pDC, DWORD drawFlags, BOOL openStart, BOOL openEnd, CLxDoc* document = nullptr) const;
    // The run's first character as one glyph turned by the run's angle and centred on its
    // position, with its effect (art text).
    void DrawRotatedGlyph(LxDC* pDC, DWORD drawFlags) const;
    // Where glyphs drawn into a device context can show: its clip box in device pixels,
    // widened by how far the ink reaches past a glyph's black box there (an effect's strokes
    // and shadow, smoothing), and the glyph scale a print correction adds.
    struct GlyphWindow {
        bool everywhere = true;
        QRectF area;
        QTransform toDevice;
        QSizeF aspect{1.0, 1.0};
        // The measured black boxes bound the drawn glyphs.
        bool blackBoxes = false;
    };
    // The glyphs' outlines in layout units, placed as drawn, each scaled along and across
    // its own axes by `aspect`, in pieces to fill one at a time: the smoothing rasterizer
    // spends on each row time in all the edges of the path on it, so one path for a long line
    // costs the square of its length. A piece ends only between clusters where the pixels
    // (through `toPaint`, layout units to painted pixels) of all the glyphs before and of all
    // those after lie apart, so that the pieces filled one by one paint what the whole would.
    struct GlyphPiece {
        QPainterPath path;
        // The pixels filling the piece can touch, through `toPaint`.
        QRect pixels;
    };
    std::vector<GlyphPiece> GlyphPieces(const QTransform& toPaint, const QSizeF& aspect = QSizeF(1.0, 1.0),
                                        const GlyphWindow* window = nullptr) const;
    // Logical units of the context to its device pixels.
    static QTransform LogicalToDevice(const LxDC& dc);
    // When printing to a device whose axes scale differently: the scale (along the glyph's
    // width, along its height) that a print correction factor adds to glyphs turned by 90 or
    // 270 degrees; (1, 1) when none applies.
    QSizeF CorrectPrintAspect(const LxDC& dc, DWORD drawFlags, int glyphAngle) const;
    int SetCharSpacing(const std::vector<UINT>* spacing, int start);
    // Character spacing in percent of a character, bounded as the text panel bounds it.
    static constexpr int kMinCharSpace = -100, kMaxCharSpace = 300;
    void SetCharSpace(int percent) { charSpace = std::clamp(percent, kMinCharSpace, kMaxCharSpace); }
    // The spacing's share of a font metric, and of the metric the run steps by.
    int SpacingOf(int metric) const;
    int CharSpacing() const;
    // Moves the pen past `glyph`; `clusterStart` is the first character of the cluster that
    // starts at the glyph, whose spacing the step takes (-1 for none: see ClusterStarts).
    void AdvancePen(int* x, int* y, const TEXTMETRICW* tm, int glyph, int angle, int clusterStart) const;
    // For each of the first `glyphCount` glyphs, the first character of the cluster that
    // starts at it, or -1; empty when no character has spacing of its own, since then no step
    // needs it. One pass over the clusters, so that placing a run stays linear in its length.
    std::vector<int> ClusterStarts(int glyphCount) const;

    // ---- Measurement helpers used by shaping ---------------------------------------------
    void ComputeExtents(int firstGlyph, int glyphCount, const TEXTMETRICW& tm);
    void AddEffectMargins();
    void MeasureEmbeddedTextObject();
    void RefreshEmbeddedObject(BOOL refitObject);

    // The logical font runs are measured with: the record's, unrotated.
    LOGFONTW MeasureLogFont() const;
    BOOL IsRightToLeft() const { return analysis.fRTL; }
    bool IsMultiByteFont() const { return fontInfo.GetMultiByteCharsetKind() != 0; }
    // U+3000 when resource string 14022 has more than one character, else U+0020.
    static WCHAR BlankChar();

    // ---- Fields, in declaration order (the layout's scalars are in CLxStringLayoutFields) ---
    QString text;  // the word array of the run's characters
    std::vector<SCRIPT_VISATTR> visAttrs;
    std::vector<int> advances;
    std::vector<GOFFSET> glyphOffsets;
    std::vector<WORD> clusters;
    std::vector<WORD> glyphs;
    // Its one element is held in place: every line piece is a run, and a heap block each for
    // a single 0 would cost more than the piece's characters.
    QVarLengthArray<UINT, 1> reservedArray;
    CLxFontInfo fontInfo;
    std::vector<GLYPHMETRICS> glyphMetrics;
    // Never null and never changed in place: the runs a line break parts from one run, and the
    // kept shapings in the same font, share one record (a text broken into a line per
    // character would otherwise hold a copy per character).
    std::shared_ptr<const OUTLINETEXTMETRICW> outlineMetrics;
    LxObjPtr embeddedObject;
    std::vector<UINT> charExtra;

private:
    // What the last full shaping took and gave: a layout shapes a run several times over
    // (measuring, fitting, placing), mostly with the same characters and font, and then the
    // glyphs are taken from here instead of shaping again. Never copied with the run.
    struct ShapeMemo {
        QString text;
        LOGFONTW logFont;
        SCRIPT_ANALYSIS analysisIn, analysisOut;
        // The installed fonts and font instances the glyphs came from.
        int fontGeneration = -1, fontEpoch = -1;
        // The run's record, shared.
        std::shared_ptr<const OUTLINETEXTMETRICW> outlineMetrics;
        struct Glyphs {
            int naturalCharWidth = 0;
            std::vector<WORD> glyphs, clusters;
            std::vector<SCRIPT_VISATTR> visAttrs;
            std::vector<int> advances;
            std::vector<GOFFSET> glyphOffsets;
            std::vector<GLYPHMETRICS> glyphMetrics;
        };
        // Where what the shaping gave is kept: nowhere when only what it took is kept (enough to
        // tell that the run's glyphs are current, as every line piece keeps), in the run's own
        // arrays until they change, or in `shaping`. Most runs are shaped once and never
        // changed: their glyphs are copied here only when the run's arrays are about to change.
        enum class Held : unsigned char { None, Run, Copy };
        Held held = Held::None;
        // The run's as the shaping left it: the run may set it for a later shaping first.
        int naturalCharWidth = 0;
        // The copy while `held` is Copy; else storage for the next copy, or null.
        std::unique_ptr<Glyphs> shaping;
    };
    bool ShapeFromMemo(const LOGFONTW& lf);
    // The item as shaping starts from it.
    SCRIPT_ANALYSIS ShapingAnalysis() const;
    // Takes the glyphs the thread's cache keeps for the run's characters (`key` from
    // LxShapeCache::KeyOf); false when it keeps none.
    bool ShapeFromCache(const LOGFONTW& lf, size_t key);
    void KeepShaping(LxShapeCache::Shaping& kept) const;
    // The glyphs come from shaping these characters in the run's current font.
    bool ShapingIsCurrent() const;
    // Whether the arrays hold one shaping: a cluster entry a character, the glyph arrays alike.
    bool ShapingArraysAgree() const;
    // Whether the characters before `pos` and those from it, shaped apart, give the glyphs the
    // run holds for them: `pos` starts a cluster that is safe to break (true at either end).
    bool PartsAt(int pos) const;
    // The glyphs before character `pos`'s logical position: left to right those of the
    // characters before it, right to left (glyphs in visual order) those from it on.
    size_t GlyphEdge(int pos) const;
    // The glyphs [*lo, *hi) that characters [first, last] shaped alone would take, from a
    // shaping that is still current; false where they must be shaped.
    bool SliceGlyphs(int first, int last, size_t* lo, size_t* hi) const;
    // Whether the clusters of characters [begin, end) all lie among glyphs [lo, hi).
    bool ClustersWithin(int begin, int end, size_t lo, size_t hi) const;
    // Becomes characters [begin, end) of `from` with its glyphs [lo, hi), and is measured.
    void TakeShapedPart(const CLxString& from, int begin, int end, size_t lo, size_t hi);
    struct GlyphSpan {
        int width = 0, leftOverhang = 0, rightOverhang = 0;
    };
    // The advance and overhangs of glyphs [firstGlyph, firstGlyph + glyphCount) as a run's
    // extents measure them.
    GlyphSpan SpanOf(int firstGlyph, int glyphCount, const TEXTMETRICW& tm) const;
    static int EffectUnitOf(const TEXTMETRICW& tm)
    {
        return std::max(1, std::max<int>(tm.tmHeight, tm.tmAveCharWidth) / 30);
    }
    static bool IsFixedPitchUpright(const LOGFONTW& lf)
    {
        return (lf.lfPitchAndFamily & 3) == FIXED_PITCH && !lf.lfItalic;
    }
    // `withGlyphs` false keeps what the shaping took without what it gave.
    void StoreShapeMemo(const LOGFONTW& lf, const SCRIPT_ANALYSIS& analysisIn, bool withGlyphs = true);
    // The run's arrays are about to change: the kept shaping that they hold takes a copy of
    // them, or with `replaced` (the arrays are about to be rewritten whole) takes them and
    // leaves the run its storage. Answers the kept glyphs when it took them.
    const ShapeMemo::Glyphs* KeepMemoGlyphs(bool replaced);
    // The character starts and glyph ranges of the parts that `cuts` make, where each part
    // shaped alone gives its glyphs; false otherwise.
    bool PartRanges(const std::vector<int>& cuts, std::vector<int>& starts,
                    std::vector<std::pair<size_t, size_t>>& ranges) const;
    std::unique_ptr<ShapeMemo> shapeMemo;
    // False for a run measured once and dropped: its shaping is not worth keeping.
    bool keepsShaping = true;

    void Init();
    // What a new run takes from its text object: font, angle, writing direction, spacing, colour.
    void TakeObjectSettings(const CTextObj& obj);
    // What a copy of a run takes besides its characters: font, direction and spacing.
    void CopySettings(const CLxString& other);
    // Unshaped entries for `n` characters inserted at `index`.
    void InsertPlaceholders(int index, int n);
    void CollectGlyphMetrics(const LxFont& font, const LOGFONTW& lf, int glyphCount);
    void MeasureEmbeddedObject(const TEXTMETRICW& tm, BOOL refitObject);
    int ClusterAdvance(int charIndex) const;
    bool IsVerticalSingleByte() const { return vertical && !IsMultiByteFont(); }
    int CharExtraAt(int index) const;
    // The drawing font: the measuring font, with the vertical-writing face for double-byte
    // vertical runs.
    LOGFONTW DrawLogFont() const;
    GlyphWindow VisibleWindow(const LxDC& dc, int reachPx, const QSizeF& aspect) const;
    // The glyph at `index` drawn at `at` and turned by `glyphAngle` may put ink in the window.
    bool GlyphShows(const GlyphWindow& window, int index, QPointF at, int glyphAngle) const;
    // The angle the run's glyphs are drawn at.
    int GlyphAngle() const;
    // Device pixels an effect's drawing reaches past the glyph's outline.
    static int EffectReach(int effect, int unitPx, int sixPx);
    // Calls `visit` for each glyph to draw with its origin (layout units), its angle and its
    // place in the run's glyph arrays; with a window, only for the glyphs that show in it.
    bool PlaceGlyphs(const std::function<void(WORD glyph, QPointF at, int glyphAngle, int index)>& visit,
                     const GlyphWindow* window = nullptr) const;
    // The logical rectangle the black boxes of the glyphs at `indices`, drawn at `origins`,
    // lie in; false for runs whose ink the black boxes do not bound (turned, slanted,
    // vertical or fixed-pitch runs).
    bool InkBox(const std::vector<QPointF>& origins, const std::vector<int>& indices, RECT& box) const;
    // A glyph's outline placed for a piece, with its pixels and its place in the glyph arrays.
    struct PlacedOutline {
        QPainterPath path;
        QRect pixels;
        int index = 0;
    };
    // Where the pieces of `placed` begin and end: each takes at least kPieceGlyphs outlines,
    // few enough that a row's edges stay few and enough that a fill's own cost stays small.
    static constexpr size_t kPieceGlyphs = 16;
    std::vector<std::pair<size_t, size_t>> PieceBounds(const std::vector<PlacedOutline>& placed) const;
    // Glyph space (x along the pen, y down) to layout space at `at`.
    static QTransform GlyphFrame(QPointF at, int glyphAngle);
    static void DrawStripedGlyph(LxDC* pDC, const LxGlyphPolygons& polygons, COLORREF color);
    static void DrawEffectPolygons(LxDC* pDC, const LxGlyphPolygons& polygons, int effect, COLORREF color,
                                   COLORREF back, int unitPx, int sixPx);
    void DrawGlyphs(LxDC* pDC, DWORD drawFlags, COLORREF color, bool antialias) const;
    // On a vector device: the glyphs as text, where the text layer can (see
    // LxTextDraw::DrawAsText); on an image, aliased glyphs from kept pixels (see LxGlyphMasks).
    // False when they must be drawn as outlines.
    bool DrawGlyphsAsText(LxDC* pDC, COLORREF color, bool antialias, const GlyphWindow& window) const;
    void DrawLines(LxDC* pDC, COLORREF color) const;
    POINT MapRunPoint(int u, int v) const;
    void SerializeStore(CArchive& ar);
    void SerializeLoad(CArchive& ar);
};
