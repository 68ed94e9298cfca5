// The base class of every object a layout page holds. The document, the view, the tools, the
// print loop and the merge link meet objects only through the fields and the virtual
// operations declared here; every object family implements them. The fields are stored field
// by field, so their widths are part of the contract.
#pragma once

#include "layout/LxObjCodes.h"
#include "platform/framework/CmdTarget.h"
#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class CArchive;
class CLayoutPackage;
class CLxDoc;
class CLxObjList;
class CLxPanel;
class CLxView;
class LxDC;
class LxMergeField;
class LxMergeLink;
class QCursor;
class QIODevice;
class QMimeData;
struct LxProfileCounters;

class CLxObj;

// Owners of layout objects: an object dies through Delete(), whichever family it belongs to.
struct LxObjDelete {
    void operator()(CLxObj* obj) const;
};
using LxObjPtr = std::unique_ptr<CLxObj, LxObjDelete>;

class CLxObj : public CCmdTarget {
    DECLARE_SERIAL(CLxObj)
public:
    CLxObj();
    explicit CLxObj(const RECT& rect);
    ~CLxObj() override;

    // The base record of the older layout format; every override calls it first.
    void Serialize(CArchive& ar) override;

    // ---- The contract, in declaration order --------------------------------------------
    virtual int Init(const RECT& rect, int unused1 = 0, int unused2 = 0);
    virtual void DrawHandles(LxDC* pDC, int mode);
    virtual POINT GetHandlePoint(int handle, int mode) const;
    virtual int GetHandleCount(int mode) const;
    virtual RECT GetHandleRect(int handle, CLxView* view, int mode) const;
    virtual QCursor GetHandleCursor(int handle) const;
    virtual int HitTest(POINT point, CLxView* view, int mode) const;
    virtual BOOL Intersects(const RECT& rect) const;
    virtual BOOL MoveHandleTo(int handle, int x, int y, int mode);
    virtual POINT ConstrainHandlePoint(int handle, POINT point, int mode, const RECT& reference);
    virtual void SetMark(BYTE value);
    virtual void GetTypeName(QString& name) const;
    virtual CLxPanel* GetPanel() const;
    virtual UINT GetCapabilities(UINT mask) const;
    virtual int CopyStyle(const CLxObj* source, UINT mask);
    virtual int LoadStyleFromPanel(UINT mask, int unused = 0, CLxPanel* panel = nullptr);
    virtual int StoreStyleToPanel(UINT mask, int colorSelector = 0, CLxPanel* panel = nullptr);
    virtual void SetDocument(CLxDoc* document);
    virtual LxObjPtr Clone();
    // Draws the class's content (DrawContent, with the object's drawing attributes selected
    // around it when the class asks for them), then the base's decorations: the dotted frame
    // for flag 1 and, unless flag 0x20, the merge-field mark (flag 8) and the link badge (flag
    // 0x80000); then what the class draws over them (DrawOverDecorations).
    void Draw(LxDC* pDC, DWORD flags);
    virtual void DrawShape(LxDC* pDC, const RECT& rect);
    virtual void DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int mode, RECT* out);
    virtual BOOL Offset(int dx, int dy);
    virtual BOOL SetRectAnchored(const RECT& rect, int mode, int anchor);
    virtual BOOL SetRect(const RECT& rect);
    virtual int Open(CLxView* view);
    virtual int EditProperties();
    virtual BOOL Rotate(int angle);
    // Deletes the object; objects are never deleted any other way by their holders.
    virtual void Delete();
    virtual int Ungroup(CLxObjList* list);
    virtual void Invalidate(CLxView* view);
    // The integer query protocol (LxQuery codes). A class answers the codes it knows and
    // passes every other code to its base class. `param` carries an integer or a pointer,
    // depending on the code; `out` points to the code's result record, if any.
    virtual int Query(int code, intptr_t param, void* out);
    virtual void GetText(QString& text) const;
    virtual void SetText(const QString& text, int flag);
    virtual QString GetDisplayName(int kind) const;
    virtual int ImportData(const QMimeData* data, UINT format, int length);
    virtual int RenderData(UINT format, QMimeData* out);
    virtual int SetMergeField(LxMergeField* field, UINT mask);
    virtual void ApplyMergeRecord(LxMergeLink* link, BOOL showNames);
    virtual void StepNumbering(int direction);
    virtual void UpdateLinked(const QString& text, int linkID);
    // Reads the object's record of the oldest binary layouts; the number of bytes consumed,
    // 0 when the class does not read such records or reading failed.
    virtual int ImportLegacy(QIODevice& file, int version, QByteArrayView header);
    // The INI export of the object into `section`; `counters` is the export's (may be null).
    virtual BOOL WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters);
    virtual void ClearValue();
    virtual COLORREF GetColor(int kind) const;
    virtual COLORREF SetColor(int kind, COLORREF color);
    virtual BOOL InsertUserInfo();
    virtual LOGPEN GetPen() const;
    virtual void SetPen(const LOGPEN& pen);
    virtual LOGBRUSH GetBrush() const;
    virtual void SetBrush(const LOGBRUSH& brush, int fillKind);
    virtual void SetRightToLeft(BOOL rightToLeft);
    virtual void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading);

    // ---- Typed helpers over Query ------------------------------------------------------
    int QueryInt(int code, int param = 0) { return Query(code, param, nullptr); }
    // Codes 37 and 40: the object in *slot may store a replacement there (and then deletes
    // itself last). Returns the object's answer.
    static int QueryReplace(CLxObj** slot, int code);
    // Code 5: the displayed rectangle.
    int QueryDisplayRect(RECT& rect) { return Query(LxQuery::DisplayRect, 0, &rect); }
    int QueryLinkStatus(int linkID) { return Query(LxQuery::LinkStatus, linkID, nullptr); }
    int QueryContentKind() { return Query(LxQuery::ContentKind, 0, nullptr); }

    // ---- Non-virtual members -------------------------------------------------------------
    // The defaults of the field table; with the flag also the style defaults.
    void Reset(BOOL withStyle);
    void CopyFrom(const CLxObj& source);
    QString GetTypeNameText() const;
    // The preset name of the ID when the ID is non-zero, else the object name.
    QString GetObjectName() const;
    bool MatchesIdOrName(int id, const QString& name) const;
    QString GetTemplateMergeName() const;
    QString GetClickToEnterText() const;
    bool IsUserInfoField() const;
    CLxObj* GetRootParent();
    // Screen only: the rect in the background colour with the bitmap resource (when an id is
    // given) in its centre and a halftone frame; empty image-like objects show it.
    void DrawPlaceholder(LxDC* pDC, UINT bitmapId) const;
    // Draws the shape of the rect with the handle moved to (x, y), leaving the object as it
    // is; answers that rect.
    RECT DrawResizeFeedback(LxDC* pDC, int handle, int x, int y);

    // The name of a preset object ID (string 1307 "(None)" for an unknown ID).
    static QString GetPresetName(int id);
    // Brush style that goes with a fill kind, and the fill kind of a brush style.
    static UINT BrushStyleForFillKind(int fillKind);
    static int FillKindForBrushStyle(UINT style);
    // Template merge values in memory and file form (archives store other numbers for the
    // preset template strings).
    static int TemplateMergeToFile(int value);
    static int TemplateMergeFromFile(int value);
    // The mark the oldest-format reader leaves in the merge field until the importer binds
    // the object's real field: a valid field object whose texts are empty.
    static LxMergeField* LegacyMergeFieldMark();

    // Reads the 24-byte object record of the oldest binary layouts into the base fields and
    // gives the record back in `record`. `header` is the import context (background colour at
    // 78, five colours at 82, resolution at 106). Returns 24, or 0 when the read fails or the
    // context is unusable.
    int ReadLegacyRecord(QIODevice& file, QByteArrayView header, BYTE record[24]);

    // ---- Fields, in declaration order (lengths in 1/720 inch) ----------------------------
    RECT m_rect;
    WORD m_nID = 0;
    LxMergeField* m_pMergeField = nullptr;  // not owned
    int32_t m_nRecordOffset = 0;
    CLxDoc* m_pDocument = nullptr;           // not owned
    CLxObj* m_pParent = nullptr;             // containing group or table, not owned
    int32_t m_nAngle = 0;
    BYTE m_byMark = 0;
    int32_t m_nLock = LxLock::Created;
    QString m_strName;
    BYTE m_byAnchor = LxAnchor::TopLeft;
    int32_t m_nTemplateMerge = 0;
    int32_t m_nLinkStatus = 0;
    int32_t m_nLinkID = 0;
    int32_t m_nFlip = 0;
    LOGPEN m_pen;
    LOGBRUSH m_brush;
    COLORREF m_clrBack = 0xFFFFFF;
    int32_t m_nFillKind = 0;
    int32_t m_nRop2 = R2_COPYPEN;
    BYTE m_byArrowBegin = 0;
    BYTE m_byArrowEnd = 0;
    QVariant m_varMerge;
    BYTE m_bTextSet = 0;

