// A container whose members form an object list (the group object). Containers live in the
// object families above this folder; they implement this so that the object-tree walkers
// can descend into them.
#pragma once

#include "layout/LxObj.h"
#include "layout/LxObjList.h"

class LxObjGroup {
public:
    virtual ~LxObjGroup() = default;
    virtual CLxObjList& GetMemberList() = 0;
    // Appends an object to the members; the group deletes its members, so it takes the owner.
    void AddMember(LxObjPtr obj) { GetMemberList().AddTail(obj.release()); }
};
