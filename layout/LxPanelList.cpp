/*
 * Owns the panels in the order they were appended and hands out raw pointers, which stay valid
 * until SaveAndDeleteAll or DeleteAll empties the list. Singleton fills the list on demand. Both
 * emptying methods swap the vector out first, so a panel whose code asks for the list meanwhile
 * meets an empty one.
 */
#include "layout/LxPanelList.h"

#include "layout/LxPanel.h"

#include <algorithm>

CLxPanelList& CLxPanelList::Instance()
{
    static CLxPanelList list;
    return list;
}

CLxPanelList::~CLxPanelList()
{
    DeleteAll();
}

CLxPanel* CLxPanelList::Singleton(const CRuntimeClass* panelClass)
{
    if (!panelClass)
        return nullptr;
    for (const auto& panel : m_panels) {
        // The classes must be identical, so a derived panel does not answer for its base class.
        // FindPanel, by contrast, accepts derived panels.
        if (panel->GetRuntimeClass() == panelClass)
            return panel.get();
    }
    std::unique_ptr<CLxPanel> panel = CreateObjectOf<CLxPanel>(panelClass);
    if (!panel)
        return nullptr;
    panel->LoadProfile();
    // The raw pointer is taken before the move, which leaves `panel` empty.
    CLxPanel* added = panel.get();
    Add(std::move(panel));
    return added;
}

CLxPanel* CLxPanelList::FindPanel(const CRuntimeClass* panelClass) const
{
    for (const auto& panel : m_panels) {
        if (panel->IsKindOf(panelClass))
            return panel.get();
    }
    return nullptr;
}

void CLxPanelList::Add(std::unique_ptr<CLxPanel> panel)
{
    if (panel)
        m_panels.push_back(std::move(panel));
}

std::vector<CLxPanel*> CLxPanelList::Panels() const
{
    std::vector<CLxPanel*> out;
    out.reserve(m_panels.size());
    for (const auto& panel : m_panels)
        out.push_back(panel.get());
    return out;
}

void CLxPanelList::SaveAndDeleteAll()
{
    // Taken out first so that a panel that asks for the list while saving finds it empty.
    std::vector<std::unique_ptr<CLxPanel>> panels;
    panels.swap(m_panels);
    for (auto& panel : panels) {
        panel->SaveProfile();
        panel.reset();
    }
}

void CLxPanelList::DeleteAll()
{
    std::vector<std::unique_ptr<CLxPanel>> panels;
    panels.swap(m_panels);
    panels.clear();
}
