#include "layout/LxPlaceholderObjects.h"

#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <algorithm>
#include <iterator>

#define LX_PLACEHOLDER_IMPL(class_name, base_name, kind)            \
    IMPLEMENT_SERIAL(class_name, base_name, 1)                      \
    LxObjPtr class_name::Clone()                                    \
    {                                                               \
        auto copy = MakeLxObj<class_name>(m_rect);                  \
        copy->CopyFrom(*this);                                      \
        return copy;                                                \
    }                                                               \
    int class_name::Query(int code, intptr_t param, void* out)      \
    {                                                               \
        if (code == LxQuery::ContentKind)                           \
            return (kind);                                          \
        return base_name::Query(code, param, out);                  \
    }                                                               \
    int class_name::ImportLegacy(QIODevice& file, int, QByteArrayView header) \
    {                                                               \
        BYTE record[24];                                            \
        return ReadLegacyRecord(file, header, record);              \
    }

LX_PLACEHOLDER_IMPL(CBcdObj, CLxObj, LxContentKind::Barcode)
LX_PLACEHOLDER_IMPL(CMontageObj, CLxObj, LxContentKind::Image)

int LxPlaceholderObjectCount()
{
    return 2;
}

bool IsPlaceholderObject(const CLxObj* obj)
{
    static const CRuntimeClass* const kClasses[] = {
        RUNTIME_CLASS(CBcdObj),
        RUNTIME_CLASS(CMontageObj),
    };
    if (!obj)
        return false;
    const CRuntimeClass* rc = obj->GetRuntimeClass();
    return std::find(std::begin(kClasses), std::end(kClasses), rc) != std::end(kClasses);
}

#undef LX_PLACEHOLDER_IMPL
