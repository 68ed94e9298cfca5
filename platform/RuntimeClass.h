// Run-time class information: the exact class name and schema that archives store, creation
// by name, kind checks, and the registry that every dynamic class joins at start-up.
#pragma once

#include "platform/LxTypes.h"

#include <string_view>
#include <vector>

class CObject;
class CArchive;

// Schema flag of a class that reads every stored schema and leaves the choice to Serialize
// (CArchive::GetObjectSchema).
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when the class has no factory.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    bool IsSerializable() const { return m_wSchema != 0xFFFF; }

    // The new-class record: WORD schema, WORD name length, the name without terminator.
    void Store(CArchive& ar) const;
    // Reads a new-class record; null when the name is too long or not registered. The stored
    // schema goes to *pSchema.
    static const CRuntimeClass* Load(CArchive& ar, UINT* pSchema);

    // Exact, case-sensitive lookup in the registry; null when absent.
    static const CRuntimeClass* FromName(std::string_view name);
    static CObject* CreateObject(std::string_view name);

    static void Register(const CRuntimeClass* pClass);
    // Every class registered so far, in registration order.
    static const std::vector<const CRuntimeClass*>& Registered();
};

// Joins a class to the registry during static initialisation (see IMPLEMENT_DYNAMIC).
struct LxClassInit {
    explicit LxClassInit(const CRuntimeClass* pClass) { CRuntimeClass::Register(pClass); }
};
