#include "layout/LxEmbeddedObjects.h"

#include "layout/LxObj.h"

namespace {

// By name, so that the family's own class answers once it replaces its stand-in.
bool IsKindOfNamed(const CLxObj* obj, const char* className)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    return obj && cls && obj->IsKindOf(cls);
}

}  // namespace

bool IsEmbeddedDateTime(const CLxObj* obj)
{
    return dynamic_cast<const LxEmbeddedDateTime*>(obj) || IsKindOfNamed(obj, "CDateTimeObj");
}

bool IsEmbeddedSymbol(const CLxObj* obj)
{
    return dynamic_cast<const LxEmbeddedSymbol*>(obj) || IsKindOfNamed(obj, "CSymbolObj");
}

bool IsEmbeddedTextObject(const CLxObj* obj)
{
    return IsKindOfNamed(obj, "CTextObj");
}
