/*
 * Asks an IPP printer for its attributes and turns the answer into media, colours, formats, a
 * copies limit and a model name. Query connects when needed, sends the request under one deadline
 * and keeps the answer in m_answer; the readers take their values from there and send nothing
 * themselves. They must therefore follow a Query that succeeded, and give their empty or default
 * result otherwise. Each Query drops the previous answer. What the printer says is checked for
 * type, count and size before it is used.
 */
#include "printer/LxIppPrinter.h"

#include "printer/LxRequestDeadline.h"

#include "platform/LxWorkProbe.h"

#include <QUrl>

#include <cups/cups.h>

#include <atomic>

// Get-Printer-Attributes requests sent.
LxWorkProbe g_requests("LxIppPrinter.Requests");

namespace {

// Bounds on what an answer may hold before it counts as malformed.
constexpr int kMaxValues = 64;
// In bytes of UTF-8, not in characters.
constexpr int kMaxText = 256;
constexpr int kMaxDimension = 10000000;  // 1/100 mm: 100 m
// The smallest side a media may have, 1/100 mm: smaller ones would round to 0 mm, which the
// length reads as continuous tape.
constexpr int kMinDimension = 50;

// The i-th value as text, empty when there is none. A value of 256 bytes is taken; a longer one is
// dropped whole, not cut, and strnlen stops at byte 257 to tell the two apart.
QString TextValue(ipp_attribute_t* a, int i)
{
    if (!a || i >= ippGetCount(a))
        return QString();
    const char* s = ippGetString(a, i, nullptr);
    if (!s)
        return QString();
    const size_t n = strnlen(s, kMaxText + 1);
    return n > size_t(kMaxText) ? QString() : QString::fromUtf8(s, qsizetype(n));
}

// Attributes looked up with IPP_TAG_ZERO may come with a value of another type, so their readers
// ask this before TextValue.
bool IsText(ipp_attribute_t* a)
{
    switch (ippGetValueTag(a)) {
    case IPP_TAG_KEYWORD:
    case IPP_TAG_NAME:
    case IPP_TAG_NAMELANG:
    case IPP_TAG_TEXT:
    case IPP_TAG_TEXTLANG:
    case IPP_TAG_MIMETYPE:
        return true;
    default:
        return false;
    }
}

// Atomic, as it may be read and set from different threads. Requests use m_timeoutMs, given at
// construction, so a change here does not reach a printer object that exists.
std::atomic<int> g_timeoutMs{LxIppPrinter::kTimeoutMs};

}  // namespace

int LxIppPrinter::SetTimeoutMs(int ms)
{
    return g_timeoutMs.exchange(ms);
}

int LxIppPrinter::TimeoutMs()
{
    return g_timeoutMs.load();
}

// Nothing is sent yet: the first Query connects.
LxIppPrinter::LxIppPrinter(const QString& uri, int timeoutMs) : m_uri(uri), m_timeoutMs(timeoutMs)
{
}

LxIppPrinter::~LxIppPrinter()
{
    ippDelete(m_answer);
    Close();
}

// The host is required because a URI can be valid without one, and Connect would have nothing to
// connect to.
bool LxIppPrinter::IsIppUri(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"ipp" || url.scheme() == u"ipps") && !url.host().isEmpty();
}

void LxIppPrinter::Close()
{
    if (m_http)
        httpClose(m_http);
    m_http = nullptr;
}

// Keeps a connection that is already open, so several queries share it; Close makes the next call
// start anew.
bool LxIppPrinter::Connect()
{
    if (m_http)
        return true;
    if (!IsIppUri(m_uri))
        return false;
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    const QByteArray uri = m_uri.toUtf8();
    // Values below OK are errors, such as a part that does not fit its buffer; those above it only
    // tell that a part was missing, and pass.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.constData(), scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
        return false;
    // An ipps printer is spoken to over TLS from the start, an ipp one only when encryption is
    // asked for.
    const http_encryption_t encryption =
        strcmp(scheme, "ipps") == 0 ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
    m_http = httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, m_timeoutMs, nullptr);
    if (!m_http)
        return false;
    // No callback: a read that waits longer than this fails instead of waiting on.
    httpSetTimeout(m_http, m_timeoutMs / 1000.0, nullptr, nullptr);
    // The connection knows only host and port; Query needs the path for every request.
    m_resource = resource;
    return true;
}

