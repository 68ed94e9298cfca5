// An embedded item of another program on a layout. No such program runs here: the item is
// kept as the bytes it was stored with, with its extent, and shown as a frame on screen.
#pragma once

#include "layout/LxObj.h"

#include <QByteArray>

class CLxOleObj : public CLxObj {
    DECLARE_SERIAL(CLxOleObj)
public:
    // Item parts larger than this are not kept.
    static constexpr qint64 kMaxItemBytes = qint64(64) << 20;

    CLxOleObj();
    explicit CLxOleObj(const RECT& rect);

    void Serialize(CArchive& ar) override;
    LxObjPtr Clone() override;
    BOOL SetRect(const RECT& rect) override;
    int Open(CLxView* view) override;
    int EditProperties() override;
    int Query(int code, intptr_t param, void* out) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    bool HasItem() const { return !m_item.isNull(); }

    // The item's stored bytes (the part file of the package); null when there is no item.
    QByteArray m_item;
    // The item's extent in 0.01 mm.
    SIZE m_extent;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
};
