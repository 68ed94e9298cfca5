/*
 * Supplies the root of the class-record chain, with no base and no creation function; kind tests
 * start from the object's virtual class record.
 */
#include "platform/Object.h"

constinit const CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

namespace {
const LxClassInit lxClassInit_CObject(&CObject::classCObject);
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&)
{
}

bool CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}
