#include "addressbook/VCardReader.h"

#include "addressbook/ContactValueTable.h"
#include "platform/LxCodePage.h"
#include "platform/LxWorkProbe.h"
#include "platform/db/LxCsvReader.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Property numbers of the contact reader.
enum : int {
    kTitle = 0,
    kFullName = 1,
    kFirstName = 2,
    kFirstReading = 3,
    kMiddleName = 4,
    kLastName = 5,
    kLastReading = 6,
    kSuffix = 7,
    kJobTitle = 8,
    kCompany = 9,
    kCompanyReading = 10,
    kDepartment = 11,
    kMailingAddress = 13,
    kHomeAddress = 19,
    kHomePhone = 25,
    kHomeFax = 26,
    kBusinessAddress = 27,
    kBusinessPhone = 33,
    kBusinessFax = 34,
    kOtherAddress = 35,
    kOtherPhone = 41,
    kOtherFax = 42,
    kEmail1 = 43,
    kWebPage = 46,
    kMobilePhone = 47,
};

// The properties an N value fills.
constexpr int kNameParts[] = {kLastName, kFirstName, kMiddleName, kTitle, kSuffix};

// A PREF without a number ranks as PREF=1; a value without PREF after every ranked one.
constexpr int kNotPreferred = 101;

const QString kCrLf = QStringLiteral("\r\n");

