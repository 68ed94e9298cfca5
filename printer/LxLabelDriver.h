// The printer driver of a queue, as its printer model description tells it: what it
// reports (fields, resolutions, extents, copies), its default device mode, and its merge of
// a device mode handed in (the in-and-out call), which corrects the device mode the way the
// maker's drivers do: a known paper, lengths within the extents, the state flags and the
// forms of its private block.
#pragma once

#include "printer/Printer.h"

#include <QString>

#include <vector>

class LxPrinterDescription;

class LxLabelDriver {
public:
    explicit LxLabelDriver(const LxPrinterDescription& description);

    const QString& Name() const { return m_name; }
    DWORD Fields() const { return m_fields; }
    // As listed, in the driver's order.
    const std::vector<SIZE>& Resolutions() const { return m_resolutions; }
    // Across and along the feed, 0.1 mm; 0 x 0 when the driver reports none.
    SIZE MinExtent() const { return m_minExtent; }
    SIZE MaxExtent() const { return m_maxExtent; }
    WORD LandscapeAngle() const { return m_landscapeAngle; }
    DWORD Copies() const { return m_copies; }
    DWORD InfoFlags() const { return m_infoFlags; }
    DWORD ExtFlags() const { return m_extFlags; }
    // The driver carries the private block (information flag 0x800000).
    bool HasPrivateBlock() const { return (m_infoFlags & 0x800000) != 0; }
    bool SupportsSpecialTape() const { return (m_infoFlags & 0x40000) != 0; }

    LxDevMode DefaultDevMode() const;
    // The page a device mode prints on, across and along the feed in 0.1 mm: its paper's
    // width; the paper's length for a paper of fixed length, else the device mode's own.
    SIZE PageSize(const LxDevMode& devMode) const;
    // Corrects the device mode in place.
    void Merge(LxDevMode& devMode) const;

    // A paper of the driver, sizes in 0.1 mm.
    struct Paper {
        WORD id = 0;
        WORD paperId = 0;
        BYTE labelsAcross = 1;
        DWORD flags = 0;
        LONG width = 0;
        LONG length = 0;
    };
    const std::vector<Paper>& Papers() const { return m_papers; }

private:
    const Paper* FindPaper(WORD id) const;
    const Paper* FindPaperById(WORD paperId, WORD labelsAcross) const;
    const Paper* FirstSelectable() const;
    bool IsListed(SIZE resolution) const;

    QString m_name;
    DWORD m_fields = 0;
    std::vector<SIZE> m_resolutions;
    SIZE m_defaultResolution;
    SIZE m_minExtent;
    SIZE m_maxExtent;
    WORD m_landscapeAngle = 0;
    DWORD m_copies = 0;
    DWORD m_infoFlags = 0;
    DWORD m_extFlags = 0;
    bool m_hasFeeds = false;
    std::vector<Paper> m_papers;
    std::vector<_FORM> m_forms;  // lengths in 0.1 mm
    // The initial media.
    WORD m_mediaId = 0;
    int16_t m_orientation = DMORIENT_LANDSCAPE;
    LONG m_mediaWidth = 0;
    LONG m_mediaLength = 0;
};
