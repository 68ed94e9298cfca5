// The process-wide list of defaults panels. Each panel class is created once, on first use,
// loaded from the profile and appended here; at exit every panel saves its defaults and is
// deleted. The application object drives the exit; the object classes reach their panels
// through Singleton.
#pragma once

#include <memory>
#include <vector>

class CLxPanel;
struct CRuntimeClass;

class CLxPanelList {
public:
    static CLxPanelList& Instance();

    // The panel of exactly this class: the one in the list, or a new one created by class,
    // loaded with LoadProfile and appended. Null when the class cannot be created or is no
    // panel class.
    CLxPanel* Singleton(const CRuntimeClass* panelClass);
    template <class P>
    P* Singleton() { return static_cast<P*>(Singleton(P::GetThisClass())); }

    // The first panel of the list that is a kind of the class; null when none.
    CLxPanel* FindPanel(const CRuntimeClass* panelClass) const;

    void Add(std::unique_ptr<CLxPanel> panel);
    std::vector<CLxPanel*> Panels() const;

    // At exit: every panel, from head to tail, saves its defaults and is deleted.
    void SaveAndDeleteAll();
    // Deletes every panel without saving.
    void DeleteAll();

    ~CLxPanelList();

private:
    CLxPanelList() = default;
    std::vector<std::unique_ptr<CLxPanel>> m_panels;
};
