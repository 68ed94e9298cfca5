// The layout document, as far as the object base, the object lists and the package code
// need it so far: its merge link, its list of user-defined field names, the
// element-to-class look-ups of the package format, its views and the changed-object list.
// Pages, files and undo join it later.
#pragma once

#include "layout/LxObjList.h"
#include "platform/Object.h"
#include "platform/LxXmlElement.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class CLxObj;
class CLxView;
class LxMergeLink;

class CLxDoc : public CObject {
    DECLARE_DYNAMIC(CLxDoc)
public:
    CLxDoc();
    ~CLxDoc() override;

    // The merge link of the document (not owned here), or null.
    LxMergeLink* GetMergeLink() const { return m_pMergeLink; }
    void SetMergeLink(LxMergeLink* link) { m_pMergeLink = link; }

    // Element-to-class look-ups of the package format.
    CLxObj* CreateObjectFromElement(LxXmlElement element);
    QString GetElementQName(const CLxObj* obj) const;
    QString GetElementNamespace(const CLxObj* obj) const;

    // Called by an object list after it has read its package element; the document's link
    // checks run here for the list of its current page.
    virtual void OnObjectListLoaded(CLxObjList* list);

    // The views showing the document; not owned.
    void AddView(CLxView* view);
    void RemoveView(CLxView* view);
    // Passes the hint to every view but the sender (CLxView::OnUpdate).
    void UpdateAllViews(CLxView* sender, intptr_t hint = 0, CObject* hintObject = nullptr);

    // Queues an object for change notification; an object is queued once.
    void AddChangedObject(CLxObj* obj);

    // The user-defined field names of the layout.
    QStringList m_listUseDefFields;
    // Objects queued for change notification (not owned).
    CLxObjList m_changedObjects;

private:
    LxMergeLink* m_pMergeLink = nullptr;
    std::vector<CLxView*> m_views;
};
