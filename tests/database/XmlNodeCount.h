// The most nodes of libxml2's trees alive at once while it lives, counted through the
// library's own hooks for every node it makes and frees: a reader that builds a page's whole
// tree holds one node for each element and text.
#pragma once

#include <libxml/globals.h>
#include <libxml/tree.h>

#include <cstdint>

class XmlNodeCount {
public:
    XmlNodeCount()
    {
        Live() = 0;
        Peak() = 0;
        m_made = xmlRegisterNodeDefault(&Made);
        m_freed = xmlDeregisterNodeDefault(&Freed);
    }
    ~XmlNodeCount()
    {
        xmlRegisterNodeDefault(m_made);
        xmlDeregisterNodeDefault(m_freed);
    }
    XmlNodeCount(const XmlNodeCount&) = delete;
    XmlNodeCount& operator=(const XmlNodeCount&) = delete;

    int64_t PeakNodes() const { return Peak(); }

private:
    static int64_t& Live()
    {
        static thread_local int64_t live = 0;
        return live;
    }
    static int64_t& Peak()
    {
        static thread_local int64_t peak = 0;
        return peak;
    }
    static void Made(xmlNodePtr)
    {
        if (++Live() > Peak())
            Peak() = Live();
    }
    static void Freed(xmlNodePtr) { --Live(); }

    xmlRegisterNodeFunc m_made;
    xmlDeregisterNodeFunc m_freed;
};
