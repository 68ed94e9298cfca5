/*
 * Bounds the pixels that pictures may cost within one operation: charges go to this thread's
 * innermost Scope, and outside a scope nothing is counted or kept. The scope also remembers the
 * first unusable picture, and the results KeepMade stored under a method and its source bytes, so
 * that FindMade can answer a repeat.
 */
#include "layout/files/LxPictureBudget.h"

#include "platform/LxMetafile.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <algorithm>

namespace {

// Each thread reads its own layouts.
thread_local LxBudgetScope* t_pictureScope = nullptr;

// Metafiles are checked below the layouts' folders, wherever they are taken in: their pictures
// charge the budget through the player's charge.
const bool g_metafilesCharged = (LxMetafile::SetCharge(&LxPictureBudget::Charge), true);

}  // namespace

LxPictureBudget::Scope::Scope() : LxBudgetScope(t_pictureScope, kMaxPixels)
{
}

bool LxPictureBudget::Charge(qint64 pixels)
{
    return LxBudgetScope::ChargeInnermost(t_pictureScope, std::max<qint64>(pixels, 0));
}

void LxPictureBudget::GiveBack(qint64 pixels)
{
    LxBudgetScope::ChargeInnermost(t_pictureScope, -std::max<qint64>(pixels, 0));
}

void LxPictureBudget::Refuse()
{
    // More than can ever be left, as the charged amount never drops below 0, so the scope is
    // exceeded at once.
    LxBudgetScope::ChargeInnermost(t_pictureScope, kMaxPixels + 1);
}

void LxPictureBudget::RefuseUnusable(const QString& picture)
{
    auto* scope = static_cast<Scope*>(t_pictureScope);
    // Must precede Refuse, which marks the scope as exceeded; a name is kept only when it is the
    // first cause of refusal.
    if (scope && scope->m_unusable.isEmpty() && !scope->Exceeded())
        scope->m_unusable = picture;
    Refuse();
}

bool LxPictureBudget::FindMade(const QByteArray& how, const QByteArray& stored, QList<QByteArray>& made)
{
    auto* scope = static_cast<Scope*>(t_pictureScope);
    if (!scope)
        return false;
    const auto found = scope->m_made.constFind({how, stored});
    if (found == scope->m_made.cend())
        return false;
    made = found.value();
    return true;
}

void LxPictureBudget::KeepMade(const QByteArray& how, const QByteArray& stored, const QList<QByteArray>& made)
{
    if (auto* scope = static_cast<Scope*>(t_pictureScope))
        scope->m_made.insert({how, stored}, made);
}

bool LxPictureBudget::Exceeded()
{
    return LxBudgetScope::InnermostExceeded(t_pictureScope);
}

QString LxPictureBudget::Message(const QString& unusable)
{
    if (!unusable.isEmpty())
        return LxResourceStrings::LoadString(CnStr::UnusablePicture).replace(QStringLiteral("%1"), unusable);
    return LxResourceStrings::LoadString(CnStr::PictureBudget);
}
