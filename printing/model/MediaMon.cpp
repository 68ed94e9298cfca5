#include "printing/model/MediaMon.h"

#include "printing/model/LXPrinter.h"
#include "printing/model/LxCupsDestinations.h"
#include "printing/model/LxIppPrinter.h"
#include "printing/model/PrinterEnum.h"

#include <cups/cups.h>

#include <algorithm>

namespace {

const QString kMediaTypes = QStringLiteral("MediaTypes");

// Where the printer's media status comes from: the printer itself over IPP (`direct`), or
// else its CUPS queue. Empty when it has neither.
QString StatusUri(const QString& printerName, bool& direct)
{
    direct = false;
    const auto d = LxCupsDestinations::PrinterDescription(RemoveSpecialTapeSuffix(printerName));
    if (!d)
        return QString();
    if (!d->Uri().isEmpty()) {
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

}  // namespace

BOOL IsPrinterPortUsable(const QString& printerName)
{
    bool direct = false;
    return !StatusUri(printerName, direct).isEmpty() && direct;
}

CMediaMon::CMediaMon() = default;

CMediaMon::~CMediaMon() { Disconnect(); }

void CMediaMon::Disconnect()
{
    m_ipp.reset();
    m_bConnected = FALSE;
}

BOOL CMediaMon::AttachPrinter(CLXPrinter* printer, BOOL checkPort)
{
    if (!printer)
        return FALSE;
    // The detection worker asks with a copy of the printer that it frees afterwards: the same
    // queue is the same printer, and the colour tables are read from the caller's object.
    const QString name = printer->GetPrinterName().left(259);
    m_pPrinter = printer;
    // A queue set up again may lead to another printer.
    bool direct = false;
    if (m_bConnected && name == m_strPrinterName && StatusUri(name, direct) == m_strStatusUri)
        return TRUE;
    Disconnect();
    return Connect(name, checkPort);
}

BOOL CMediaMon::Connect(const QString& printerName, BOOL checkPort)
{
    m_bConnected = FALSE;
    if (printerName.isEmpty())
        return FALSE;
    bool direct = false;
    const QString uri = StatusUri(printerName, direct);
    if (uri.isEmpty() || (checkPort && !direct))
        return FALSE;
    ++m_dwConnects;
    auto ipp = std::make_unique<LxIppPrinter>(uri);
    if (!ipp->Query({QStringLiteral("printer-state")}))
        return FALSE;
    m_ipp = std::move(ipp);
    m_mediaTypes.clear();
    if (const auto d = LxCupsDestinations::PrinterDescription(RemoveSpecialTapeSuffix(printerName))) {
        const LxIniFile ini(d->Path());
        for (const QString& key : ini.KeyNames(kMediaTypes)) {
            if (const auto kind = d->Number(kMediaTypes, key, 0, 255))
                m_mediaTypes.insert(key.toLower(), BYTE(*kind));
        }
    }
    m_strPrinterName = printerName;
    m_strStatusUri = uri;
    m_bConnected = TRUE;
    return TRUE;
}

DWORD CMediaMon::ReadMedia(COLORREF* ink, COLORREF* paper, DWORD* kinds)
{
    if (!m_ipp || !m_bConnected || !m_pPrinter)
        return 0;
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
    const DWORD width = DWORD(std::clamp(media->widthMm, 0, 0xFFFF));
    const DWORD length = DWORD(std::clamp(media->lengthMm, 0, 0xFFFF));
    return (width << 16) | length;
}
