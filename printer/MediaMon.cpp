/*
 * Works out the IPP address that gives a printer's media status and reads the loaded media from
 * it. TargetOf gathers the address and media types without querying the printer, and Adopt takes
 * over a connection made elsewhere for that target. ReadMedia returns 0 until Adopt has installed
 * a connection and the caller has set m_pPrinter, whose colour table it uses. Nothing here locks,
 * so the caller must serialise calls on one object.
 */
#include "printer/MediaMon.h"

#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxIppPrinter.h"
#include "printer/PrinterEnum.h"

#include <cups/cups.h>

#include <algorithm>

namespace {

const QString kMediaTypes = QStringLiteral("MediaTypes");

// Where the printer of the description gets its media status from: the printer itself over
// IPP (`direct`), or else its CUPS queue. Empty when it has neither.
QString StatusUri(const std::optional<LxPrinterDescription>& d, bool& direct)
{
    direct = false;
    if (!d)
        return QString();
    if (!d->Uri().isEmpty()) {
        // A Uri in the description settles the matter: one that is not IPP gives an empty result,
        // and the queue is not tried.
        direct = LxIppPrinter::IsIppUri(d->Uri());
        return direct ? d->Uri() : QString();
    }
    if (d->Queue().isEmpty())
        return QString();
    const auto dest = LxCupsDestinations::Find(d->Queue());
    if (!dest)
        return QString();
    if (LxIppPrinter::IsIppUri(dest->deviceUri)) {
        direct = true;
        return dest->deviceUri;
    }
    // The scheduler answers for a printer it reaches some other way.
    const QString server = QString::fromUtf8(cupsServer());
    QString host = QStringLiteral("localhost");
    int port = ippPort();
    // A leading slash means a domain socket path, so localhost and the default port stay;
    // otherwise host:8631 splits into the host and port 8631.
    if (!server.startsWith(QLatin1Char('/'))) {
        const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
        host = colon > 0 ? server.left(colon) : server;
        if (colon > 0)
            port = server.mid(colon + 1).toInt();
    }
    char uri[1024];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, host.toUtf8().constData(), port,
                         "/printers/%s", d->Queue().toUtf8().constData()) < HTTP_URI_STATUS_OK)
        return QString();
    return QString::fromUtf8(uri);
}

std::optional<LxPrinterDescription> DescriptionOf(const QString& printerName)
{
    return LxCupsDestinations::PrinterDescription(RemoveSpecialTapeSuffix(printerName));
}

}  // namespace

BOOL IsPrinterPortUsable(const QString& printerName)
{
    bool direct = false;
    // StatusUri has to run before direct is read, which the left-to-right order of && ensures.
    return !StatusUri(DescriptionOf(printerName), direct).isEmpty() && direct;
}

CMediaMon::CMediaMon() = default;

CMediaMon::~CMediaMon() { Disconnect(); }

void CMediaMon::Disconnect()
{
    // The name, address and media types stay behind; IsConnectedTo disregards them while
    // m_bConnected is FALSE.
    m_ipp.reset();
    m_bConnected = FALSE;
}

std::optional<CMediaMon::Target> CMediaMon::TargetOf(const QString& printerName, BOOL checkPort)
{
    if (printerName.isEmpty())
        return std::nullopt;
    const std::optional<LxPrinterDescription> d = DescriptionOf(printerName);
    bool direct = false;
    Target target{printerName, StatusUri(d, direct), {}};
    // Also catches a missing description, whose address is empty, before d is dereferenced below.
    if (target.statusUri.isEmpty() || (checkPort && !direct))
        return std::nullopt;
    const LxIniFile ini(d->Path());
    for (const QString& key : ini.KeyNames(kMediaTypes)) {
        // Keys are lowered here and the type is lowered in ReadMedia, so the lookup ignores case.
        if (const auto kind = d->Number(kMediaTypes, key, 0, 255))
            target.mediaTypes.insert(key.toLower(), BYTE(*kind));
    }
    return target;
}

bool CMediaMon::IsConnectedTo(const Target& target) const
{
    return m_bConnected && m_strPrinterName == target.printerName && m_strStatusUri == target.statusUri;
}

void CMediaMon::Adopt(Target target, std::unique_ptr<LxIppPrinter> ipp)
{
    // Comes first, so a null ipp leaves the object disconnected and the connect count unchanged.
    Disconnect();
    if (!ipp)
        return;
    ++m_dwConnects;
    m_ipp = std::move(ipp);
    m_mediaTypes = std::move(target.mediaTypes);
    m_strPrinterName = std::move(target.printerName);
    m_strStatusUri = std::move(target.statusUri);
    m_bConnected = TRUE;
}

DWORD CMediaMon::ReadMedia(COLORREF* ink, COLORREF* paper, DWORD* kinds)
{
    if (!m_ipp || !m_bConnected || !m_pPrinter)
        return 0;
    // A failure here or just below returns before the caller's three outputs are written.
    if (!m_ipp->Query({QStringLiteral("media-col-ready"), QStringLiteral("marker-colors")}))
        return 0;
    const auto media = m_ipp->ReadyMedia();
    if (!media)
        return 0;
    _MEDIA_COLOR_ITEM inkItem, paperItem;
    const std::vector<COLORREF> markers = m_ipp->MarkerColors();
    inkItem.color = markers.empty() ? RGB(0, 0, 0) : markers.front();
    paperItem.color = LxIppPrinter::ColorFromName(media->color).value_or(RGB(255, 255, 255));
    // The colour table gives the driver's index and kind of each colour.
    m_pPrinter->LookupMediaColors(&inkItem, &paperItem, 1);
    if (ink)
        *ink = inkItem.color;
    if (paper)
        *paper = paperItem.color;
    if (kinds)
        *kinds = inkItem.kind | paperItem.kind;
    m_byMediaKind = m_mediaTypes.value(media->type.toLower(), 0);
    // Both sides are held to 16 bits so that length cannot spill into width: 62 by 29 mm gives 62
    // * 65536 + 29 = 4063261.
    const DWORD width = DWORD(std::clamp(media->widthMm, 0, 0xFFFF));
    const DWORD length = DWORD(std::clamp(media->lengthMm, 0, 0xFFFF));
    return (width << 16) | length;
}
