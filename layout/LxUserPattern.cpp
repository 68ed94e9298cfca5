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

CLxObj* CreateUserPatternObject()
{
    CObject* created = CRuntimeClass::CreateObject(kClassName);
    auto* obj = dynamic_cast<CLxObj*>(created);
    if (!obj || !dynamic_cast<LxUserPattern*>(obj)) {
        if (obj)
            obj->Delete();
        else
            delete created;
        return nullptr;
    }
    return obj;
}

LxUserPattern* AsUserPattern(CLxObj* obj)
{
    return dynamic_cast<LxUserPattern*>(obj);
}
