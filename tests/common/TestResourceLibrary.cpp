/*
 * Swaps the global resource source when the library loads, and puts it back only if nobody
 * replaced it meanwhile.
 */
#include "common/TestResourceLibrary.h"

TestResourceLibrary::TestResourceLibrary()
{
    m_previous = LxResources::Source();
    if (m_library.Load(Folder()))
        m_library.Install();
}

TestResourceLibrary::~TestResourceLibrary()
{
    if (LxResources::Source() == &m_library)
        LxResources::SetSource(m_previous);
}

QString TestResourceLibrary::Folder() { return QStringLiteral(CARDENO_BIN_DIR); }
