// The connection of the media monitor to one printer: the media status of the printer that
// is reached over IPP (its description's "Uri", or the device of its CUPS queue), read with
// Get-Printer-Attributes. Only the media monitor calls it, under its lock.
#pragma once

#include "platform/LxTypes.h"

#include <QHash>
#include <QString>

#include <memory>

class CLXPrinter;
class LxIppPrinter;

// TRUE when the printer is reached over IPP: media status comes back only that way.
BOOL IsPrinterPortUsable(const QString& printerName);

class CMediaMon {
public:
    CMediaMon();
    virtual ~CMediaMon();
    CMediaMon(const CMediaMon&) = delete;
    CMediaMon& operator=(const CMediaMon&) = delete;

    // TRUE at once when connected to the printer's queue (compared by name, callers pass
    // copies) and the queue still leads to the same printer; otherwise ends the old
    // connection and connects to the printer.
    BOOL AttachPrinter(CLXPrinter* printer, BOOL checkPort);
    // Connects to the printer of that name: FALSE for an empty name, a printer not reached
    // over IPP when the port is checked, or one that does not answer.
    BOOL Connect(const QString& printerName, BOOL checkPort);
    // The loaded media as (width << 16) | length in millimetres (length 0 for continuous
    // media), its colours by the printer's colour table and the OR of their kinds; 0 when
    // nothing can be read (the connection stays).
    DWORD ReadMedia(COLORREF* ink, COLORREF* paper, DWORD* kinds);
    // Ends the connection.
    void Disconnect();

    BOOL IsConnected() const { return m_bConnected; }
    // Connections made so far (each attach to another printer makes one).
    DWORD GetConnectCount() const { return m_dwConnects; }

    BYTE m_byMediaKind = 0;
    QString m_strPrinterName;
    DWORD m_dwValue = 3000;
    // The printer of the last attach (not owned; valid while its caller's query runs).
    CLXPrinter* m_pPrinter = nullptr;

private:
    std::unique_ptr<LxIppPrinter> m_ipp;
    QString m_strStatusUri;
    // The description's [MediaTypes]: media-type keyword to the driver's media kind.
    QHash<QString, BYTE> m_mediaTypes;
    BOOL m_bConnected = FALSE;
    DWORD m_dwConnects = 0;
};
