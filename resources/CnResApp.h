// The library's application object: built when the library is loaded and destroyed when it
// is unloaded. It does no work of its own; the library is only its resources.
#pragma once

class CCnResApp {
public:
    CCnResApp();
    ~CCnResApp();
    CCnResApp(const CCnResApp&) = delete;
    CCnResApp& operator=(const CCnResApp&) = delete;

    bool InitInstance();
    bool IsInitialised() const { return m_initialised; }

private:
    bool m_initialised = false;
};

// The one instance.
const CCnResApp& CnResApp();
