// The base of every layout object that draws text: the object's current font and one default
// font per script class (single-byte, double-byte, complex), so that text of another script
// can switch to a suitable face. Subclasses share its archive and XML forms, its style
// operations and the frame, pattern and bitmap drawing helpers.
#pragma once

#include "layout/LxObj.h"
#include "layout/LxTextObjects.h"
#include "text/LxFontInfo.h"

#include <QImage>

class CFontPanel;

// The style group of fonts.
inline constexpr UINT kFontStyleGroup = 0x100;

class CFontObj : public CLxObj, public LxTextBearing {
    DECLARE_SERIAL(CFontObj)
public:
    // The marker added to the stored flags word: a text colour follows the block.
    static constexpr int kColorMarker = 0x01000000;
    static constexpr int kLegacyFontSize = 154;

    CFontObj();
    explicit CFontObj(const RECT& rect);

    void Serialize(CArchive& ar) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;
    void GetTypeName(QString& name) const override;
    CLxPanel* GetPanel() const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    // The record is the default font of `panel` when that is a fonts panel, else of the
    // process-wide fonts panel.
    int LoadStyleFromPanel(UINT flags, int mask = 0, CLxPanel* panel = nullptr) override;
    int StoreStyleToPanel(UINT flags, int value = 0, CLxPanel* panel = nullptr) override;
    LxObjPtr Clone() override;
    void GetText(QString& text) const override;
    QString GetDisplayName(int kind) const override;
    void ApplyMergeRecord(LxMergeLink* link, BOOL namesOnly) override;

    // Added by the text-bearing objects.
    virtual void GetTextOrigin(POINT& out);
    virtual void GetFontInfo(CLxFontInfo& out);
    // Returns the text colour of the record.
    virtual COLORREF SetFontInfo(const CLxFontInfo& record);
    void DrawTracker(LxDC* pDC) override;
    virtual void SetTextString(const QString& text);
    virtual int OnLayoutApplied();
    virtual int Reserved();
    virtual BOOL RefreshFontInfo();

    // The font style part of LoadStyleFromPanel: mask 1 face, 2 weight, 4 italic, -1 also
    // underline, strike-out and effect.
    int LoadFontStyle(int mask, const CLxFontInfo& record);
    void GetMultiByteFontInfo(CLxFontInfo& out);
    // The four font records and the font flag of another text-bearing object.
    void CopyFontPart(const CFontObj& source);
    // Reads the 154-byte font of the oldest layout format; false when the block is short.
    bool ImportLegacyFont(QByteArrayView block);
    static void EscapeProfileText(QString& text);
    // Before inserting a double-byte, respectively complex-script, character: the current font
    // becomes that script's font unless it already is one, keeping width, weight and italic.
    void SwitchToMultiByteFont();
    void SwitchToComplexFont();
    void DrawFrame(LxDC* pDC, const RECT& rect, DWORD drawFlags);
    void FillPattern(LxDC* pDC, const RECT& rect, DWORD drawFlags);
    void DrawBitmapStretched(LxDC* pDC, const QImage& bitmap, const RECT& rect);

    CLxFontInfo fontInfo;
    CLxFontInfo singleByteFont;
    CLxFontInfo multiByteFont;
    CLxFontInfo complexFont;
    int mergeFieldFlag = 0;  // set and copied by the merge-field operations of the text object

protected:
    void InitFontsFromPanel();
    // Whether a record belongs to the double-byte script font.
    static bool IsMultiByteRecord(const CLxFontInfo& record);
};
