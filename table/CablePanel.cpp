/*
 * Moves the defaults of new cable labels between the profile, an archive and the panel's own
 * records. Loading the profile reads settings for all eight kinds, but saving writes the common
 * keys and only the record of the current kind, so a change to another kind's record is not stored
 * until that kind is current. The archive form adds just the kind and the font name to the base
 * class's data. GetRecord turns a kind number into the matching record.
 */
#include "table/CablePanel.h"

#include "platform/Archive.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "table/CableObj.h"

IMPLEMENT_SERIAL(CCablePanel, CLxPanel, 1)

namespace {
const QString kCablePanelSection = QStringLiteral("Objects\\CableLabeling");
// The default face of cable labels; the resource library does not hold it, so it is empty.
constexpr UINT kCableFontNameString = 14017;
}  // namespace

// The pointer leads into the panel itself: it must not be deleted and is valid only as long as the
// panel. Callers have to allow for null.
ICableData* CCablePanel::GetRecord(int kind)
{
    switch (kind) {
    case CCableObj::GENERAL: return &m_general;
    case CCableObj::FACEPLATE: return &m_facePlate;
    case CCableObj::CABLEWRAP: return &m_wrap;
    case CCableObj::SELFLAMI: return &m_selfLami;
    case CCableObj::HEATSHRINK: return &m_heatShrink;
    case CCableObj::CABLEFLAG: return &m_flag;
    case CCableObj::PATCHPANEL: return &m_patchPanel;
    case CCableObj::PUNCHDOWN: return &m_punchDown;
    default: return nullptr;
    }
}

void CCablePanel::LoadProfile()
{
    const LxProfile& profile = LxProfile::Instance();
    CableType = profile.GetProfileInt(kCablePanelSection, QStringLiteral("CableType"), 0);
    FontName = profile.GetProfileString(kCablePanelSection, QStringLiteral("FontName"),
                                        LxResourceStrings::LoadString(kCableFontNameString));
    m_general.LoadProfile();
    m_facePlate.LoadProfile();
    // For self-laminating and heat-shrink labels only the font size is read here, each from its
    // own sub-key, with 240 when the key is missing.
    m_selfLami.FontSize =
        profile.GetProfileInt(kCablePanelSection + QStringLiteral("\\SelfLami"), QStringLiteral("FontSize"), 240);
    m_heatShrink.FontSize =
        profile.GetProfileInt(kCablePanelSection + QStringLiteral("\\HeatShrink"), QStringLiteral("FontSize"), 240);
    m_wrap.LoadProfile();
    m_flag.LoadProfile();
    m_patchPanel.LoadProfile();
    m_punchDown.LoadProfile();
    CLxPanel::LoadProfile();
}

void CCablePanel::SaveProfile()
{
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileInt(kCablePanelSection, QStringLiteral("CableType"), CableType);
    profile.WriteProfileString(kCablePanelSection, QStringLiteral("FontName"), FontName);
    switch (CableType) {
    case CCableObj::GENERAL: m_general.SaveProfile(); break;
    case CCableObj::FACEPLATE: m_facePlate.SaveProfile(); break;
    case CCableObj::CABLEWRAP: m_wrap.SaveProfile(); break;
    case CCableObj::SELFLAMI: m_selfLami.SaveProfile(); break;
    case CCableObj::HEATSHRINK: m_heatShrink.SaveProfile(); break;
    case CCableObj::CABLEFLAG: m_flag.SaveProfile(); break;
    case CCableObj::PATCHPANEL: m_patchPanel.SaveProfile(); break;
    case CCableObj::PUNCHDOWN: m_punchDown.SaveProfile(); break;
    // A kind outside the list stores the two common keys and no record.
    default: break;
    }
}

// The kind, the font name and a zero DWORD must be read in the order they are written. The
// parameter records are not part of it.
void CCablePanel::Serialize(CArchive& ar)
{
    CLxPanel::Serialize(ar);
    if (ar.IsStoring()) {
        ar << LONG(CableType) << FontName << DWORD(0);
        return;
    }
    LONG kind = 0;
    DWORD reserved = 0;
    ar >> kind >> FontName >> reserved;
    CableType = kind;
}
