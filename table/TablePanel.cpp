/*
 * Carries the table defaults to and from two stores: Serialize uses an archive, SaveProfile and
 * LoadProfile the settings profile. Both work on the same four fields.
 */
#include "table/TablePanel.h"

#include "platform/Archive.h"
#include "platform/LxProfile.h"

IMPLEMENT_SERIAL(CTablePanel, CLxPanel, 1)

namespace {
const QString kTablePanelSection = QStringLiteral("Objects\\Table");
}  // namespace

void CTablePanel::Serialize(CArchive& ar)
{
    CLxPanel::Serialize(ar);
    if (ar.IsStoring()) {
        // The order and the 16-bit widths are the stored format, and the reading branch must
        // mirror them. A count above 65535 would lose its upper bits.
        ar << WORD(m_nColumns) << WORD(m_nRows) << WORD(m_bAutoSize) << WORD(m_bKeepSize) << DWORD(0);
    } else {
        WORD columns = 0, rows = 0, autoSize = 0, keepSize = 0;
        DWORD reserved = 0;
        ar >> columns >> rows >> autoSize >> keepSize >> reserved;
        m_nColumns = columns;
        m_nRows = rows;
        m_bAutoSize = autoSize;
        m_bKeepSize = keepSize;
    }
}

void CTablePanel::SaveProfile()
{
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileInt(kTablePanelSection, QStringLiteral("NumClm"), m_nColumns);
    profile.WriteProfileInt(kTablePanelSection, QStringLiteral("NumRow"), m_nRows);
    profile.WriteProfileInt(kTablePanelSection, QStringLiteral("AutoSize"), m_bAutoSize);
    profile.WriteProfileInt(kTablePanelSection, QStringLiteral("KeepSize"), m_bKeepSize);
}

// Keys not yet stored give a table of 2 by 2 that keeps its size, unlike the zero counts of a
// newly constructed panel.
void CTablePanel::LoadProfile()
{
    const LxProfile& profile = LxProfile::Instance();
    m_nColumns = profile.GetProfileInt(kTablePanelSection, QStringLiteral("NumClm"), 2);
    m_nRows = profile.GetProfileInt(kTablePanelSection, QStringLiteral("NumRow"), 2);
    m_bAutoSize = profile.GetProfileInt(kTablePanelSection, QStringLiteral("AutoSize"), 0);
    m_bKeepSize = profile.GetProfileInt(kTablePanelSection, QStringLiteral("KeepSize"), 1);
    CLxPanel::LoadProfile();
}
