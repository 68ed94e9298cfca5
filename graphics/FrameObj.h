// The decorative frame: a hollow border around the object's rectangle, assembled from the
// tiles of a monochrome picture sheet (corners copied, edges repeated) or stretched from an
// outline design of the outline artwork. Only the border is drawn and hit.
#pragma once

#include "layout/LxObj.h"

#include <QImage>

class CFrameObj : public CLxObj {
    DECLARE_SERIAL(CFrameObj)
public:
    enum Category : int { Thin = 0, Thick = 1, Special = 2, Simple = 3, Special2 = 4, Special3 = 5 };
    static constexpr int kCategoryCount = 6;
    // Designs per category, in category order.
    static constexpr int kStyleCounts[kCategoryCount] = {20, 10, 45, 21, 30, 28};

    CFrameObj();
    explicit CFrameObj(const RECT& rect);

    void Serialize(CArchive& ar) override;
    BOOL Intersects(const RECT& rect) const override;
    void GetTypeName(QString& name) const override;
    CLxPanel* GetPanel() const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    int LoadStyleFromPanel(UINT mask, int unused = 0, CLxPanel* panel = nullptr) override;
    int StoreStyleToPanel(UINT mask, int colorSelector = 0, CLxPanel* panel = nullptr) override;
    LxObjPtr Clone() override;
    int Query(int code, intptr_t param, void* out) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    // The hollow part, empty when the border leaves none.
    RECT GetInnerRect() const;
    // Whether drawing into this context uses the high-resolution tile sheets: only while
    // printing, and then unless the page's printer has 225 dots per inch or less.
    BOOL UsesHighResolution(const LxDC* pDC) const;
    // The tile sheet (resource number) and tile index of a tile design; FALSE for outline
    // designs and unknown categories.
    static BOOL GetTileSource(int category, int style, BOOL high, UINT& sheet, int& tile);
    // The style held within the category's designs; a negative style becomes 0.
    static int ClampStyle(int category, int style);

    int32_t m_nCategory = Thin;
    int32_t m_nStyle = 0;
    int32_t m_bStretchCenter = 1;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    void DrawTiles(LxDC* pDC, DWORD flags, COLORREF color);
    void DrawOutline(LxDC* pDC, DWORD flags, COLORREF color);
};
