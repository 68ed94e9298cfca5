// Root of the classes that have run-time class information, dynamic creation or archive
// serialisation, with the declaration and implementation macros those classes use.
#pragma once

#include "platform/RuntimeClass.h"

#include <memory>
#include <string_view>

class CObject {
public:
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Reads or writes the object's own record; the base has none.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* pClass) const;
    bool IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// The object cast to the class when it is one (or derives from it), else null.
#define DYNAMIC_DOWNCAST(class_name, object) \
    (static_cast<class_name*>(LxDynamicDowncast(RUNTIME_CLASS(class_name), (object))))

inline CObject* LxDynamicDowncast(const CRuntimeClass* pClass, CObject* pObject)
{
    return pObject && pObject->IsKindOf(pClass) ? pObject : nullptr;
}

// A new object of the registered class when it is a T (or derives from one), else null; an
// object of another kind is destroyed at once. The deleter lets families whose objects die
// through their own Delete() receive them in their own owner.
template <class T, class Deleter = std::default_delete<T>>
std::unique_ptr<T, Deleter> CreateObjectOf(const CRuntimeClass* pClass)
{
    std::unique_ptr<CObject> created(pClass ? pClass->CreateObject() : nullptr);
    if (!dynamic_cast<T*>(created.get()))
        return nullptr;
    return std::unique_ptr<T, Deleter>(static_cast<T*>(created.release()));
}

template <class T, class Deleter = std::default_delete<T>>
std::unique_ptr<T, Deleter> CreateObjectOf(std::string_view className)
{
    return CreateObjectOf<T, Deleter>(CRuntimeClass::FromName(className));
}

#define DECLARE_DYNAMIC(class_name)                                                        \
public:                                                                                    \
    static const CRuntimeClass class##class_name;                                          \
    static const CRuntimeClass* GetThisClass() { return &class##class_name; }              \
    const CRuntimeClass* GetRuntimeClass() const override { return &class##class_name; }

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
    DECLARE_DYNCREATE(class_name)  \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define LX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)             \
    constinit const CRuntimeClass class_name::class##class_name = {                        \
        #class_name, int(sizeof(class_name)), (wSchema), (pfnNew),                         \
        &base_class_name::class##base_class_name};                                         \
    namespace {                                                                            \
    const LxClassInit lxClassInit_##class_name(&class_name::class##class_name);            \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    LX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)          \
    CObject* class_name::CreateObject() { return new class_name; } \
    LX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// Serialisable classes: the schema is stored with the class's first object in every archive.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                               \
    CObject* class_name::CreateObject() { return new class_name; }                          \
    LX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
    CArchive& operator>>(CArchive& ar, class_name*& pOb)                                     \
    {                                                                                         \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));             \
        return ar;                                                                            \
    }
