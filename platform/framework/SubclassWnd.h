// A hook on any widget that lets an object see the widget's events without deriving from
// its class. Several hooks may sit on one widget: the one attached last sees each event
// first and passes it down the chain; what the last hook passes on reaches the widget.
#pragma once

#include "platform/Object.h"
#include "platform/LxTypes.h"

class QEvent;
class QWidget;

class CSubclassWnd : public CObject {
    DECLARE_DYNAMIC(CSubclassWnd)
public:
    CSubclassWnd() = default;
    // Unhooks itself when still attached.
    ~CSubclassWnd() override;
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // With a widget: hooks this object in front of the widget's chain. With null: unhooks it.
    // m_hWnd becomes the argument either way.
    BOOL Attach(QWidget* window);

    // Every event of the hooked widget; TRUE stops it here. The default passes it to the next
    // hook, at the end of the chain to the widget itself (FALSE).
    virtual BOOL WindowProc(QEvent* event);

    QWidget* m_hWnd = nullptr;
    CSubclassWnd* m_pNext = nullptr;  // not owned
};
