// The objects of a page or a group, in drawing order (first drawn first), with their archive
// and package persistence. The list does not own its objects: the page, group or cell that
// holds the list deletes them (DeleteAll is there for those holders).
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <cstdint>
#include <vector>

class CArchive;
class CLayoutPackage;
class CLxObj;

class CLxObjList {
public:
    using Storage = std::vector<CLxObj*>;
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;

    CLxObjList() = default;
    CLxObjList(const CLxObjList&) = delete;
    CLxObjList& operator=(const CLxObjList&) = delete;

    int GetCount() const { return int(m_objects.size()); }
    bool IsEmpty() const { return m_objects.empty(); }
    // Index-based access; an index out of range gives null (and changes nothing).
    CLxObj* GetAt(int index) const;
    CLxObj* GetHead() const { return m_objects.empty() ? nullptr : m_objects.front(); }
    CLxObj* GetTail() const { return m_objects.empty() ? nullptr : m_objects.back(); }
    void SetAt(int index, CLxObj* obj);
    // The entry that holds an object, for queries that let an object replace itself in its
    // list. Valid until the list is changed.
    CLxObj** SlotAt(int index);
    // Position of the object, -1 when it is not in the list.
    int Find(const CLxObj* obj) const;

    void AddTail(CLxObj* obj);
    void AddHead(CLxObj* obj);
    // Inserts before the entry at index; an index at or past the end appends.
    void InsertAt(int index, CLxObj* obj);
    // Removes the entry and returns its object (not deleted); null when out of range.
    CLxObj* RemoveAt(int index);
    // Removes the object's entry; false when it is not in the list.
    bool Remove(const CLxObj* obj);
    void RemoveAll() { m_objects.clear(); }
    // Deletes every object (through CLxObj::Delete) and empties the list.
    void DeleteAll();

    iterator begin() { return m_objects.begin(); }
    iterator end() { return m_objects.end(); }
    const_iterator begin() const { return m_objects.begin(); }
    const_iterator end() const { return m_objects.end(); }

    // Writes the objects worth saving at the archive's format version; reads objects back by
    // class and appends them.
    void Serialize(CArchive& ar);
    // Writes or reads the "objects" child of the parent element. FALSE when that element
    // cannot be created or is missing, which fails the load or save of the whole layout.
    BOOL XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    // Whether an object is written to an archive of the given format version.
    static bool IsSavable(CLxObj* obj, int formatVersion);

private:
    Storage m_objects;
};
