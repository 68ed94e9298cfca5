// The wait cursor for the lifetime of a call that may take a while, when a window is on screen
// as it starts. Without a GUI application (tools, some tests) it does nothing.
#pragma once

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_set = false;
};
