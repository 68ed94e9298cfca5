#include "layout/files/LxPictureBudget.h"

#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <algorithm>

namespace {

// Each thread reads its own layouts.
thread_local LxBudgetScope* t_pictureScope = nullptr;

}  // namespace

LxPictureBudget::Scope::Scope() : LxBudgetScope(t_pictureScope, kMaxPixels)
{
}

bool LxPictureBudget::Charge(qint64 pixels)
{
    return LxBudgetScope::ChargeInnermost(t_pictureScope, std::max<qint64>(pixels, 0));
}

bool LxPictureBudget::Exceeded()
{
    return LxBudgetScope::InnermostExceeded(t_pictureScope);
}

QString LxPictureBudget::Message()
{
    return LxResourceStrings::LoadString(CnStr::PictureBudget);
}
