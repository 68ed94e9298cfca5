#include "layout/files/LxPictureBudget.h"

#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <algorithm>

namespace {

// Each thread reads its own layouts.
thread_local LxPictureBudget::Scope* t_pictureScope = nullptr;

}  // namespace

LxPictureBudget::Scope::Scope() : m_outer(t_pictureScope)
{
    t_pictureScope = this;
}

LxPictureBudget::Scope::~Scope()
{
    t_pictureScope = m_outer;
}

bool LxPictureBudget::Charge(qint64 pixels)
{
    Scope* scope = t_pictureScope;
    if (!scope)
        return true;
    if (scope->m_exceeded)
        return false;
    if (pixels > kMaxPixels - scope->m_charged) {
        scope->m_exceeded = true;
        return false;
    }
    scope->m_charged += std::max<qint64>(pixels, 0);
    return true;
}

bool LxPictureBudget::Exceeded()
{
    return t_pictureScope && t_pictureScope->m_exceeded;
}

QString LxPictureBudget::Message()
{
    return LxResourceStrings::LoadString(CnStr::PictureBudget);
}