bool EqualsNoCase(QByteArrayView a, const char* b)
{
    return a.compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

bool IsBlank(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// A logical line: the property's name, parameters and raw value, and where it began.
struct Line {
    QByteArray text;
    int number = 0;
};

struct Property {
    QByteArray name;    // upper case, without a group
    QStringList types;  // upper case
    bool typed = false;  // a TYPE parameter, or a 2.1 type without a key, even PREF alone
    int rank = kNotPreferred;
    bool quotedPrintable = false;
    bool base64 = false;
    QByteArray charset;
    QString label;  // the LABEL parameter of a 4.0 address
    bool valueIsUri = false;
    QByteArray value;  // raw, before decoding
};

// The position of the first colon outside double quotes, or -1.
qsizetype FindValueColon(QByteArrayView text)
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

// Splits at the separator outside double quotes.
std::vector<QByteArrayView> SplitOutsideQuotes(QByteArrayView text, char separator)
{
    std::vector<QByteArrayView> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == separator && !quoted) {
            parts.push_back(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.sliced(start));
    return parts;
}

// A parameter value: quotes removed, and the circumflex escapes of 4.0 (^n ^^ ^').
QString ParamValue(QByteArrayView raw)
{
    QByteArray v = raw.trimmed().toByteArray();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.mid(1, v.size() - 2);
    QString text = QString::fromUtf8(v);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'^' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'n' || next == u'N') {
                out += kCrLf;
                ++i;
                continue;
            }
            if (next == u'^' || next == u'\'') {
                out += next == u'^' ? QChar(u'^') : QChar(u'"');
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void AddTypes(Property& p, QByteArrayView list)
{
    p.typed = true;
    // Items may be quoted one by one or as a whole list ("work,voice").
    for (QByteArrayView item : SplitOutsideQuotes(list, ',')) {
        for (const QString& t : ParamValue(item).split(u',')) {
            const QString type = t.trimmed().toUpper();
            if (type == u"PREF")
                p.rank = std::min(p.rank, 1);
            else if (!type.isEmpty())
                p.types << type;
        }
    }
}

// Name, parameters and raw value of a logical line; false when it has no colon or no name.
bool ParseProperty(QByteArrayView text, Property& p)
{
    const qsizetype colon = FindValueColon(text);
    if (colon < 0)
        return false;
    p.value = text.sliced(colon + 1).toByteArray();
    const std::vector<QByteArrayView> parts = SplitOutsideQuotes(text.first(colon), ';');
    QByteArrayView name = parts[0].trimmed();
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.sliced(dot + 1);
    if (name.isEmpty())
        return false;
    p.name = name.toByteArray().toUpper();
    for (size_t i = 1; i < parts.size(); ++i) {
        const QByteArrayView param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0) {
            // 2.1 names types and encodings without a key.
            if (EqualsNoCase(param, "QUOTED-PRINTABLE"))
                p.quotedPrintable = true;
            else if (EqualsNoCase(param, "BASE64"))
                p.base64 = true;
            else
                AddTypes(p, param);
            continue;
        }
        const QByteArrayView key = param.first(eq).trimmed();
        const QByteArrayView value = param.sliced(eq + 1);
        if (EqualsNoCase(key, "TYPE")) {
            AddTypes(p, value);
        } else if (EqualsNoCase(key, "ENCODING")) {
            const QString e = ParamValue(value);
            if (e.compare(u"QUOTED-PRINTABLE", Qt::CaseInsensitive) == 0)
                p.quotedPrintable = true;
            else if (e.compare(u"BASE64", Qt::CaseInsensitive) == 0 || e.compare(u"B", Qt::CaseInsensitive) == 0)
                p.base64 = true;
        } else if (EqualsNoCase(key, "CHARSET")) {
            p.charset = ParamValue(value).toLatin1();
        } else if (EqualsNoCase(key, "PREF")) {
            bool ok = false;
            const int rank = ParamValue(value).toInt(&ok);
            p.rank = std::min(p.rank, ok && rank >= 1 && rank <= 100 ? rank : 1);
        } else if (EqualsNoCase(key, "LABEL")) {
            p.label = ParamValue(value);
        } else if (EqualsNoCase(key, "VALUE")) {
            p.valueIsUri = ParamValue(value).compare(u"uri", Qt::CaseInsensitive) == 0;
        }
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Soft line breaks were joined while unfolding; a stray "=" stays as it is.
QByteArray DecodeQuotedPrintable(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() && HexDigit(in[i + 1]) >= 0 && HexDigit(in[i + 2]) >= 0) {
            out += char(HexDigit(in[i + 1]) * 16 + HexDigit(in[i + 2]));
            i += 2;
            continue;
        }
        out += in[i];
    }
    return out;
}

// How a value without a CHARSET parameter is read: decided once for the whole file.
enum class FileText { Utf8, Ansi };

// A converter's callback: a byte sequence it cannot read becomes U+FFFD.
void ReplaceUnreadable(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                       UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    *status = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// The bytes in the named character set (ICU's converter names and aliases); without one (or
// with one ICU does not know) in the file's own encoding. Bytes that the encoding cannot read
// become U+FFFD.
QString DecodeText(const QByteArray& bytes, const QByteArray& charset, FileText fileText)
{
    if (!charset.isEmpty()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open(charset.constData(), &status), ucnv_close);
        if (U_SUCCESS(status) && conv) {
            ucnv_setToUCallBack(conv.get(), ReplaceUnreadable, nullptr, nullptr, nullptr, &status);
            QString out(bytes.size() * 2 + 1, Qt::Uninitialized);
            const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                            bytes.constData(), int32_t(bytes.size()), &status);
            if (U_SUCCESS(status)) {
                out.truncate(n);
                return out;
            }
        }
    }
    if (fileText == FileText::Ansi)
        return LxCodePage::ToUnicode(bytes);
    return QString::fromUtf8(bytes);
}

// Well-formed multi-byte UTF-8 sequences and bytes that belong to none, over all values read
// without a CHARSET: a file is UTF-8 unless its non-ASCII text is mostly not.
struct Utf8Tally {
    qsizetype wellFormed = 0;
    qsizetype illFormed = 0;

    void Add(QByteArrayView bytes)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        const qsizetype n = bytes.size();
        for (qsizetype i = 0; i < n;) {
            if (b[i] < 0x80) {
                ++i;
                continue;
            }
            const int length = b[i] >= 0xC2 && b[i] <= 0xDF   ? 2
                               : b[i] >= 0xE0 && b[i] <= 0xEF ? 3
                               : b[i] >= 0xF0 && b[i] <= 0xF4 ? 4
                                                              : 0;
            bool ok = length > 0 && i + length <= n;
            for (int k = 1; ok && k < length; ++k)
                ok = (b[i + k] & 0xC0) == 0x80;
            if (ok && length == 3)  // no overlong forms, no surrogates
                ok = !(b[i] == 0xE0 && b[i + 1] < 0xA0) && !(b[i] == 0xED && b[i + 1] >= 0xA0);
            if (ok && length == 4)
                ok = !(b[i] == 0xF0 && b[i + 1] < 0x90) && !(b[i] == 0xF4 && b[i + 1] >= 0x90);
            if (ok) {
                ++wellFormed;
                i += length;
            } else {
                ++illFormed;
                ++i;
            }
        }
    }
    FileText Decide() const { return illFormed > wellFormed ? FileText::Ansi : FileText::Utf8; }
};

