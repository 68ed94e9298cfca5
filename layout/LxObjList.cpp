#include "layout/LxObjList.h"

#include "layout/files/LayoutPackage.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxArchiveLayout.h"
#include "platform/Archive.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxWorkProbe.h"

#include <algorithm>

CLxObj* CLxObjList::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_objects[size_t(index)] : nullptr;
}

void CLxObjList::SetAt(int index, CLxObj* obj)
{
    if (index >= 0 && index < GetCount())
        m_objects[size_t(index)] = obj;
}

CLxObj** CLxObjList::SlotAt(int index)
{
    return index >= 0 && index < GetCount() ? &m_objects[size_t(index)] : nullptr;
}

namespace {

// Entries Find has looked at in all lists: tests bound the lookups of a read with it.
LxWorkProbe g_entriesLookedAt("CLxObjList.EntriesLookedAt");

}  // namespace

int CLxObjList::Find(const CLxObj* obj) const
{
    const auto it = std::find(m_objects.begin(), m_objects.end(), obj);
    const bool found = it != m_objects.end();
    const int64_t at = it - m_objects.begin();
    g_entriesLookedAt.Add(found ? at + 1 : at);
    return found ? int(at) : -1;
}

void CLxObjList::AddTail(CLxObj* obj)
{
    m_objects.push_back(obj);
}

void CLxObjList::AddHead(CLxObj* obj)
{
    m_objects.insert(m_objects.begin(), obj);
}

void CLxObjList::InsertAt(int index, CLxObj* obj)
{
    if (index < 0)
        index = 0;
    if (index >= GetCount())
        m_objects.push_back(obj);
    else
        m_objects.insert(m_objects.begin() + index, obj);
}

CLxObj* CLxObjList::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    CLxObj* obj = m_objects[size_t(index)];
    m_objects.erase(m_objects.begin() + index);
    return obj;
}

bool CLxObjList::Remove(const CLxObj* obj)
{
    const int index = Find(obj);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

void CLxObjList::DeleteAll()
{
    Storage objects;
    objects.swap(m_objects);
    for (CLxObj* obj : objects) {
        if (obj)
            obj->Delete();
    }
}

bool CLxObjList::IsSavable(CLxObj* obj, int formatVersion)
{
    const int code = formatVersion >= LxFormatVersion::Unicode ? LxQuery::SavablePackage : LxQuery::SavableOldArchive;
    return obj && obj->QueryInt(code) != 0;
}

void CLxObjList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        std::vector<const CLxObj*> savable;
        for (CLxObj* obj : m_objects) {
            if (IsSavable(obj, ar.GetFormatVersion()))
                savable.push_back(obj);
        }
        ar.WriteObjectList<CLxObj>(savable);
    } else {
        // Only new objects are accepted: a list entry is deleted by the list's holder, so an
        // entry that refers back to an object read before would be deleted twice. Each one
        // counts against the layout's object limit before it is made.
        const DWORD count = ar.ReadCount();
        for (DWORD i = 0; i < count; ++i) {
            LxArchiveLayout::ChargeObjects(1);
            m_objects.push_back(static_cast<CLxObj*>(ar.ReadNewObject(CLxObj::GetThisClass())));
        }
    }
}

BOOL CLxObjList::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    if (!package)
        return FALSE;
    CLxDoc* document = package->layoutDocument;
    if (storing) {
        // Every object is asked first; an object may prepare itself for the save then.
        for (CLxObj* obj : m_objects)
            obj->QueryInt(LxQuery::SavablePackage);
        LxXmlElement objects = package->CreateElement(QStringLiteral("objects"), parent);
        if (!objects)
            return FALSE;
        for (CLxObj* obj : m_objects) {
            if (!obj->QueryInt(LxQuery::SavablePackage) || !document)
                continue;
            const QString name = document->GetElementQName(obj);
            const QString nsUri = document->GetElementNamespace(obj);
            if (name.isEmpty() || nsUri.isEmpty())
                continue;
            if (LxXmlElement element = package->CreateElement(name, objects, nsUri))
                obj->XmlSerialize(package, element, FALSE);
        }
        return TRUE;
    }

    LxXmlElement objects = GetChildElement(QStringLiteral("objects"), parent, 0);
    if (!objects)
        return FALSE;
    for (LxXmlElement element = objects.FirstChildElement(); element; element = element.NextSiblingElement()) {
        LxObjPtr obj = document ? document->CreateObjectFromElement(element) : nullptr;
        if (!obj)
            continue;
        // A layout past a limit or a budget is read no further; its load fails.
        if (!package->ReadsObject())
            return FALSE;
        obj->XmlSerialize(package, element, TRUE);
        AddTail(obj.release());
    }
    if (document)
        document->OnObjectListLoaded(this);
    return TRUE;
}
