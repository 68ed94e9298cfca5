// A group: layout objects held and acted on as one. Moving, resizing, rotating, drawing,
// merging and saving go to every member, and the group's frame is always the union of the
// members' frames. The group owns its members.
#pragma once

#include "layout/LxObj.h"
#include "layout/LxObjGroup.h"
#include "layout/LxObjList.h"
#include "layout/undo/LxUndoSwap.h"

#include <cstdint>

class CGrpObj : public CLxObj, public LxObjGroup, public LxUndoSwap {
    DECLARE_SERIAL(CGrpObj)
public:
    CGrpObj();
    explicit CGrpObj(const RECT& rect);
    ~CGrpObj() override;

    // Gives the member the group's document, appends it and grows the frame by it.
    void AddObject(CLxObj* obj);
    // The frame as the union of the members' frames (member groups first); TRUE when it
    // changed.
    BOOL RecalcBounds();

    CLxObjList& GetMemberList() override { return m_list; }
    void SwapWithUndoCopy(CLxObj* inList, CUndoBuf* record) override;

    void Serialize(CArchive& ar) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    void SetDocument(CLxDoc* document) override;
    LxObjPtr Clone() override;
    void DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int mode, RECT* out) override;
    BOOL Offset(int dx, int dy) override;
    BOOL SetRectAnchored(const RECT& rect, int mode, int anchor) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL Rotate(int angle) override;
    int Ungroup(CLxObjList* list) override;
    int Query(int code, intptr_t param, void* out) override;
    int ImportData(const QMimeData* data, UINT format, int length) override;
    int SetMergeField(LxMergeField* field, UINT mask) override;
    void ApplyMergeRecord(LxMergeLink* link, BOOL showNames) override;
    void UpdateLinked(const QString& text, int linkID) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    void ClearValue() override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    CLxObjList m_list;
    QString m_strText;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    void AdoptMembers();
};
