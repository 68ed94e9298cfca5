// The process-wide map from a hooked widget to the first hook of its chain. The map puts one
// event filter on each hooked widget, which hands the widget's events to the chain, and
// unhooks the whole chain when the widget is destroyed.
#pragma once

#include "platform/LxTypes.h"

#include <cstddef>
#include <memory>
#include <unordered_map>

class CSubclassWnd;
class QEvent;
class QObject;
class QWidget;

class CSubclassWndMap {
public:
    CSubclassWndMap() = default;
    ~CSubclassWndMap();
    CSubclassWndMap(const CSubclassWndMap&) = delete;
    CSubclassWndMap& operator=(const CSubclassWndMap&) = delete;

    // The first hook of the widget, null when it has none.
    CSubclassWnd* Lookup(const QWidget* window) const;
    // Puts the hook in front of its widget's chain (hook->m_hWnd set by the caller).
    void Add(CSubclassWnd* hook);
    // Unlinks the hook from its widget's chain; the widget leaves the map with its last hook.
    void Remove(CSubclassWnd* hook);
    std::size_t GetCount() const { return m_entries.size(); }

    // The filter's entry point: the widget's event to its chain. TRUE when a hook stopped it.
    BOOL SubclassWndProc(QWidget* window, QEvent* event);

private:
    class HookFilter;
    struct Entry;
    void OnDestroyed(QObject* window);

    std::unordered_map<const QObject*, std::unique_ptr<Entry>> m_entries;
};

CSubclassWndMap& GetSubclassWndMap();
