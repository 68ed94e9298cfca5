/*
 * Creates and reaches user-pattern objects by class name and dynamic_cast, so this folder needs no
 * include of their class.
 */
#include "layout/LxUserPattern.h"

#include "layout/LxObj.h"
#include "platform/RuntimeClass.h"

namespace {
constexpr const char* kClassName = "CUserPatternObj";
}  // namespace

bool IsUserPatternAvailable()
{
    const CRuntimeClass* rc = CRuntimeClass::FromName(kClassName);
    return rc && rc->m_pfnCreateObject;
}

LxObjPtr CreateUserPatternObject()
{
    LxObjPtr obj = CreateObjectOf<CLxObj, LxObjDelete>(kClassName);
    // The cast is also null when creation failed; an object without the interface is released by
    // its LxObjPtr.
    if (!dynamic_cast<LxUserPattern*>(obj.get()))
        return nullptr;
    return obj;
}

LxUserPattern* AsUserPattern(CLxObj* obj)
{
    return dynamic_cast<LxUserPattern*>(obj);
}
