/*
 * Holds the three settings that new frames copy when they are constructed and that
 * CFrameObj::StoreStyleToPanel writes back. They travel through an archive as three words and
 * through the profile as three integers.
 */
#include "graphics/FramePanel.h"

#include "platform/Archive.h"
#include "platform/LxProfile.h"

IMPLEMENT_SERIAL(CFramePanel, CLxPanel, 1)

namespace {
const QString kFramePanelSection = QStringLiteral("Objects\\Frame");
}  // namespace

void CFramePanel::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Same order and width as the reading branch; both must change together.
        ar << WORD(m_nCategory) << WORD(m_nStyle) << WORD(m_bStretchCenter);
    } else {
        WORD category = 0, style = 0, center = 0;
        ar >> category >> style >> center;
        m_nCategory = category;
        m_nStyle = style;
        m_bStretchCenter = center;
    }
}

void CFramePanel::SaveProfile()
{
    LxProfile& profile = LxProfile::Instance();
    // The key names must match those in LoadProfile, or a saved default is lost.
    profile.WriteProfileInt(kFramePanelSection, QStringLiteral("Category"), m_nCategory);
    profile.WriteProfileInt(kFramePanelSection, QStringLiteral("Style"), m_nStyle);
    profile.WriteProfileInt(kFramePanelSection, QStringLiteral("Center"), m_bStretchCenter);
}

void CFramePanel::LoadProfile()
{
    const LxProfile& profile = LxProfile::Instance();
    // Values are taken as stored, without clamping; missing keys give Thin, style 0 and a
    // stretched centre.
    m_nCategory = profile.GetProfileInt(kFramePanelSection, QStringLiteral("Category"), 0);
    m_nStyle = profile.GetProfileInt(kFramePanelSection, QStringLiteral("Style"), 0);
    m_bStretchCenter = profile.GetProfileInt(kFramePanelSection, QStringLiteral("Center"), 1);
    CLxPanel::LoadProfile();
}
