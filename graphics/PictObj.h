// The picture-maker object: a ready-made picture assembled from parts of the outline artwork.
// A category (faces, figures, animals, vehicles...) chooses which parts there are; one value
// per part chooses its drawing (0: the part is left out). Filled with the brush colour, fitted
// into the rectangle and turned by quarter turns.
#pragma once

#include "layout/LxObj.h"

class CPictObj : public CLxObj {
    DECLARE_SERIAL(CPictObj)
public:
    static constexpr int kCategoryCount = 14;
    static constexpr int kPartRowCount = 17;
    struct PartRow {
        int set;    // the outline category is 200 + this
        int first;  // the item drawn for value 1
        int smallest;
        int largest;
    };
    struct CategoryRow {
        int parts;
        int rows[2];
    };
    static const CategoryRow kCategories[kCategoryCount];
    static const PartRow kParts[kPartRowCount];

    CPictObj();
    explicit CPictObj(const RECT& rect);

    void Serialize(CArchive& ar) override;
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

    // The outline category and the library item of each part (0: not drawn).
    int GetLibraryCategory() const;
    void GetItems(int items[2]) const;

    int32_t m_nCategory = 0;
    int32_t m_nValues[4] = {1, 1, 1, 1};

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
};