// Backslash escapes: \n and \N are a line break, \\ \; \, and \: the character itself (phone
// exporters escape the colons of URLs); any other backslash stays, as a 2.1 value may hold one.
QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'n' || next == u'N') {
                out += kCrLf;
                ++i;
                continue;
            }
            if (next == u'\\' || next == u';' || next == u',' || next == u':') {
                out += next;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The components of a structured value, split at unescaped semicolons.
QStringList Components(QStringView text)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i;
        } else if (text[i] == u';') {
            parts << Unescape(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts << Unescape(text.sliced(start));
    return parts;
}

struct Address {
    int rank;
    bool home;
    bool work;
    bool untyped;
    QString label;
    std::array<QString, 5> parts;  // street, city, region, postal code, country
};

// The street of an ADR value's components: its own lines, then the extended address and the
// PO box as further lines, as the book has no fields of their own for them.
QString StreetLines(const QStringList& components)
{
    QStringList lines;
    for (int i : {2, 1, 0}) {
        if (i < components.size() && !components[i].isEmpty())
            lines << components[i];
    }
    return lines.join(kCrLf);
}

// The parts that are not empty, one to a line.
QString JoinLines(const std::array<QString, 5>& parts)
{
    QStringList lines;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            lines << part;
    }
    return lines.join(kCrLf);
}

struct Labelled {
    int rank;
    QStringList types;
    QString value;
};

template <class T>
void ByPreference(std::vector<T>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.rank < b.rank; });
}

// One card while it is read.
class Card {
public:
    // False, with the card as it was, when a value is over the bound.
    bool Add(const Property& p, const QString& text);
    bool IsGroup() const { return m_group; }
    // The name the card has given so far: its FN, else the parts of its N; empty without.
    QString Name() const;
    void Emit(CContactValueTable& out);

private:
    void SetOnce(int property, const QString& value)
    {
        if (m_values[size_t(property)].isNull())
            m_values[size_t(property)] = value;
    }
    QString WholeAddress(const Address& a) const;
    void PutAddress(int wholeProperty, const Address& a);

    std::array<QString, CContactValueTable::kProperties> m_values;
    std::vector<Address> m_addresses;
    std::vector<Labelled> m_labels;
    std::vector<Labelled> m_phones;
    std::vector<Labelled> m_emails;
    std::vector<Labelled> m_urls;
    QString m_version;
    bool m_group = false;
    bool m_haveName = false;
    bool m_haveOrganisation = false;
};

bool Card::Add(const Property& p, const QString& text)
{
    const QByteArray& name = p.name;
    auto fits = [](const QString& v) { return v.size() <= CVCardReader::kMaxValueChars; };
    if (name == "N" || name == "ORG" || name == "ADR") {
        const QStringList c = Components(text);
        if (!std::all_of(c.begin(), c.end(), fits) || !fits(p.label))
            return false;
        auto at = [&c](int i) { return i < c.size() ? c[i] : QString(); };
        if (name == "N") {
            if (!std::exchange(m_haveName, true)) {
                m_values[kLastName] = at(0);
                m_values[kFirstName] = at(1);
                m_values[kMiddleName] = at(2);
                m_values[kTitle] = at(3);
                m_values[kSuffix] = at(4);
            }
        } else if (name == "ORG") {
            if (!std::exchange(m_haveOrganisation, true)) {
                m_values[kCompany] = at(0);
                m_values[kDepartment] = at(1);
            }
        } else {
            Address a{p.rank,
                      p.types.contains(u"HOME"),
                      p.types.contains(u"WORK"),
                      !p.typed,
                      p.label,
                      {StreetLines(c), at(3), at(4), at(5), at(6)}};
            // Parts that each keep the bound can pass it once joined: the street of three
            // lines, and the whole address made of the parts when no label stands for it.
            if (!fits(a.parts[0]) || (a.label.isEmpty() && !fits(JoinLines(a.parts))))
                return false;
            m_addresses.push_back(std::move(a));
        }
        return true;
    }
    QString value = Unescape(text);
    if (!fits(value))
        return false;
    if (name == "FN") {
        SetOnce(kFullName, value);
    } else if (name == "TITLE") {
        SetOnce(kJobTitle, value);
    } else if (name == "X-PHONETIC-FIRST-NAME") {
        SetOnce(kFirstReading, value);
    } else if (name == "X-PHONETIC-LAST-NAME") {
        SetOnce(kLastReading, value);
    } else if (name == "X-PHONETIC-ORG") {
        SetOnce(kCompanyReading, value);
    } else if (name == "LABEL") {
        m_labels.push_back({p.rank, p.types, value});
    } else if (name == "TEL") {
        if (p.valueIsUri || value.startsWith(u"tel:", Qt::CaseInsensitive))
            value = value.mid(value.startsWith(u"tel:", Qt::CaseInsensitive) ? 4 : 0);
        m_phones.push_back({p.rank, p.types, value});
    } else if (name == "EMAIL") {
        m_emails.push_back({p.rank, p.types, value});
    } else if (name == "URL") {
        m_urls.push_back({p.rank, p.types, value});
    } else if (name == "KIND" || name == "X-ADDRESSBOOKSERVER-KIND") {
        m_group = value.trimmed().compare(u"group", Qt::CaseInsensitive) == 0;
    } else if (name == "VERSION") {
        m_version = value.trimmed();
    }
    return true;
}

