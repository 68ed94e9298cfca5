// Arranged text: one line of text laid along a guide path (a line, a three-point polyline, an
// ellipse, a rectangle, an arc or a sine wave). The object owns up to three guides, which are
// shape objects of the graphics family created by class name: the base guide the text stands
// on, the sub guide that bounds the glyph tops and a centre guide that is only kept. Each
// guide's place is a rectangle in percent of the object's frame, so the guides follow the
// frame when it is moved, resized or turned.
#pragma once

#include "text/FontObj.h"

#include <QString>

#include <memory>
#include <vector>

class LxFont;

class CArrangeObj : public CFontObj {
    DECLARE_SERIAL(CArrangeObj)
public:
    enum Category : int { LINE = 0, POLYLINE = 1, CIRCLE = 2, RECTANGLE = 3, ARC = 4, SINE = 5 };
    enum Alignment : int { LEFT = 0, CENTER = 1, RIGHT = 2, JUSTIFY = 3 };
    enum VerticalAlignment : int { TOP = 0, MIDDLE = 1, BOTTOM = 2 };
    // Directions of MapGuideRect.
    enum MapDirection : int { PercentToLayout = 0, LayoutToPercent = 1 };
    // The handle mode in which the guides' handles show.
    static constexpr int kGuideMode = 2;
    static constexpr int kOrientCount = 6;

    CArrangeObj();
    explicit CArrangeObj(const RECT& rect);
    // From an art-text object: its base part, fonts, text, shape and orientation; no guides.
    explicit CArrangeObj(CLxObj* artText);
    ~CArrangeObj() override;

    // ---- Guides ------------------------------------------------------------------------
    void CreateGuides();
    void CreateGuidesAndFitFrame();
    void FitFrameToBaseGuide();
    void MapGuideRect(RECT& result, const RECT& rect, int direction) const;
    // Places a guide on the frame from its percentage rectangle; a missing guide is skipped.
    void SetGuideRect(CLxObj* guide, const RECT& percent);
    // The category the guides are made for: values outside 0-5 count as SINE.
    int GuideCategory() const;

    // ---- Guide geometry ----------------------------------------------------------------
    // The guide's path for the kinds other than CIRCLE, with each segment's length in tenths
    // of a unit (at least 1). Answers the total length in tenths.
    int64_t GetGuidePolyline(const CLxObj* guide, std::vector<POINT>& points, std::vector<int64_t>& segments) const;
    // The point of a guide at a path parameter (tenths of a degree on CIRCLE, per mille of
    // the path otherwise) and, when `direction` is given, the path's direction there with the
    // orientation mode applied. False, with the outputs untouched, for a missing guide.
    bool PointOnGuide(const CLxObj* guide, int param, POINT* point, int* direction) const;
    struct GuideMeasure {
        int begin = 0;  // degrees on CIRCLE, per mille otherwise
        int end = 0;
        int64_t total = 0;             // path length in layout units
        int64_t range = 0;             // length of the range that holds the text
        std::vector<int64_t> degrees;  // CIRCLE: the 360 segment lengths in tenths
    };
    // False without a base guide.
    bool MeasureGuide(GuideMeasure& out) const;
    // The distance between the base and sub guides at one parameter: max(|dx|, |dy|) on
    // RECTANGLE, the straight distance otherwise; 0 without a sub guide.
    int GuideDistanceAt(int param) const;
    int MeanGuideDistance() const;
    RECT GetRangeBounds() const;

    // ---- Placement and drawing of the glyphs ------------------------------------------------
    // The alignment a pass takes when the glyphs were narrowed to fit: spread evenly.
    static constexpr int kSpreadEvenly = 4;
    // The loops that fit the text work on copies of `charGap` and `charWidth` held to these.
    static constexpr int kMaxFitPercent = 1000;
    struct Placement {
        std::vector<int> positions;  // one path parameter per glyph slot, in laying order
        int alignment = CENTER;      // the alignment of this pass
        int gap = 0;                 // the gap value the widths fitted with
    };
    // Measures, fits and spreads the glyphs over the range; false without a base guide or
    // without glyphs. Leaves the fitted width in the current font's lfWidth.
    bool ComputeGlyphPositions(Placement& out);
    // The largest guide distance over the slots; 10 when none is positive.
    int MaxGuideDistance(const std::vector<int>& positions);
    // The anchor of a glyph by the vertical alignment, the direction there (replacing
    // *direction only when not 0) and, when asked, the local distance between the guides.
    bool GetGlyphAnchor(int param, POINT& point, int* direction, int* distance);
    void DrawText(LxDC* pDC, DWORD flags);
    // One glyph of the shaped array in the font copy, the middle of its advance on (x, y).
    // `owner`, when known, is the glyph a glyph without advance belongs to; else it is sought.
    void DrawGlyph(LxDC* pDC, const LOGFONTW& lf, int x, int y, int glyph, DWORD flags, int owner = -1);

