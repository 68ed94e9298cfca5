/*
 * Wraps dlopen and dlsym: the constructor loads the library once, Symbol looks names up in it, and
 * either failure leaves its text in m_error.
 */
#include "platform/LxSystemLibrary.h"

#include <dlfcn.h>

LxSystemLibrary::LxSystemLibrary(const char* soname)
{
    dlerror();
    // Local: its symbols and its dependencies' are looked up through this handle only.
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = dlerror();
        m_error = e ? QString::fromLocal8Bit(e) : QStringLiteral("cannot load ") + QLatin1String(soname);
    }
}

void* LxSystemLibrary::Symbol(const char* name)
{
    if (!m_handle)
        return nullptr;
    // Clears an older error, so the text read below belongs to this lookup.
    dlerror();
    void* symbol = dlsym(m_handle, name);
    if (!symbol) {
        const char* e = dlerror();
        m_error = e ? QString::fromLocal8Bit(e) : QStringLiteral("no function ") + QLatin1String(name);
    }
    return symbol;
}
