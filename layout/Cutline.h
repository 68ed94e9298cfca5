// Where the tape of one page is cut: a regular pitch and free cut positions set one by one.
// From them and the current page's sheet the cut line derives the effective cuts, which
// divide the label into segments that are drawn, clipped to and printed one by one.
// Positions are lengths in 1/720 inch along the feed from the start of the label.
#pragma once

#include "platform/Object.h"
#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <vector>

class CArchive;
class CLayoutPackage;
class CLayoutSheet;
class CLxDoc;
class LxDC;

class CCutline : public CObject {
    DECLARE_SERIAL(CCutline)
public:
    CCutline();
    ~CCutline() override;
    CCutline(const CCutline&) = delete;
    CCutline& operator=(const CCutline&) = delete;

    // DWORD pitch, then the free cuts as a DWORD array.
    void Serialize(CArchive& ar) override;
    // Writes or reads the "style:cutLine" child of `parent`.
    virtual void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    // Cutting needs tape (media 0 or 4), no '8' model and no die-cut labels.
    static BOOL IsCuttingAvailable(CLxDoc* document);
    // The shortest allowed segment.
    int GetMinSegment() const;
    // Where cuts may lie along the feed.
    void GetCutRange(int& low, int& high) const;
    RECT GetCutRangeRect() const;
    // The effective cuts from the free cuts and the pitch; raises a pitch below the minimum
    // segment for good.
    void Rebuild();
    // The number of effective cuts; with `checkLength` on an automatic-length sheet only the
    // cuts inside the label count. A cut line that is not the current page's answers the
    // count it last took (0 before any).
    int GetCutCount(BOOL checkLength);
    // Segment `index` (0 to the cut count) of the current page's label or paper rectangle.
    RECT GetSegmentLabelRect(int index) const;
    RECT GetSegmentPaperRect(int index) const;
    // Clips drawing to the segments' label rectangles; the cut count.
    int ClipToSegments(LxDC* dc);
    // Appends the effective cuts in device units (y when `vertical`, else x); the count.
    int GetDeviceCutPositions(std::vector<int>& out, LxDC* dc, BOOL vertical);
    // 0 when no effective cut lies within the tolerance, 1 for a free cut (any cut without a
    // pitch), 2 for a regular cut.
    int HitTestCut(POINT point, BOOL vertical, int tolerance) const;

    // ---- Fields, in declaration order ------------------------------------------------
    int pitch = 0;                 // regular cut interval, 0 none
    std::vector<DWORD> freeCuts;   // set by the user, kept in ascending order by their editor
    std::vector<DWORD> cuts;       // effective cuts, rebuilt by Rebuild
    CLxDoc* document = nullptr;
    int cachedCount = -1;

private:
    const CLayoutSheet* CurrentSheet() const;
    bool IsCurrentPageCutline() const;
    // The document's paper and label rectangles of the current page.
    void SheetRects(RECT* paper, RECT* label) const;
    RECT Segment(int index, const RECT& whole, bool label) const;
    int SegmentCount() const;
};