    // ---- Shaping -----------------------------------------------------------------------
    void ShapeText();
    // The shaping of a line of text in one font, as arranged text does it: digit substitution
    // of the user's locale, items in visual order, glyph indices where the font takes them.
    // The arrays are replaced; answers the glyph-index flag (`indexFlag` when nothing was shaped).
    struct ShapedGlyphs {
        std::vector<WORD> glyphs;
        std::vector<WORD> clusters;
        std::vector<int> advances;
        std::vector<GOFFSET> offsets;
    };
    static int ShapeLine(const CLxFontInfo& font, const QString& text, bool rightToLeft, ShapedGlyphs& out,
                         int indexFlag = 0);
    bool HasCJKText() const;
    void UseMultiByteFont();
    // The reading direction the shaping takes: the document's, else the layout view's
    // document's, else the "RTLMode" setting.
    bool ReadsRightToLeft() const;

    // ---- The object contract -----------------------------------------------------------
    void Serialize(CArchive& ar) override;
    void DrawHandles(LxDC* pDC, int mode) override;
    POINT GetHandlePoint(int handle, int mode) const override;
    int GetHandleCount(int mode) const override;
    QCursor GetHandleCursor(int handle) const override;
    BOOL Intersects(const RECT& rect) const override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    POINT ConstrainHandlePoint(int handle, POINT point, int mode, const RECT& reference) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    int LoadStyleFromPanel(UINT mask, int selector = 0, CLxPanel* panel = nullptr) override;
    void SetDocument(CLxDoc* document) override;
    LxObjPtr Clone() override;
    void DrawShape(LxDC* pDC, const RECT& rect) override;
    BOOL Offset(int dx, int dy) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL Rotate(int angle) override;
    int Query(int code, intptr_t param, void* out) override;
    void GetText(QString& text) const override;
    void SetText(const QString& text, int flag) override;
    int ImportData(const QMimeData* data, UINT format, int length) override;
    int SetMergeField(LxMergeField* field, UINT mask) override;
    BOOL InsertUserInfo() override;
    void SetRightToLeft(BOOL rightToLeft) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;
    void GetTextOrigin(POINT& out) override;
    COLORREF SetFontInfo(const CLxFontInfo& record) override;

    virtual void XmlSerializeGuide(CLayoutPackage* package, LxXmlElement element, BOOL storing, CLxObj* guide);

    void CopyFrom(const CArrangeObj& source);

    // ---- Fields, in declaration order ------------------------------------------------------
    LxObjPtr baseGuide;
    RECT baseRect;
    LxObjPtr subGuide;
    RECT subRect;
    LxObjPtr centerGuide;
    RECT centerRect;
    int32_t reverse = 0;
    int32_t category = LINE;
    int32_t charWidth = 100;
    int32_t charGap = 0;
    int32_t orient = 0;
    int32_t offsetFromBaseline = 0;
    int32_t beginOfRange = 0;
    int32_t endOfRange = 100;
    int32_t alignment = CENTER;
    int32_t verticalAlignment = BOTTOM;
    std::vector<int> advances;
    QString text;
    std::vector<WORD> glyphs;
    std::vector<GOFFSET> glyphOffsets;
    int32_t glyphIndexFlag = 0;
    std::vector<WORD> clusterMap;
    int32_t glyphHeight = 0;
    int32_t guideDistance = 0;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    void ResetArrange();
    int AdvanceAt(int glyph) const;
    // Sums the cell advances at `font` into widths[1..n] (laying order) with `gapUnits` after
    // each glyph; answers the total.
    int64_t MeasureGlyphWidths(const LxFont& font, int64_t gapUnits, std::vector<int64_t>& widths) const;
    // Coincident guide rectangles leave no band: the base guide is drawn in by 10 all round.
    void SeparateEqualGuides();
    // While a drawing places its glyphs, the paths of the guides are made once, with the
    // length before each segment, so that a glyph finds its segment by halving.
    struct GuidePath {
        const CLxObj* guide = nullptr;
        RECT rect;
        std::vector<POINT> points;
        std::vector<int64_t> segments;
        std::vector<int64_t> starts;
        int64_t total = 0;
    };
    void MakeGuidePath(const CLxObj* guide, GuidePath& path) const;
    mutable GuidePath m_paths[2];
    mutable bool m_keepPaths = false;
    // The font of the tallest glyph of a drawing: with an explicit width, a glyph of a height
    // below it is its outline scaled in height, so one font serves every glyph of the pass.
    std::shared_ptr<LxFont> m_passFont;
    LONG m_passHeight = 0;
    // The guide that a guide-mode handle other than 1 belongs to: sub, else centre.
    CLxObj* SecondGuide() const;
    // Whether the guide-mode handles are one corner per guide.
    bool CornerHandles() const;
    POINT GuideCorner(const CLxObj* guide) const;
    void PlaceGuides();
    void SerializeText(CArchive& ar);
    LxObjPtr ReadGuide(CArchive& ar) const;
    LxObjPtr MakeGuide() const;
};
