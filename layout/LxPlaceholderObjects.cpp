/*
 * Recognises a placeholder by its exact runtime class, so an object of a derived class does not
 * count.
 */
#include "layout/LxPlaceholderObjects.h"

#include "platform/RuntimeClass.h"

bool IsPlaceholderObject(const CLxObj* obj)
{
    if (!obj)
        return false;
    static const CRuntimeClass* const barcode = CRuntimeClass::FromName("CBcdObj");
    return obj->GetRuntimeClass() == barcode;
}
