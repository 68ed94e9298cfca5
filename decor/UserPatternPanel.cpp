/*
 * Keeps the seamless choice of the panel in the profile and reads it back, with the base panel
 * loading the common style after it.
 */
#include "decor/UserPatternPanel.h"

#include "platform/Archive.h"
#include "platform/LxProfile.h"

IMPLEMENT_SERIAL(CUserPatternPanel, CLxPanel, 1)

namespace {

const QString& UserPatternSection()
{
    // Built on the first call, after which the same string is returned.
    static const QString section = QStringLiteral("Objects\\UserPattern");
    return section;
}

}  // namespace

CUserPatternPanel::CUserPatternPanel() = default;

CUserPatternPanel::~CUserPatternPanel() = default;

void CUserPatternPanel::SaveProfile()
{
    LxProfile::Instance().WriteProfileInt(UserPatternSection(), QStringLiteral("Seamless"), Seamless);
}

void CUserPatternPanel::LoadProfile()
{
    Seamless = LxProfile::Instance().GetProfileInt(UserPatternSection(), QStringLiteral("Seamless"), -1);
    CLxPanel::LoadProfile();
}
