/*
 * Turns the XML of a persisted recordset into typed columns and rows, using libxml2. Parse builds
 * the whole document tree, takes the first ElementType of the schema as the row layout, then walks
 * the data element in document order. ColumnType pairs each declared type with an ADO type, and
 * Value later uses that pair to convert the attribute texts. The declared types, the attribute
 * names and m_columns grow in step, so one index means the same column in all three and in a row.
 */
#include "platform/db/LxXmlRowsetReader.h"

#include "platform/db/LxColumnType.h"

#include <QDateTime>
#include <QHash>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <memory>

namespace {

// Elements and attributes are matched by these URIs, so the prefixes a file chooses do not matter.
constexpr char kSchemaNs[] = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00C04FD5FA6F";
constexpr char kTypeNs[] = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
constexpr char kRowsetNs[] = "urn:schemas-microsoft-com:rowset";
constexpr char kRowNs[] = "#RowsetSchema";

bool IsNsElement(const xmlNode* n, const char* ns, const char* name)
{
    return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrcmp(n->ns->href, BAD_CAST ns) == 0 &&
           xmlStrcmp(n->name, BAD_CAST name) == 0;
}

// Accepts a null parent, so lookups can be chained: without a root there is no schema, without a
// schema no row type, and one test at the end covers all of it.
xmlNode* FirstChild(const xmlNode* parent, const char* ns, const char* name)
{
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
        if (IsNsElement(n, ns, name))
            return n;
    }
    return nullptr;
}

