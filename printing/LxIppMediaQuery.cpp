/*
 * Passes each query on to the one CMediaMonitor and keeps no state of its own.
 */
#include "printing/LxIppMediaQuery.h"

#include "printer/MediaMonitor.h"

DWORD LxIppMediaQuery::QueryMedia(CLXPrinter* printer, BOOL otherDriver)
{
    return CMediaMonitor::Instance().QueryMedia(printer, otherDriver);
}

BYTE LxIppMediaQuery::GetMediaKind() const
{
    return CMediaMonitor::Instance().GetMediaKind();
}

bool LxIppMediaQuery::AnswerUnread() const
{
    return CMediaMonitor::Instance().AnswerUnread() != FALSE;
}

// Media code 0 means nothing was detected: the result is false and the three outputs stay
// untouched. On success the status is 0.
bool LxIppMediaQuery::GetLastColors(COLORREF& tape, COLORREF& ink, int& status) const
{
    const LxDetectedMedia last = CMediaMonitor::GetLastDetected();
    if (last.mediaCode == 0)
        return false;
    tape = last.paperColor;
    ink = last.inkColor;
    status = 0;
    return true;
}

LxIppMediaQuery& LxIppMediaQuery::Instance()
{
    static LxIppMediaQuery query;
    return query;
}
