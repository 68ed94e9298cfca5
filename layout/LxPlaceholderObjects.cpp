#include "layout/LxPlaceholderObjects.h"

#include "platform/RuntimeClass.h"

bool IsPlaceholderObject(const CLxObj* obj)
{
    if (!obj)
        return false;
    const CRuntimeClass* rc = obj->GetRuntimeClass();
    static const CRuntimeClass* const cable = CRuntimeClass::FromName("CCableObj");
    static const CRuntimeClass* const barcode = CRuntimeClass::FromName("CBcdObj");
    return rc == cable || rc == barcode;
}
