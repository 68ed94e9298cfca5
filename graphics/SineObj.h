// The curve object: one period of a sine wave or a circular arc across its rectangle, always
// 100 points. The base level (where the curve starts and ends) and the peak level (how far the
// first hump reaches) are percentages of the depth, measured from the reference edge that the
// quarter-turn angle chooses; in shape-editing mode two handles drag them.
#pragma once

#include "layout/LxGuideShape.h"
#include "layout/LxObj.h"

class CSineObj : public CLxObj, public LxGuideShape {
    DECLARE_SERIAL(CSineObj)
public:
    enum Shape : int { Sine = 0, Arc = 1 };
    static constexpr int kPointCount = 100;

    CSineObj();
    explicit CSineObj(const RECT& rect);

    // Fills the 100 points of the curve for the rectangle as given; answers 100.
    int ComputePoints(POINT* points, int left, int top, int right, int bottom) const;

    void Serialize(CArchive& ar) override;
    POINT GetHandlePoint(int handle, int mode) const override;
    int GetHandleCount(int mode) const override;
    BOOL Intersects(const RECT& rect) const override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    UINT GetCapabilities(UINT mask) const override;
    LxObjPtr Clone() override;
    void DrawShape(LxDC* pDC, const RECT& rect) override;
    int Query(int code, intptr_t param, void* out) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    int GetGuideShape() const override { return m_nShape; }
    void SetGuideShape(int shape) override { m_nShape = shape; }
    void SetGuideLevels(int base, int minMax) override
    {
        m_nBase = base;
        m_nMinMax = minMax;
    }
    void GetGuideLevels(int& base, int& minMax) const override
    {
        base = m_nBase;
        minMax = m_nMinMax;
    }
    int GetGuideCurvePoints(POINT* points, const RECT& rect) const override
    {
        return ComputePoints(points, rect.left, rect.top, rect.right, rect.bottom);
    }

    int32_t m_nShape = Sine;
    int32_t m_nBase = 50;
    int32_t m_nMinMax = 0;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
    bool SelectsDrawingAttributes() const override;

private:
    // The quarter turn that orients the curve: 0, 90, 180 or 270.
    int Orientation() const;
    RECT PointsRect(LxDC* pDC, const RECT& rect) const;
};
