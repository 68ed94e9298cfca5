/*
 * Routes a widget's events to its hooks and keeps the hook chains linked. The first Add for a
 * widget creates an Entry with an event filter; the filter calls SubclassWndProc, which starts at
 * the first hook. Remove, OnDestroyed and the destructor take chains apart. Hooks are not owned
 * here: only their m_hWnd and m_pNext are changed.
 */
#include "platform/framework/SubclassWndMap.h"

#include "platform/framework/SubclassWnd.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

class CSubclassWndMap::HookFilter : public QObject {
public:
    HookFilter(CSubclassWndMap& map, QWidget* window) : m_map(map), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return watched == m_window && m_map.SubclassWndProc(m_window, event);
    }

private:
    CSubclassWndMap& m_map;
    QWidget* m_window;
};

// The chain itself runs through the hooks' own m_pNext; the entry holds its head and owns the
// filter, which therefore goes when the entry is erased.
struct CSubclassWndMap::Entry {
    CSubclassWnd* first = nullptr;
    std::unique_ptr<HookFilter> filter;
    QMetaObject::Connection destroyed;
};

CSubclassWndMap::~CSubclassWndMap()
{
    for (auto& [window, entry] : m_entries) {
        // The connection's lambda captures this map and must not run after it is gone.
        QObject::disconnect(entry->destroyed);
        for (CSubclassWnd* hook = entry->first; hook;) {
            CSubclassWnd* next = hook->m_pNext;
            // A hook may outlive the map; with a null m_hWnd its destructor makes no call to
            // Remove.
            hook->m_hWnd = nullptr;
            hook->m_pNext = nullptr;
            hook = next;
        }
    }
}

CSubclassWnd* CSubclassWndMap::Lookup(const QWidget* window) const
{
    const auto it = m_entries.find(window);
    return it == m_entries.end() ? nullptr : it->second->first;
}

void CSubclassWndMap::Add(CSubclassWnd* hook)
{
    QWidget* window = hook->m_hWnd;
    auto& entry = m_entries[window];
    if (!entry) {
        entry = std::make_unique<Entry>();
        entry->filter = std::make_unique<HookFilter>(*this, window);
        window->installEventFilter(entry->filter.get());
        // The map lives to program exit, so it needs no context object.
        entry->destroyed = QObject::connect(window, &QObject::destroyed, [this](QObject* gone) { OnDestroyed(gone); });
    }
    // Attaching A and then B gives the chain B, A: B becomes first and its m_pNext is A.
    hook->m_pNext = entry->first;
    entry->first = hook;
}

void CSubclassWndMap::Remove(CSubclassWnd* hook)
{
    // The chain is found by m_hWnd, so the caller may change that field only after this call.
    const auto it = m_entries.find(hook->m_hWnd);
    if (it == m_entries.end())
        return;
    Entry& entry = *it->second;
    if (entry.first == hook) {
        entry.first = hook->m_pNext;
        if (!entry.first) {
            QObject::disconnect(entry.destroyed);
            hook->m_hWnd->removeEventFilter(entry.filter.get());
            m_entries.erase(it);
        }
    } else {
        for (CSubclassWnd* p = entry.first; p; p = p->m_pNext) {
            if (p->m_pNext == hook) {
                p->m_pNext = hook->m_pNext;
                break;
            }
        }
    }
    hook->m_pNext = nullptr;
}

BOOL CSubclassWndMap::SubclassWndProc(QWidget* window, QEvent* event)
{
    CSubclassWnd* first = Lookup(window);
    return first ? first->WindowProc(event) : FALSE;
}

void CSubclassWndMap::OnDestroyed(QObject* window)
{
    // The widget is going: every hook lets go of it, and the widget finishes on its own.
    // Only the QObject part is left of the widget here.
    const auto it = m_entries.find(window);
    if (it == m_entries.end())
        return;
    // Moved out first, so the map no longer lists the widget while its hooks are released.
    std::unique_ptr<Entry> entry = std::move(it->second);
    m_entries.erase(it);
    for (CSubclassWnd* hook = entry->first; hook;) {
        CSubclassWnd* next = hook->m_pNext;
        hook->m_hWnd = nullptr;
        hook->m_pNext = nullptr;
        hook = next;
    }
}

CSubclassWndMap& GetSubclassWndMap()
{
    static CSubclassWndMap map;
    return map;
}
