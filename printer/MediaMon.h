// The connection of the media monitor to one printer: the media status of the printer that
// is reached over IPP (its description's "Uri", or the device of its CUPS queue), read with
// Get-Printer-Attributes. Only the media monitor calls it, under its lock; the printer is asked
// for a connection outside it (see CMediaMonitor).
#pragma once

#include "platform/LxTypes.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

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

    // The loaded media as (width << 16) | length in millimetres (length 0 for continuous
    // media), its colours by the printer's colour table and the OR of their kinds; 0 when
    // nothing can be read (the connection stays).
    DWORD ReadMedia(COLORREF* ink, COLORREF* paper, DWORD* kinds);
    // Ends the connection.
    void Disconnect();

    // What a connection to a printer is made of, read from its description and its queue
    // without asking the printer: where its status comes from and its media types.
    struct Target {
        QString printerName;
        QString statusUri;
        // The description's [MediaTypes]: media-type keyword to the driver's media kind.
        QHash<QString, BYTE> mediaTypes;
    };
    // Nothing for an empty name, a printer with no status to ask, or one not reached over IPP
    // when the port is checked.
    static std::optional<Target> TargetOf(const QString& printerName, BOOL checkPort);
    // Whether the connection is to that printer at that address (callers pass copies of
    // printers: the same queue is the same printer, unless it was set up to lead elsewhere).
    bool IsConnectedTo(const Target& target) const;
    // Takes a connection made outside the lock to the target, answered; null: the target did
    // not answer. The old connection ends either way.
    void Adopt(Target target, std::unique_ptr<LxIppPrinter> ipp);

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
