// Loads the real resource library (libcnres.so) from the build's bin folder and makes it the
// resource source while it lives; the previous source (the test string table) comes back
// afterwards.
#pragma once

#include "platform/LxResourceLibrary.h"

class TestResourceLibrary {
public:
    TestResourceLibrary();
    ~TestResourceLibrary();
    TestResourceLibrary(const TestResourceLibrary&) = delete;
    TestResourceLibrary& operator=(const TestResourceLibrary&) = delete;

    static QString Folder(); // the build's bin folder
    bool Loaded() const { return m_library.IsLoaded(); }
    const LxResourceLibrary& Library() const { return m_library; }

private:
    LxResourceLibrary m_library;
    const LxResourceSource* m_previous = nullptr;
};
