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

LX_PLACEHOLDER_IMPL(CMontageObj, CLxObj, LxContentKind::Image)

int LxPlaceholderObjectCount()
{
    return 1;
}

bool IsPlaceholderObject(const CLxObj* obj)
{
    static const CRuntimeClass* const kClasses[] = {
        RUNTIME_CLASS(CMontageObj),
    };
    if (!obj)
        return false;
    const CRuntimeClass* rc = obj->GetRuntimeClass();
    // The cable-label stand-in lives with the table it derives from, and the barcode in its
    // family, above this folder.
    static const CRuntimeClass* const cable = CRuntimeClass::FromName("CCableObj");
    static const CRuntimeClass* const barcode = CRuntimeClass::FromName("CBcdObj");
    return rc == cable || rc == barcode ||
           std::find(std::begin(kClasses), std::end(kClasses), rc) != std::end(kClasses);
}

#undef LX_PLACEHOLDER_IMPL