QString FromXmlChars(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// An attribute in the given namespace (none: no namespace); null when absent.
QString NsAttr(const xmlNode* n, const char* ns, const char* name)
{
    // libxml2 returns a copy that the caller owns, so the text is converted before the copy is
    // freed.
    xmlChar* v = xmlGetNsProp(n, BAD_CAST name, ns ? BAD_CAST ns : nullptr);
    const QString text = v ? FromXmlChars(v) : QString();
    xmlFree(v);
    return text;
}

// The persisted type name and the ADO type it stands for.
struct Declared {
    QString type;
    int adoType = adVarWChar;
};

Declared ColumnType(const xmlNode* attributeType)
{
    // The type sits on a datatype child, or on the attribute type itself.
    const xmlNode* holder = FirstChild(attributeType, kSchemaNs, "datatype");
    if (!holder)
        holder = attributeType;
    Declared d;
    d.type = NsAttr(holder, kTypeNs, "type");
    const QString dbType = NsAttr(holder, kRowsetNs, "dbtype");
    const bool isLong = NsAttr(holder, kRowsetNs, "long") == QLatin1String("true");
    // A missing or unreadable length becomes 0. For binary columns that means long (no length
    // gives adLongVarBinary, 510 gives adBinary, 511 long again); for text it stays adVarWChar
    // until the length passes 255 or the column is marked long.
    const qlonglong maxLength = NsAttr(holder, kTypeNs, "maxLength").toLongLong();
    const QString t = d.type;
    // ui2 takes the wider adInteger because 65535 does not fit a signed 16-bit type. An unknown or
    // missing type falls through to text.
    if (t == QLatin1String("i1"))
        d.adoType = adTinyInt;
    else if (t == QLatin1String("ui1"))
        d.adoType = adUnsignedTinyInt;
    else if (t == QLatin1String("i2"))
        d.adoType = adSmallInt;
    else if (t == QLatin1String("int") || t == QLatin1String("i4") || t == QLatin1String("ui2"))
        d.adoType = adInteger;
    else if (t == QLatin1String("ui4") || t == QLatin1String("i8") || t == QLatin1String("ui8"))
        d.adoType = adNumeric;
    else if (t == QLatin1String("r4"))
        d.adoType = adSingle;
    else if (t == QLatin1String("r8") || t == QLatin1String("float"))
        d.adoType = adDouble;
    else if (t == QLatin1String("number"))
        d.adoType = dbType == QLatin1String("currency") ? adCurrency : adNumeric;
    else if (t == QLatin1String("fixed.14.4"))
        d.adoType = adCurrency;
    else if (t == QLatin1String("boolean"))
        d.adoType = adBoolean;
    else if (t.startsWith(QLatin1String("date")) || t.startsWith(QLatin1String("time")))
        d.adoType = adDate;
    else if (t == QLatin1String("bin.hex") || t == QLatin1String("bin.base64"))
        d.adoType = isLong || maxLength <= 0 || maxLength > 510 ? adLongVarBinary : adBinary;
    else
        d.adoType = isLong || maxLength > 255 ? adLongVarWChar : adVarWChar;
    return d;
}

// The number must fill the whole text: from_chars stops at the first foreign character, so "12x"
// is caught by the pointer test. Overflow sets an error code, and a leading plus sign is refused.
bool ReadInt(const QByteArray& a, int64_t& out)
{
    const auto r = std::from_chars(a.constData(), a.constData() + a.size(), out);
    return r.ec == std::errc() && r.ptr == a.constData() + a.size() && !a.isEmpty();
}

// As ReadInt, but from_chars also accepts "inf" and "nan", which the finite test turns away.
bool ReadReal(const QByteArray& a, double& out)
{
    const auto r = std::from_chars(a.constData(), a.constData() + a.size(), out);
    return r.ec == std::errc() && r.ptr == a.constData() + a.size() && !a.isEmpty() && std::isfinite(out);
}

// Each typed case either returns its value or breaks to the last line, which keeps the original,
// untrimmed text.
LxVariant Value(const QString& text, const Declared& d)
{
    const QByteArray a = text.trimmed().toLatin1();
    int64_t i = 0;
    double r = 0;
    switch (d.adoType) {
    case adTinyInt: case adUnsignedTinyInt: case adSmallInt: case adInteger:
        if (ReadInt(a, i))
            return LxVariant::I8(i);
        break;
    case adSingle: case adDouble: case adNumeric:
        if (ReadReal(a, r))
            return LxVariant::R8(r);
        break;
    case adCurrency:
        // Currency is an integer of ten-thousandths: 12.5 becomes 125000. The limit keeps the
        // scaled value, at most 9.2e18, inside 64 bits, where llround is defined.
        if (ReadReal(a, r) && std::fabs(r) < 9.2e14)
            return LxVariant::Cy(std::llround(r * 10000.0));
        break;
    case adBoolean:
        if (a == "1" || a == "true" || a == "-1")
            return LxVariant::Bool(true);
        if (a == "0" || a == "false")
            return LxVariant::Bool(false);
        break;
    case adDate: {
        QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
        if (!when.isValid()) {
            const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
            if (date.isValid())
                when = QDateTime(date, QTime(0, 0), Qt::UTC);
        }
        // A time alone is placed on 1899-12-30, day zero of OLE dates, so 13:45 becomes that day
        // at 13:45. Only columns whose declared type starts with "time" get this.
        if (!when.isValid() && d.type.startsWith(QLatin1String("time"))) {
            const QTime time = QTime::fromString(text.trimmed(), Qt::ISODateWithMs);
            if (time.isValid())
                when = QDateTime(QDate(1899, 12, 30), time, Qt::UTC);
        }
        // Keeps the clock reading as written and drops any offset: 10:00+02:00 stays 10:00 rather
        // than becoming 08:00.
        if (when.isValid())
            return LxVariant::Date(QDateTime(when.date(), when.time(), Qt::UTC));
        break;
    }
    case adBinary: case adLongVarBinary: {
        if (d.type == QLatin1String("bin.base64")) {
            const auto decoded = QByteArray::fromBase64Encoding(a, QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return LxVariant::Bytes(decoded.decoded);
            break;
        }
        // fromHex skips what is no digit: only an exact decoding is the value.
        const QByteArray bytes = QByteArray::fromHex(a);
        // "0aFF" gives two bytes and matches again in lower case. "abc" also gives two bytes, but
        // four digits are not three, so it stays text.
        if (bytes.size() * 2 == a.size() && bytes.toHex() == a.toLower())
            return LxVariant::Bytes(bytes);
        break;
    }
    default:
        return LxVariant::Str(text);
    }
    return LxVariant::Str(text);
}

} // namespace

bool LxXmlRowsetReader::Parse(QByteArrayView bytes)
{
    // Cleared first, so a reader can be used again without rows of an earlier call showing
    // through.
    m_columns.clear();
    m_rows.clear();
    // Entity declarations could expand without bound; a persisted recordset has none.
    if (bytes.isEmpty() || bytes.size() > INT_MAX || QByteArrayView(bytes).contains(QByteArrayView("<!ENTITY")))
        return false;
    // The smart pointer frees the tree on every return path. The size was checked against INT_MAX
    // above because the parser takes an int, and NONET keeps it from fetching anything over the
    // network.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT),
        xmlFreeDoc);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    const xmlNode* schema = FirstChild(root, kSchemaNs, "Schema");
    const xmlNode* data = FirstChild(root, kRowsetNs, "data");
    const xmlNode* rowType = FirstChild(schema, kSchemaNs, "ElementType");
    if (!rowType || !data)
        return false;

    std::vector<Declared> types;
    std::vector<QByteArray> attributes;
    for (const xmlNode* n = rowType->children; n; n = n->next) {
        if (!IsNsElement(n, kSchemaNs, "AttributeType"))
            continue;
        if (int(types.size()) >= kMaxColumns)
            return false;
        const QString attribute = NsAttr(n, nullptr, "name");
        if (attribute.isEmpty())
            return false;
        // Names that are no XML names are stored under a stand-in with the real name beside.
        const QString shown = NsAttr(n, kRowsetNs, "name");
        const Declared d = ColumnType(n);
        m_columns.push_back({shown.isEmpty() ? attribute : shown, d.adoType});
        types.push_back(d);
        // Rows are searched by the stored name, not the shown one, in UTF-8 as libxml2 keeps its
        // names.
        attributes.push_back(attribute.toUtf8());
    }
    if (m_columns.empty())
        return false;

    auto addRow = [&](const xmlNode* row) {
        if (qsizetype(m_rows.size()) >= kMaxRows)
            return false;
        // Starting from nulls leaves absent attributes null. An attribute that is present but
        // empty still goes through Value, so in a text or number column it is empty text, not
        // null.
        std::vector<LxVariant> values(types.size(), LxVariant::Null());
        for (size_t c = 0; c < types.size(); ++c) {
            xmlChar* v = xmlGetNoNsProp(row, BAD_CAST attributes[c].constData());
            if (v)
                values[c] = Value(FromXmlChars(v), types[c]);
            xmlFree(v);
        }
        m_rows.push_back(std::move(values));
        return true;
    };
    for (const xmlNode* n = data->children; n; n = n->next) {
        bool ok = true;
        if (IsNsElement(n, kRowNs, "row")) {
            ok = addRow(n);
        } else if (IsNsElement(n, kRowsetNs, "insert") || IsNsElement(n, kRowsetNs, "update")) {
            // An update holds the original row in its own element, then the new one.
            for (const xmlNode* r = n->children; r && ok; r = r->next) {
                // Only direct children count, so a row nested in the element with the original
                // values is passed over.
                if (IsNsElement(r, kRowNs, "row"))
                    ok = addRow(r);
            }
        }
        // Passing the row bound fails the whole read; both results are emptied so that no
        // truncated recordset remains.
        if (!ok) {
            m_columns.clear();
            m_rows.clear();
            return false;
        }
    }
    return true;
}