protected:
    // The class's own drawing, under the decorations. Answers false when the object shows
    // nothing more this time: the decorations and DrawOverDecorations are then left out.
    virtual bool DrawContent(LxDC* pDC, DWORD flags);
    // Whether Draw selects the object's colours, drawing mode, brush and pen (CLxGdi) before
    // DrawContent and restores them after it; the base does not.
    virtual bool SelectsDrawingAttributes() const;
    // What the class draws over the decorations; the base draws nothing.
    virtual void DrawOverDecorations(LxDC* pDC, DWORD flags);
    // How many pixels Invalidate adds around the frame on the view: handles and placeholder
    // frames reach outside it.
    virtual int InvalidateMargin(CLxView* view);
    // Whether Rotate may turn the object; the base asks for the rotation attribute group.
    virtual bool IsRotatable() const;

private:
    void DrawDecorations(LxDC* pDC, DWORD flags) const;
    void ResetStyle();
    void ApplyGroupDefaults(UINT group);
    void SerializeStore(CArchive& ar);
    void SerializeLoad(CArchive& ar);
    void XmlStore(CLayoutPackage* package, LxXmlElement element);
    void XmlLoad(CLayoutPackage* package, LxXmlElement element);
    void CorrectDrawingMode();
    LxMergeLink* MergeLink() const;
};

inline void LxObjDelete::operator()(CLxObj* obj) const
{
    if (obj)
        obj->Delete();
}

// A new object of a class, held as owners hold objects.
template <class T, class... Args>
std::unique_ptr<T, LxObjDelete> MakeLxObj(Args&&... args)
{
    return std::unique_ptr<T, LxObjDelete>(new T(std::forward<Args>(args)...));
}
