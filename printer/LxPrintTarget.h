// What a printer hands its pages to: the print queue's target. A printer asks the factory for
// one when one is installed (tests record what reaches it), else for its own: a PDF file
// for a printer bound to nothing, a job on its CUPS queue or IPP printer otherwise.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class LxDC;
struct LxDevMode;

class LxPrintTarget {
public:
    virtual ~LxPrintTarget() = default;

    // Starts the following pages with the device mode: their length in dots and the cut code
    // (0 none; 1 to 3 mark the pages for the driver's cutting). False when the target
    // cannot take it.
    virtual bool ResetPage(const LxDevMode& devMode, DWORD pageLength, int cutCode) = 0;

    // The document: StartDoc before the first page and EndDoc after the last, each page
    // between StartPage and EndPage; AbortDoc drops what was sent (a job is cancelled). False
    // when the target cannot go on; a target that was never started answers false to all.
    virtual bool StartDoc(const QString& title);
    virtual bool StartPage();
    virtual bool EndPage();
    virtual bool EndDoc();
    virtual void AbortDoc() {}
    // The context of the page being drawn; null outside a page.
    virtual LxDC* DC() { return nullptr; }

    // A job the target handed to a printer: where it went and its id there. A queue's job is
    // on the scheduler the client library was set up for (`server`, `port`); a printer's is
    // at its URI.
    struct SentJob {
        QString queue;
        QString uri;
        QByteArray server;
        int port = 0;
        int id = 0;
    };
    // The jobs of a document that ended, in the order they were made; none for a file.
    virtual std::vector<SentJob> SentJobs() const { return {}; }
    // Whether the destination refused to make a job for the pages (a page then fails to start).
    virtual bool Refused() const { return false; }
    // Why StartDoc answered false: the user cancelled (a prompt for the file answered with
    // Cancel), which needs no word, or the start failed for the reason given to the user
    // (empty when none is known).
    virtual bool StartCancelled() const { return m_startCancelled; }
    virtual QString StartFailure() const { return m_startFailure; }
    // Why the started document failed (a page that did not start, an EndDoc that answered
    // false): the reason given to the user, such as the destination's refusal or its silence;
    // empty when none is known.
    virtual QString Failure() const { return m_failure; }

    // Where the printable area starts on the page, in device pixels from the page's top-left
    // corner: the pages' contexts start there, as a printer's contexts start at its printable
    // corner. Set before the document starts.
    void SetPrintableOrigin(POINT origin) { m_printableOrigin = origin; }
    POINT PrintableOrigin() const { return m_printableOrigin; }

    // Makes a target for a queue and a device mode (null: the driver's own).
    using Factory = std::function<std::unique_ptr<LxPrintTarget>(const QString& queue, const LxDevMode* devMode)>;
    // Returns the previous factory.
    static Factory SetFactory(Factory factory);
    static bool HasFactory();
    // Null without a factory or when it makes nothing.
    static std::unique_ptr<LxPrintTarget> Create(const QString& queue, const LxDevMode* devMode);

    // A target for a printer that cannot take a document now: its document fails to start,
    // for `reason`.
    static std::unique_ptr<LxPrintTarget> Unavailable(const QString& reason);
    // The reason for a print that the print service (the CUPS scheduler) does not answer.
    static QString ServiceNotAnswering();
    // The reason for a print that the printer, reached directly, does not answer.
    static QString PrinterNotAnswering();

protected:
    // What a StartDoc that answers false notes first.
    void NoteStartCancelled() { m_startCancelled = true; }
    void NoteStartFailure(const QString& reason) { m_startFailure = reason; }
    void NoteFailure(const QString& reason) { m_failure = reason; }

private:
    POINT m_printableOrigin;
    bool m_startCancelled = false;
    QString m_startFailure;
    QString m_failure;
};
