// The PDF writer of the print targets: a document that is thrown away can be dropped
// without being finished.
#pragma once

#include <QPdfWriter>

class LxPdfWriter : public QPdfWriter {
public:
    using QPdfWriter::QPdfWriter;
    ~LxPdfWriter() override;
    LxPdfWriter(const LxPdfWriter&) = delete;
    LxPdfWriter& operator=(const LxPdfWriter&) = delete;

    // The document will not be read: the painter that ends next leaves the open page and the
    // document unfinished (finishing them compresses and writes all that was drawn, which for
    // a page stopped at its drawing bound took longer than the drawing). That painter must end
    // before the writer goes; nothing more is written into the device.
    void Abandon();

private:
    bool m_abandoned = false;
};
