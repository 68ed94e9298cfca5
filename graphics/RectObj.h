// The box, rounded box and ellipse object. It adds to the object base only the shape and the
// size of the corner ellipse, which follows the box's smaller side when the box is resized.
#pragma once

#include "layout/LxGuideShape.h"
#include "layout/LxObj.h"

class CRectObj : public CLxObj, public LxGuideShape {
    DECLARE_SERIAL(CRectObj)
public:
    enum Shape : int { RECTANGLE = 0, ROUNDRECTANGLE = 1, ELLIPSE = 2 };

    CRectObj();
    explicit CRectObj(const RECT& rect);

    void Serialize(CArchive& ar) override;
    POINT GetHandlePoint(int handle, int mode) const override;
    int GetHandleCount(int mode) const override;
    BOOL Intersects(const RECT& rect) const override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    LxObjPtr Clone() override;
    void DrawShape(LxDC* pDC, const RECT& rect) override;
    void DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int mode, RECT* out) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL Rotate(int angle) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    int GetGuideShape() const override { return m_nShape; }
    void SetGuideShape(int shape) override { m_nShape = shape; }

    // Keeps each roundness between 1 and the box's extent on its axis.
    void ClampRoundness();

    int32_t m_nShape = RECTANGLE;
    int32_t m_nRoundnessX = 0;
    int32_t m_nRoundnessY = 0;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
    bool SelectsDrawingAttributes() const override;

private:
    void DrawOutline(LxDC* pDC, const RECT& rect, DWORD flags);
    void DrawPatternFill(LxDC* pDC, const RECT& rect, DWORD flags);
    RECT PenAdjusted(LxDC* pDC, const RECT& rect) const;
};

// Whether the object is a polygon or rectangle object; for command 32923 only a rectangle
// object of shape RECTANGLE counts. The layout view enables 32923 and 32925 with it.
bool IsRectOrPolyObj(const CLxObj* obj, UINT id);
