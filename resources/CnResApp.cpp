/*
 * Keeps one static object whose flag is set during construction and cleared on destruction.
 */
#include "resources/CnResApp.h"

namespace {
CCnResApp theApp;
}

CCnResApp::CCnResApp() { InitInstance(); }

CCnResApp::~CCnResApp() { m_initialised = false; }

bool CCnResApp::InitInstance()
{
    m_initialised = true;
    return true;
}

const CCnResApp& CnResApp() { return theApp; }
