/*
 * Keeps the category and part values that picture objects take as their style, and stores them in
 * an archive and in the user profile.
 */
#include "graphics/PictPanel.h"

#include "platform/Archive.h"
#include "platform/LxProfile.h"

IMPLEMENT_SERIAL(CPictPanel, CLxPanel, 1)

namespace {
const QString kPictPanelSection = QStringLiteral("Objects\\MakePicture");
QString ValueKey(int i)
{
    // Keys count from 1: index 0 is stored under Value1.
    return QStringLiteral("Value%1").arg(i + 1);
}
}  // namespace

void CPictPanel::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << WORD(m_nCategory);
        for (int v : m_nValues)
            ar << WORD(v);
        ar << DWORD(0);
    } else {
        WORD category = 0;
        ar >> category;
        m_nCategory = category;
        for (int& v : m_nValues) {
            WORD value = 0;
            ar >> value;
            v = value;
        }
        // The trailing double word has to be read although it is not used, or the next data in the
        // archive would start four bytes early.
        DWORD reserved = 0;
        ar >> reserved;
    }
}

void CPictPanel::SaveProfile()
{
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileInt(kPictPanelSection, QStringLiteral("Category"), m_nCategory);
    for (int i = 0; i < 4; ++i)
        profile.WriteProfileInt(kPictPanelSection, ValueKey(i), m_nValues[i]);
}

void CPictPanel::LoadProfile()
{
    const LxProfile& profile = LxProfile::Instance();
    // A missing entry falls back to category 0, and below to value 1.
    m_nCategory = profile.GetProfileInt(kPictPanelSection, QStringLiteral("Category"), 0);
    for (int i = 0; i < 4; ++i)
        m_nValues[i] = profile.GetProfileInt(kPictPanelSection, ValueKey(i), 1);
    CLxPanel::LoadProfile();
}
