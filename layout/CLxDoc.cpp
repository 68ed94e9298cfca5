/*
 * Passes the package format's look-ups, from element to object and from object to element name, on
 * to one static class table; the hook after loading does nothing here.
 */
#include "layout/CLxDoc.h"

#include "layout/ElementClassTable.h"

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
