// The layout document, as far as the object base, the object lists and the package code
// need it so far: its merge link, its list of user-defined field names, and the
// element-to-class look-ups of the package format. Pages, views, files and undo join it
// later.
#pragma once

#include "platform/CObject.h"
#include "platform/LxXmlElement.h"

#include <QString>
#include <QStringList>

class CLxObj;
class CLxObjList;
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

    // The user-defined field names of the layout.
    QStringList m_listUseDefFields;

private:
    LxMergeLink* m_pMergeLink = nullptr;
};