bool LxIppPrinter::Query(const QStringList& attributes)
{
    // Dropped before anything can fail, so that a failed Query does not leave the readers with the
    // values of an earlier one.
    ippDelete(m_answer);
    m_answer = nullptr;
    // Noted before Connect, which would make it true in every case: only a connection from an
    // earlier Query may have gone stale and earns a second try.
    const bool kept = m_http != nullptr;
    if (!Connect())
        return false;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const QByteArray uri = m_uri.toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    // Without requested-attributes a printer answers as if asked for all of them.
    if (!attributes.isEmpty()) {
        // Holds the bytes that `values` points into, so it has to live until ippAddStrings has
        // copied them.
        std::vector<QByteArray> names;
        names.reserve(size_t(attributes.size()));
        for (const QString& a : attributes)
            names.push_back(a.toUtf8());
        std::vector<const char*> values;
        values.reserve(names.size());
        for (const QByteArray& n : names)
            values.push_back(n.constData());
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(values.size()), nullptr,
                      values.data());
    }
    // Counted once for a Query, also when the request goes out a second time below.
    g_requests.Add();
    ipp_t* answer = nullptr;
    {
        // The request is the deadline's own: a connection the printer closed while it was idle
        // is made anew and watched within the same deadline.
        LxRequestDeadline deadline(m_http, m_timeoutMs);
        answer = deadline.Ask(request, m_resource.constData(), kMaxAnswerBytes, m_timeoutMs);
        // A kept connection the printer closed as the request went: once more on a new one,
        // within the same deadline. A printer that was silent until the deadline is not.
        if (!answer && kept && !deadline.Passed() && !deadline.TooLong() && deadline.Reconnect(m_timeoutMs))
            answer = deadline.Ask(request, m_resource.constData(), kMaxAnswerBytes, m_timeoutMs);
    }
    // Ask leaves the request to us, which is what lets it be sent twice. The deadline has ended
    // with its block, before Close can free the connection it watches.
    ippDelete(request);
    // A connection that gave no answer (or one cut short) is not used again.
    if (!KeepAnswer(answer))
        Close();
    return m_answer != nullptr;
}

// Takes the answer over: it is either kept until the next one or deleted here. The successful IPP
// statuses end at OK_CONFLICTING, so an answer with ignored or conflicting attributes still
// counts.
bool LxIppPrinter::KeepAnswer(ipp_t* answer)
{
    ippDelete(m_answer);
    m_answer = nullptr;
    if (!answer || ippGetStatusCode(answer) > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(answer);
        return false;
    }
    m_answer = answer;
    return true;
}

// Reads the first ready media only. A missing or implausible size gives no media at all, while a
// missing type or colour just leaves that field as it was.
std::optional<LxIppPrinter::Media> LxIppPrinter::ReadyMedia() const
{
    if (!m_answer)
        return std::nullopt;
    ipp_attribute_t* ready = ippFindAttribute(m_answer, "media-col-ready", IPP_TAG_BEGIN_COLLECTION);
    if (!ready || ippGetCount(ready) < 1)
        return std::nullopt;
    ipp_t* col = ippGetCollection(ready, 0);
    ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
    if (!size)
        return std::nullopt;
    ipp_t* sizeCol = ippGetCollection(size, 0);
    ipp_attribute_t* x = ippFindAttribute(sizeCol, "x-dimension", IPP_TAG_INTEGER);
    if (!x || ippGetCount(x) != 1)
        return std::nullopt;
    const int width = ippGetInteger(x, 0);
    if (width < kMinDimension || width > kMaxDimension)
        return std::nullopt;
    Media m;
    // Rounds 1/100 mm to whole millimetres: 6200 gives 62, 5080 gives 51, and the smallest width
    // allowed, 50, gives 1.
    m.widthMm = (width + 50) / 100;
    // A length given as a range (or not at all) is a roll that prints any length.
    ipp_attribute_t* y = ippFindAttribute(sizeCol, "y-dimension", IPP_TAG_ZERO);
    if (y && ippGetValueTag(y) == IPP_TAG_INTEGER) {
        const int length = ippGetInteger(y, 0);
        if (ippGetCount(y) != 1 || length < kMinDimension || length > kMaxDimension)
            return std::nullopt;
        m.lengthMm = (length + 50) / 100;
    } else if (y && ippGetValueTag(y) != IPP_TAG_RANGE) {
        // Neither a number nor a range: the length cannot be told, and taking it for a roll would
        // be a guess.
        return std::nullopt;
    }
    ipp_attribute_t* type = ippFindAttribute(col, "media-type", IPP_TAG_ZERO);
    if (type && IsText(type))
        m.type = TextValue(type, 0);
    ipp_attribute_t* color = ippFindAttribute(col, "media-color", IPP_TAG_ZERO);
    if (color && IsText(color))
        m.color = TextValue(color, 0);
    return m;
}

