/*
 * Caches the locale name per thread: only the outermost hold fetches it and, when destroyed,
 * clears the pointer, so nested holds must end first.
 */
#include "platform/text/LxUserLocaleHold.h"

#include "platform/text/LxScriptItemize.h"

namespace {

thread_local const QString* held = nullptr;
thread_local QString heldName;

}  // namespace

LxUserLocaleHold::LxUserLocaleHold() : m_outer(held == nullptr)
{
    if (!m_outer)
        return;
    heldName = LxUserLocaleName();
    held = &heldName;
}

LxUserLocaleHold::~LxUserLocaleHold()
{
    if (m_outer)
        held = nullptr;
}

const QString* LxUserLocaleHold::Held()
{
    return held;
}
