/*
 * Keeps the list of known classes and uses it to turn class names, including those read from an
 * archive, back into class records. Store and Load must agree on the order and width of the
 * fields. The registry holds bare pointers, so a registered record must outlive its use.
 */
#include "platform/RuntimeClass.h"

#include "platform/Archive.h"
#include "platform/Object.h"

#include <cstring>

namespace {

std::vector<const CRuntimeClass*>& registry()
{
    // Built on first call, so classes can register during static initialisation in whatever order
    // their source files run.
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}

// Longest class name a new-class record may carry.
constexpr WORD MaxClassName = 63;

}  // namespace

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // The walk starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return true;
    return false;
}

void CRuntimeClass::Store(CArchive& ar) const
{
    const WORD length = WORD(std::strlen(m_lpszClassName));
    // The cast keeps the low 16 bits and so drops VERSIONABLE_SCHEMA: 0x80000002 is stored as 2.
    ar << WORD(m_wSchema) << length;
    ar.Write(m_lpszClassName, length);
}

const CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pSchema)
{
    WORD schema = 0;
    WORD length = 0;
    ar >> schema >> length;
    // Tested before the read, which would otherwise overrun the name buffer.
    if (length > MaxClassName)
        return nullptr;
    char name[MaxClassName + 1];
    if (ar.Read(name, length) != length)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    *pSchema = schema;
    return FromName(std::string_view(name, length));
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name)
{
    for (const CRuntimeClass* c : registry())
        if (name == c->m_lpszClassName)
            return c;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(std::string_view name)
{
    const CRuntimeClass* c = FromName(name);
    return c ? c->CreateObject() : nullptr;
}

void CRuntimeClass::Register(const CRuntimeClass* pClass)
{
    registry().push_back(pClass);
}

const std::vector<const CRuntimeClass*>& CRuntimeClass::Registered()
{
    return registry();
}
