// A container whose members form an object list (the group object). Containers live in the
// object families above this folder; they implement this so that the object-tree walkers
// can descend into them.
#pragma once

class CLxObjList;

class LxObjGroup {
public:
    virtual ~LxObjGroup() = default;
    virtual CLxObjList& GetMemberList() = 0;
};
