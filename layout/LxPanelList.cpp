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
    for (CLxPanel* panel : m_panels) {
        if (panel->GetRuntimeClass() == panelClass)
            return panel;
    }
    CLxPanel* panel = CreateObjectOf<CLxPanel>(panelClass).release();
    if (!panel)
        return nullptr;
    panel->LoadProfile();
    Add(panel);
    return panel;
}

CLxPanel* CLxPanelList::FindPanel(const CRuntimeClass* panelClass) const
{
    for (CLxPanel* panel : m_panels) {
        if (panel->IsKindOf(panelClass))
            return panel;
    }
    return nullptr;
}

void CLxPanelList::Add(CLxPanel* panel)
{
    if (panel && std::find(m_panels.begin(), m_panels.end(), panel) == m_panels.end())
        m_panels.push_back(panel);
}

void CLxPanelList::SaveAndDeleteAll()
{
    // Taken out first so that a panel that asks for the list while saving finds it empty.
    std::vector<CLxPanel*> panels;
    panels.swap(m_panels);
    for (CLxPanel* panel : panels) {
        panel->SaveProfile();
        delete panel;
    }
}

void CLxPanelList::DeleteAll()
{
    std::vector<CLxPanel*> panels;
    panels.swap(m_panels);
    for (CLxPanel* panel : panels)
        delete panel;
}