QString Card::Name() const
{
    if (!m_values[kFullName].isEmpty())
        return m_values[kFullName];
    QStringList parts;
    for (int p : {kFirstName, kMiddleName, kLastName}) {
        if (!m_values[size_t(p)].isEmpty())
            parts << m_values[size_t(p)];
    }
    return parts.join(u' ');
}

// The LABEL parameter; else a LABEL property of the same kind (home, work or neither);
// else the parts joined by CR LF.
QString Card::WholeAddress(const Address& a) const
{
    if (!a.label.isEmpty())
        return a.label;
    for (const Labelled& l : m_labels) {
        if (l.types.contains(u"HOME") == a.home && l.types.contains(u"WORK") == a.work)
            return l.value;
    }
    return JoinLines(a.parts);
}

void Card::PutAddress(int wholeProperty, const Address& a)
{
    m_values[size_t(wholeProperty)] = WholeAddress(a);
    for (size_t i = 0; i < a.parts.size(); ++i)
        m_values[size_t(wholeProperty) + 1 + i] = a.parts[i];
}

void Card::Emit(CContactValueTable& out)
{
    // N is optional from 4.0 on: a card named by its display name alone is filed under the
    // whole of it, unsplit, as no split of a name holds across scripts.
    const bool nameless = std::all_of(std::begin(kNameParts), std::end(kNameParts),
                                      [this](int p) { return m_values[size_t(p)].isEmpty(); });
    if (nameless)
        m_values[kLastName] = m_values[kFullName];
    ByPreference(m_addresses);
    ByPreference(m_labels);
    ByPreference(m_phones);
    ByPreference(m_emails);
    ByPreference(m_urls);

    if (!m_addresses.empty())
        PutAddress(kMailingAddress, m_addresses.front());
    // 2.1 and 3.0 give an untyped address the types intl, postal, parcel and work; 4.0 gives
    // it none.
    const bool untypedIsWork = m_version != u"4.0" && std::none_of(m_addresses.begin(), m_addresses.end(),
                                                                   [](const Address& a) { return a.work; });
    bool home = false, work = false, other = false;
    for (const Address& a : m_addresses) {
        if (a.home && !home) {
            PutAddress(kHomeAddress, a);
            home = true;
        }
        if ((a.work || (a.untyped && untypedIsWork)) && !work) {
            PutAddress(kBusinessAddress, a);
            work = true;
        }
        if (!a.home && !a.work && !other) {
            PutAddress(kOtherAddress, a);
            other = true;
        }
    }
    for (const Labelled& t : m_phones) {
        const bool isHome = t.types.contains(u"HOME"), isWork = t.types.contains(u"WORK");
        if (t.types.contains(u"CELL")) {
            SetOnce(kMobilePhone, t.value);
        } else if (t.types.contains(u"FAX")) {
            if (isHome)
                SetOnce(kHomeFax, t.value);
            if (isWork)
                SetOnce(kBusinessFax, t.value);
            if (!isHome && !isWork)
                SetOnce(kOtherFax, t.value);
        } else {
            if (isHome)
                SetOnce(kHomePhone, t.value);
            if (isWork)
                SetOnce(kBusinessPhone, t.value);
            if (!isHome && !isWork)
                SetOnce(kOtherPhone, t.value);
        }
    }
    for (size_t i = 0; i < m_emails.size() && i < 3; ++i)
        m_values[size_t(kEmail1) + i] = m_emails[i].value;
    if (!m_urls.empty())
        m_values[kWebPage] = m_urls.front().value;

    out.AddContact();
    for (int i = 0; i < CContactValueTable::kProperties; ++i)
        out.Set(i, m_values[size_t(i)]);
}

