// The page background: fills a page's label area behind every other object with nothing, a
// pattern cell of the program's pattern bitmap, a picture pattern of the outline library, or
// a user pattern (repeated text or picture) drawn by an owned user-pattern object. Pages
// create it by class name and write it without a class record.
#pragma once

#include "layout/LxObj.h"

class LxUserPattern;

class CBkgrObj : public CLxObj {
    DECLARE_DYNCREATE(CBkgrObj)
public:
    // No pen, a hollow brush, pattern 0, a white background colour, fill kind 0, and a
    // user-pattern object for the frame when that class is built in.
    CBkgrObj();
    ~CBkgrObj() override;

    void Serialize(CArchive& ar) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    void SetDocument(CLxDoc* document) override;
    LxObjPtr Clone() override;
    // Passes the rectangle to the pattern object first; FALSE when it equals the frame.
    BOOL SetRect(const RECT& rect) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    void CopyFrom(const CBkgrObj& other);
    CLxObj* GetPatternObject() const { return m_pPattern.get(); }

    int m_reserved[4] = {0, 0, 0, 0};

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    LxUserPattern* Pattern() const;

    LxObjPtr m_pPattern;
    // Without the user-pattern class, the pattern id read is written back unchanged.
    int m_nKeptPatternId = 0;
};
