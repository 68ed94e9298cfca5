// The layout object that draws a face montage: each part of its face is one glyph of a
// face-part font, stretched into the part's rectangle of the 400 x 400 design space, which
// is scaled into the frame and turned with the object.
#pragma once

#include "decor/MontageFace.h"
#include "layout/LxObj.h"

class CMontageObj : public CLxObj {
    DECLARE_SERIAL(CMontageObj)
public:
    CMontageObj();
    explicit CMontageObj(const RECT& rect);

    // Where a part's glyph goes, in device units: a cell `width` along the run of the text
    // and `height` across it, turned with the object, whose top edge has its middle at
    // `origin`. `clip` is the part's rectangle mapped into the frame. Empty for angles that
    // are no quarter turn.
    struct PartBox {
        LxRect clip;
        LONG width = 0;
        LONG height = 0;
        LxPoint origin;
    };
    PartBox GetPartBox(int part, const LxRect& deviceFrame) const;

    void Serialize(CArchive& ar) override;
    void GetTypeName(QString& name) const override;
    CLxPanel* GetPanel() const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    int LoadStyleFromPanel(UINT mask, int selector = 0, CLxPanel* panel = nullptr) override;
    int StoreStyleToPanel(UINT mask, int selector = 0, CLxPanel* panel = nullptr) override;
    LxObjPtr Clone() override;
    int Query(int code, intptr_t param, void* out) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    // The record of a face-part font at a size, turned by the object's angle: symbol
    // characters, drawn without smoothing.
    static LOGFONTW CreateFacePartFont(int fontNumber, int height, int width, int angle);

    CMontageFace face;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    void TakePanelStyle();
    void DrawPart(LxDC* pDC, int part, const LxRect& deviceFrame, COLORREF faceColor);
    void XmlLoadFace(CLayoutPackage* package, LxXmlElement element);
};