// The blank lines the readers of this thread have looked at past a line, to find whether a
// folded part follows them.
LxWorkProbe g_blankLinesLookedAt("CVCardReader.BlankLinesLookedAt", LxWorkProbe::Scope::Thread);

// The logical lines of a file, in order: folded lines joined, line ends removed.
class LineReader {
public:
    explicit LineReader(QByteArrayView input) : m_input(input) {}

    // False at the end of the input, or with TooLarge in *result for a line over the bound.
    bool Next(Line& line, CVCardReader::Result* result)
    {
        QByteArrayView first;
        while (NextPhysical(first)) {
            line = {first.toByteArray(), m_physical};
            // Unfold: a line that begins with white space continues the one before, also
            // past blank lines that a writer left between them; a quoted-printable value that
            // ends in "=" continues on the next line; the lines of an unindented 2.1 base64
            // value run to a blank line. A blank line ends a quoted-printable or base64 value.
            const qsizetype colon = FindValueColon(line.text);
            const QByteArray head = colon >= 0 ? line.text.first(colon).toUpper() : QByteArray();
            const bool qp = head.contains("QUOTED-PRINTABLE");
            const bool base64 = head.contains("BASE64") || head.contains("ENCODING=B");
            while (std::optional<QByteArrayView> next = PeekPhysical()) {
                if (qp && line.text.endsWith('=')) {
                    line.text.chop(1);
                    line.text += *next;
                } else if (IsFolded(*next)) {
                    line.text += next->sliced(1);
                } else if (base64 && !next->isEmpty() && !next->contains(':')) {
                    line.text += *next;
                } else if (next->isEmpty() && !qp && !base64 && !line.text.isEmpty() && FoldedPastBlankLines()) {
                    // The blank lines go; the folded part is joined next time round.
                    QByteArrayView blank;
                    while (PeekPhysical()->isEmpty())
                        NextPhysical(blank);
                    continue;
                } else {
                    break;
                }
                QByteArrayView skipped;
                NextPhysical(skipped);
                if (line.text.size() > CVCardReader::kMaxLineBytes) {
                    *result = CVCardReader::Result::TooLarge;
                    return false;
                }
            }
            if (line.text.size() > CVCardReader::kMaxLineBytes) {
                *result = CVCardReader::Result::TooLarge;
                return false;
            }
            if (!IsBlank(line.text))
                return true;
        }
        return false;
    }
    int PhysicalLines() const { return m_physical; }

private:
    static bool IsFolded(QByteArrayView line)
    {
        return !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
    }

    // Whether the first line that is not blank after the next ones begins with white space.
    // Only a line with text looks past blank lines, and it takes them when it finds a folded
    // part: each blank line is looked at once.
    bool FoldedPastBlankLines()
    {
        for (qsizetype pos = m_pos; pos < m_input.size();) {
            const QByteArrayView line = LineAt(pos, &pos);
            if (!line.isEmpty())
                return IsFolded(line);
            g_blankLinesLookedAt.Add();
        }
        return false;
    }

    // The physical line that starts at `pos`, without its line end; *next is where the line
    // after it starts.
    QByteArrayView LineAt(qsizetype pos, qsizetype* next) const
    {
        qsizetype end = m_input.indexOf('\n', pos);
        *next = end < 0 ? m_input.size() : end + 1;
        if (end < 0)
            end = m_input.size();
        QByteArrayView line = m_input.sliced(pos, end - pos);
        // Every CR before the LF is part of the line end: phone exporters write CR CR LF.
        while (line.endsWith('\r'))
            line.chop(1);
        return line;
    }
    std::optional<QByteArrayView> PeekPhysical() const
    {
        qsizetype next = 0;
        return m_pos < m_input.size() ? std::optional(LineAt(m_pos, &next)) : std::nullopt;
    }
    bool NextPhysical(QByteArrayView& line)
    {
        if (m_pos >= m_input.size())
            return false;
        line = LineAt(m_pos, &m_pos);
        ++m_physical;
        return true;
    }

    QByteArrayView m_input;
    qsizetype m_pos = 0;
    int m_physical = 0;
};

