// Art text, the older decorative-text object: a short text whose characters sit in a band of
// one of six shapes. It is kept so that older layouts that hold it can be read; whenever an
// object list is read from or written to the archive form, it replaces itself with arranged
// text (query 37).
#pragma once

#include "text/FontObj.h"

#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class CLxObjList;
class CLxString;
class LxRegion;

class CArtObj : public CFontObj {
    DECLARE_SERIAL(CArtObj)
public:
    enum Shape : int { StraightBand = 0, BentBand = 1, Circle = 2, Rectangle = 3, ArchBand = 4, WaveBand = 5 };
    static constexpr int kHandleValues = 6;
    static constexpr int kFirstShapeHandle = 9;
    static constexpr int kMaxLaidOut = 100;

    CArtObj();
    explicit CArtObj(const RECT& rect);

    void Serialize(CArchive& ar) override;
    POINT GetHandlePoint(int handle, int mode) const override;
    int GetHandleCount(int mode) const override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    int LoadStyleFromPanel(UINT mask, int selector = 0, CLxPanel* panel = nullptr) override;
    LxObjPtr Clone() override;
    BOOL Offset(int dx, int dy) override;
    BOOL SetRect(const RECT& rect) override;
    int EditProperties() override;
    BOOL Rotate(int angle) override;
    int Query(int code, intptr_t param, void* out) override;
    void GetText(QString& out) const override;
    void SetText(const QString& value, int flag) override;
    int SetMergeField(LxMergeField* field, UINT mask) override;
    BOOL Intersects(const RECT& rect) const override;
    POINT ConstrainHandlePoint(int handle, POINT point, int mode, const RECT& reference) override;
    void DrawShape(LxDC* pDC, const RECT& rect) override;
    // Draws the guide when `showGuide` is set, then the selection handles.
    void DrawHandles(LxDC* pDC, int mode) override;

    // Draws the laid-out characters, laying them out first when a change asks for it.
    void DrawText(LxDC* pDC, DWORD flags);
    // Draws the guide of the shape with the context's current pen.
    void DrawGuide(LxDC* pDC) const;
    // Measures, places and builds the runs as a drawing does when `layoutState` is not 0;
    // false, with the state left set, when the text is empty or the placement fails.
    bool LayOut();
    // The frame the shapes are computed in: the frame turned back by the object's angle.
    RECT ShapeFrame() const;
    // A shape handle (9-14) in the shape frame.
    POINT ShapeHandle(int handle) const;
    // A point of the shape frame turned forward by the object's angle about the frame's centre.
    POINT TurnForward(double x, double y) const;
    POINT TurnBack(POINT p) const;
    // The band the text lies in, turned with the object; false when it cannot be made.
    bool ShapeRegion(LxRegion& region) const;
    // The sampled sine curve of a guide from a to b in the shape frame, turned forward.
    std::vector<POINT> SineCurve(POINT a, POINT b, bool fullPeriod) const;

    // Holds the handle values of the shape to their limits; `moved` is the handle (9-14) whose
    // value was just set, 0 for none.
    void LimitHandleValues(int moved);

    uint8_t shape = StraightBand;
    int32_t orientation = 0;
    int32_t spacing = 0;
    int32_t reverseOrder = 0;
    int32_t fitToGuide = 0;
    int32_t naturalProportion = 0;
    int32_t showGuide = 0;
    QString text;
    int32_t handleValues[kHandleValues] = {0, 0, 0, 0, 0, 0};
    int32_t charCount = 0;
    struct Cell {
        WORD ch = 0;
        int x = 0;
        int y = 0;
        int height = 0;
        int width = 0;
        int turn = 0;  // tenths of a degree
    };
    Cell cells[kMaxLaidOut];
    // One run per laid-out character, rebuilt from the cells: a copy starts without them.
    struct Runs {
        Runs();
        ~Runs();
        Runs(const Runs&);
        Runs& operator=(const Runs&);
        std::vector<std::unique_ptr<CLxString>> items;
    };
    Runs runs;
    uint32_t layoutState = 3;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
    bool SelectsDrawingAttributes() const override;

private:
    void InitArt();
    // The font the characters are measured and drawn in: the current font, or the
    // multi-byte one for a text with double-byte characters.
    CLxFontInfo LayoutFont() const;
    // Fills the cells with the measured characters; answers the total advance.
    double MeasureCells();
    bool PlaceCells(double total);
    void BuildRuns(bool rebuild);
};

// Reads the art-text entries of a type-10 record of the oldest layouts. The class refuses such
// records, so nothing reaches the list; answers 0.
int ImportLegacyArtObjects(QIODevice& file, int version, QByteArrayView data, CLxObjList& list, CLxDoc* doc);
