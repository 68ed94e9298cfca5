// The clip-art object: one item of an outline artwork category, drawn as filled outlines in
// the brush and background colours (black and white for monochrome output). The descriptor
// is the image base's original name: "first,CATEGORY,item".
#pragma once

#include "graphics/ImageObj.h"

class CClipartObj : public CImageObj {
    DECLARE_SERIAL(CClipartObj)
public:
    CClipartObj();
    explicit CClipartObj(const RECT& rect);

    void Serialize(CArchive& ar) override;
    void GetTypeName(QString& name) const override;
    CLxPanel* GetPanel() const override;
    UINT GetCapabilities(UINT mask) const override;
    LxObjPtr Clone() override;
    int Query(int code, intptr_t param, void* out) override;
    int ImportData(const QMimeData* data, UINT format, int length) override;
    // Offers the clip art as a screen-sized picture ("image/bmp" and "image/png").
    int RenderData(UINT format, QMimeData* out) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;
    int TakeLegacyImageData(const LegacyImage& legacy) override;

    // Draws the item into `rect` (logical units), first filling it with `background` when
    // given. Looks the category up from the descriptor when the stored one is not known.
    void DrawClipart(LxDC* pDC, DWORD flags, const COLORREF* background, const RECT& rect);

    // The library identifier of the category name, or -1.
    static int LookUpCategoryName(const QString& name);

    int32_t m_nCategoryId = -1;
    QString m_strCategoryName;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
};

// The n-th comma-separated field (1-based); a text with fewer commas answers its last field.
QString GetCommaField(int n, const QString& text);
QString GetCategoryField(const QString& text);
// The category identifier of the descriptor's field 2, or -1.
int LookUpClipartCategory(const QString& descriptor);
