// Data dropped on the layout view: CSV data goes into the table under the point, or becomes a
// new table there. Each drop is one undo step.
#include "layout/LxView.h"

#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxObjList.h"
#include "layout/undo/UndoBuf.h"
#include "platform/RuntimeClass.h"
#include "platform/framework/LxClipboardFormats.h"

#include <QDropEvent>
#include <QMimeData>

#include <memory>

namespace {

UINT ViewCsvFormat()
{
    static const UINT format = LxClipboardFormats::Register(QStringLiteral("Csv"));
    return format;
}

// The registered format, or the text/csv that the data grid copies its cells as.
bool OffersCsv(const QMimeData* data)
{
    return data &&
           (LxClipboardFormats::IsDataAvailable(data, ViewCsvFormat()) || data->hasFormat(QStringLiteral("text/csv")));
}

}  // namespace

bool CLxView::HandleDropEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(e);
        if (GetLxDoc() && OffersCsv(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(e);
        if (DropData(drop->mimeData(), drop->position().toPoint()))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default: return false;
    }
}

BOOL CLxView::DropData(const QMimeData* data, const QPoint& clientPoint)
{
    CLxDoc* doc = GetLxDoc();
    if (!doc || !OffersCsv(data))
        return FALSE;
    const POINT point = DeviceToLayout(POINT(clientPoint.x(), clientPoint.y()));
    CLxObjList* list = doc->GetCurrentPageObjList();
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        CLxObj* obj = list->GetAt(i);
        if (!obj || !obj->QueryInt(LxQuery::IsTable) || !obj->HitTest(point, this, 0))
            continue;
        doc->RecordUndoTagged(obj, LxUndo::Changed, LxUndoTag::PropertyChange);
        obj->Invalidate(nullptr);
        if (!obj->ImportData(data, ViewCsvFormat(), 0)) {
            doc->DiscardUndoSteps(LxUndoTag::PropertyChange);
            return FALSE;
        }
        obj->Invalidate(nullptr);
        doc->SetModifiedFlag(TRUE);
        return TRUE;
    }
    // Elsewhere a new table is built from the data before it joins the page. Tables belong to
    // a family above this folder: the class is made by name.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CTableObj"));
    if (!dynamic_cast<CLxObj*>(made.get()))
        return FALSE;
    LxObjPtr table(dynamic_cast<CLxObj*>(made.release()));
    table->m_rect = RECT(point.x, point.y, point.x, point.y);
    if (!table->ImportData(data, ViewCsvFormat(), 0))
        return FALSE;
    const RECT frame = table->m_rect.Normalized();
    table->Offset(int(int64_t(point.x) - frame.left), int(int64_t(point.y) - frame.top));
    CLxObj* obj = table.release();
    doc->AddObject(obj, TRUE);
    Select(obj, FALSE);
    obj->Invalidate(nullptr);
    return TRUE;
}
