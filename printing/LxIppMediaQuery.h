// The media query of the running program: the media-detection worker and the check-media
// commands ask the program's media monitor, which reads the loaded media of the printer's
// queue or IPP printer.
#pragma once

#include "layout/MediaDetect.h"

class LxIppMediaQuery : public LxMediaQuery {
public:
    // The CUPS client library is always there: a printer that does not answer gives no media.
    bool IsAvailable() const override { return true; }
    DWORD QueryMedia(CLXPrinter* printer, BOOL otherDriver) override;
    BYTE GetMediaKind() const override;
    bool AnswerUnread() const override;
    bool GetLastColors(COLORREF& tape, COLORREF& ink, int& status) const override;

    // The program's query, installed at start-up.
    static LxIppMediaQuery& Instance();
};
