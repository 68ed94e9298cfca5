#include "layout/LxDoc.h"

#include "layout/ElementClassTable.h"
#include "layout/LxView.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CLxDoc, CObject)

CLxDoc::CLxDoc() = default;

CLxDoc::~CLxDoc() = default;

CLxObj* CLxDoc::CreateObjectFromElement(LxXmlElement element)
{
    return ElementClassTable::CreateObject(element);
}

QString CLxDoc::GetElementQName(const CLxObj* obj) const
{
    return ElementClassTable::QualifiedName(obj);
}

QString CLxDoc::GetElementNamespace(const CLxObj* obj) const
{
    return ElementClassTable::NamespaceURI(obj);
}

void CLxDoc::OnObjectListLoaded(CLxObjList*)
{
}

void CLxDoc::AddView(CLxView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CLxDoc::RemoveView(CLxView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CLxDoc::UpdateAllViews(CLxView* sender, intptr_t hint, CObject* hintObject)
{
    // A view may leave the document while it is updated: walk a copy.
    const std::vector<CLxView*> views = m_views;
    for (CLxView* view : views) {
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
    }
}

void CLxDoc::AddChangedObject(CLxObj* obj)
{
    if (obj && m_changedObjects.Find(obj) < 0)
        m_changedObjects.AddTail(obj);
}