// A value the card takes, and so one whose bytes tell the file's encoding.
bool IsImported(const Property& p)
{
    static const QByteArrayView kUsed[] = {
        "N",     "ORG", "ADR",   "FN",  "TITLE", "X-PHONETIC-FIRST-NAME",   "X-PHONETIC-LAST-NAME", "X-PHONETIC-ORG",
        "LABEL", "TEL", "EMAIL", "URL", "KIND",  "X-ADDRESSBOOKSERVER-KIND"};
    // The VERSION tells how the card's untyped addresses are filed.
    return !p.base64 && (p.name == "VERSION" ||
                         std::find(std::begin(kUsed), std::end(kUsed), QByteArrayView(p.name)) != std::end(kUsed));
}

// The encoding of the values without a CHARSET, from all of them: UTF-8 unless the file's
// non-ASCII text is mostly not UTF-8 (a file a Windows program wrote in its code page).
FileText DecideFileText(QByteArrayView input)
{
    LineReader lines(input);
    Line line;
    CVCardReader::Result ignored = CVCardReader::Result::Ok;
    Utf8Tally tally;
    while (lines.Next(line, &ignored)) {
        Property p;
        if (ParseProperty(line.text, p) && IsImported(p) && p.charset.isEmpty())
            tally.Add(p.quotedPrintable ? DecodeQuotedPrintable(p.value) : p.value);
    }
    return tally.Decide();
}

}  // namespace

CVCardReader::Result CVCardReader::Read(QByteArrayView input, CContactValueTable& out)
{
    m_errorLine = 0;
    m_bound = {};
    if (input.size() > kMaxFileBytes) {
        m_bound = {CImportMessage::Bound::FileBytes, kMaxFileBytes};
        return Result::TooLarge;
    }
    // A file saved as UTF-16 is read as the same text in UTF-8.
    QByteArray converted;
    bool utf8Mark = false;
    const auto* b = reinterpret_cast<const unsigned char*>(input.data());
    if (const std::optional<LxCsvReader::Utf16Form> utf16 = LxCsvReader::Utf16(input)) {
        QStringDecoder d(utf16->encoding, QStringDecoder::Flag::Stateless);
        converted = QString(d(input.sliced(utf16->markBytes))).toUtf8();
        input = converted;
        utf8Mark = true;
    } else if (input.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        input = input.sliced(3);
        utf8Mark = true;
    }
    const FileText fileText = utf8Mark ? FileText::Utf8 : DecideFileText(input);

    LineReader lines(input);
    Result result = Result::Ok;
    std::optional<Card> card;
    int cards = 0;  // begun, the current one included
    int depth = 0;  // cards nested inside the current one (2.1 AGENT) are skipped
    Line line;
    while (lines.Next(line, &result)) {
        Property p;
        if (!ParseProperty(line.text, p)) {
            m_errorLine = line.number;
            return Result::BadFormat;
        }
        const bool begin = p.name == "BEGIN" && EqualsNoCase(QByteArrayView(p.value).trimmed(), "VCARD");
        const bool end = p.name == "END" && EqualsNoCase(QByteArrayView(p.value).trimmed(), "VCARD");
        if (!card) {
            if (!begin) {
                m_errorLine = line.number;
                return Result::BadFormat;
            }
            card.emplace();
            ++cards;
            depth = 0;
            continue;
        }
        if (begin) {
            ++depth;
            continue;
        }
        if (end) {
            if (depth > 0) {
                --depth;
                continue;
            }
            if (card->IsGroup()) {
                // A group names contacts of the file; it is no contact itself.
                card.reset();
                continue;
            }
            if (out.Count() >= kMaxContacts) {
                m_bound = {CImportMessage::Bound::Contacts, qint64(kMaxContacts)};
                return Result::TooLarge;
            }
            card->Emit(out);
            card.reset();
            continue;
        }
        if (depth > 0 || !IsImported(p))
            continue;
        const QByteArray raw = p.quotedPrintable ? DecodeQuotedPrintable(p.value) : p.value;
        if (!card->Add(p, DecodeText(raw, p.charset, fileText))) {
            // A value refused leaves the card as it was: its name is the one given before.
            m_bound = {CImportMessage::Bound::ValueChars, kMaxValueChars, line.number, cards, card->Name(),
                       QString::fromLatin1(p.name)};
            return Result::TooLarge;
        }
    }
    if (result != Result::Ok) {
        m_bound = {CImportMessage::Bound::LineBytes, kMaxLineBytes, line.number};
        return result;
    }
    if (card) {
        // The file ends inside a card: it was cut short.
        m_errorLine = std::max(lines.PhysicalLines(), 1);
        return Result::BadFormat;
    }
    return Result::Ok;
}
