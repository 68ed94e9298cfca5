/*
 * Opens a library and looks up its symbols, keeping the first error.
 */
#include "platform/LxSharedLibrary.h"

#include <dlfcn.h>

LxSharedLibrary::LxSharedLibrary(const char* soname)
{
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_error =
            QStringLiteral("cannot load %1: %2").arg(QString::fromUtf8(soname), QString::fromLocal8Bit(dlerror()));
}

void* LxSharedLibrary::Symbol(const char* name)
{
    if (!m_handle)
        return nullptr;
    // Clears any older loader error, so the text read after dlsym belongs to this lookup.
    dlerror();
    void* symbol = dlsym(m_handle, name);
    if (!symbol && m_error.isEmpty()) {
        const char* why = dlerror();
        m_error =
            why ? QString::fromLocal8Bit(why) : QStringLiteral("no %1 in the library").arg(QString::fromUtf8(name));
    }
    return symbol;
}