// Colours that are not understood are left out, so an index into the result need not be the index
// of the marker.
std::vector<COLORREF> LxIppPrinter::MarkerColors() const
{
    std::vector<COLORREF> colors;
    ipp_attribute_t* a = m_answer ? ippFindAttribute(m_answer, "marker-colors", IPP_TAG_ZERO) : nullptr;
    if (!a || !IsText(a))
        return colors;
    const int n = std::min(ippGetCount(a), kMaxValues);
    for (int i = 0; i < n; ++i) {
        // A marker of several inks lists them joined by '#': the first counts.
        const QString v = TextValue(a, i);
        // Seven characters are '#' and six digits: "#00FFFF#FF00FF" is read as "#00FFFF".
        if (const auto c = ColorFromName(v.left(7)))
            colors.push_back(*c);
    }
    return colors;
}

QStringList LxIppPrinter::DocumentFormats() const
{
    QStringList formats;
    ipp_attribute_t* a = m_answer ? ippFindAttribute(m_answer, "document-format-supported", IPP_TAG_MIMETYPE) : nullptr;
    const int n = a ? std::min(ippGetCount(a), kMaxValues) : 0;
    for (int i = 0; i < n; ++i) {
        const QString f = TextValue(a, i);
        if (!f.isEmpty())
            formats.append(f);
    }
    return formats;
}

// The upper end of the first range, kept within 1 to 9999; a printer that names no range gets 1.
int LxIppPrinter::CopiesLimit() const
{
    ipp_attribute_t* a = m_answer ? ippFindAttribute(m_answer, "copies-supported", IPP_TAG_RANGE) : nullptr;
    if (!a)
        return 1;
    int upper = 1;
    ippGetRange(a, 0, &upper);
    return std::clamp(upper, 1, 9999);
}

QString LxIppPrinter::MakeAndModel() const
{
    ipp_attribute_t* a = m_answer ? ippFindAttribute(m_answer, "printer-make-and-model", IPP_TAG_ZERO) : nullptr;
    return a && IsText(a) ? TextValue(a, 0).trimmed() : QString();
}

// Builds "maker model" from the KEY:value fields of the device id, under the short or the long key
// names. "MFG:X;MDL:20;" and "MFG:X;MDL:X 20;" both give "X 20". Empty unless both fields are
// there.
QString LxIppPrinter::DeviceIdModel() const
{
    ipp_attribute_t* a = m_answer ? ippFindAttribute(m_answer, "printer-device-id", IPP_TAG_ZERO) : nullptr;
    if (!a || !IsText(a))
        return QString();
    QString maker;
    QString model;
    for (const QString& field : TextValue(a, 0).split(QLatin1Char(';'))) {
        const QString key = field.section(QLatin1Char(':'), 0, 0).trimmed();
        // Everything after the first colon, so a value may hold colons itself.
        const QString value = field.section(QLatin1Char(':'), 1).trimmed();
        if (key.compare(u"MFG", Qt::CaseInsensitive) == 0 || key.compare(u"MANUFACTURER", Qt::CaseInsensitive) == 0)
            maker = value;
        else if (key.compare(u"MDL", Qt::CaseInsensitive) == 0 || key.compare(u"MODEL", Qt::CaseInsensitive) == 0)
            model = value;
    }
    if (maker.isEmpty() || model.isEmpty())
        return QString();
    // Some printers repeat the maker in the model.
    if (model.startsWith(maker + QLatin1Char(' '), Qt::CaseInsensitive))
        return model;
    return maker + QLatin1Char(' ') + model;
}

// Takes "#RRGGBB" or a colour keyword in either case; no value for others, so that a caller can
// tell an unknown colour from black.
std::optional<COLORREF> LxIppPrinter::ColorFromName(const QString& name)
{
    if (name.size() == 7 && name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint v = name.mid(1).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        // "#FFA500" is 0xFFA500, which gives 255, 165 and 0.
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // The colour keywords of the IPP media and marker registries.
    static const struct {
        const char* name;
        COLORREF color;
    } kNames[] = {
        {"white", RGB(255, 255, 255)}, {"black", RGB(0, 0, 0)},       {"blue", RGB(0, 0, 255)},
        {"red", RGB(255, 0, 0)},       {"yellow", RGB(255, 255, 0)}, {"green", RGB(0, 128, 0)},
        {"gray", RGB(128, 128, 128)},  {"orange", RGB(255, 165, 0)}, {"pink", RGB(255, 192, 203)},
        {"ivory", RGB(255, 255, 240)}, {"silver", RGB(192, 192, 192)}, {"gold", RGB(255, 215, 0)},
        {"cyan", RGB(0, 255, 255)},    {"magenta", RGB(255, 0, 255)}, {"no-color", RGB(255, 255, 255)},
    };
    for (const auto& n : kNames) {
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.color;
    }
    return std::nullopt;
}
