/*
 * Keeps a section's properties and name dictionary in memory and converts them to and from the
 * section's byte layout. Write fills an offset table and a value area side by side, then puts size
 * and count in front. Read checks size and count, follows each table offset, turns the value into
 * its stored form through ReadValue and hands it to Set, so values from a stream pass the same
 * check as those set by callers. Property 0 is only a marker: the dictionary, built from m_name
 * and m_names, takes its place in the stream.
 */
#include "layout/files/PropertySection.h"

#include "layout/files/PropertyBytes.h"
#include "platform/WideToAnsi.h"
#include "platform/LxCodePage.h"

#include <algorithm>

namespace {

// Room of the conversion buffers of the ANSI-written types and of dictionary names.
constexpr int MaxAnsiValue = 1023;
constexpr int MaxDictionaryName = 254;

// Text up to the first NUL.
QByteArrayView UpToNul(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

// Stops the text at the first NUL but moves *next by the full count, so padding inside an element
// is skipped. With count 3 and the units A, B, 0 the text is "AB" and *next is at + 10. Nothing is
// bounds-checked here: the stored value must already have been accepted by CProperty::Set.
QString WideElement(QByteArrayView stored, qsizetype at, qsizetype* next)
{
    const DWORD count = PropertyBytes::Get32(stored, at);
    QString s;
    for (DWORD i = 0; i < count; ++i) {
        const char16_t c = char16_t(PropertyBytes::Get16(stored, at + 4 + 2 * qsizetype(i)));
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    *next = at + 4 + 2 * qsizetype(count);
    return s;
}

// The count includes the terminator: "AB" is stored as count 3 and three units, 10 bytes in all.
void AppendWideElement(QByteArray& out, const QString& s)
{
    PropertyBytes::Put32(out, DWORD(s.size() + 1));
    for (QChar c : s)
        PropertyBytes::Put16(out, c.unicode());
    PropertyBytes::Put16(out, 0);
}

// Adds no padding, because vector elements and dictionary names follow one another directly;
// callers pad once the whole value is written.
void AppendAnsiText(QByteArray& out, QStringView text, int maxBytes)
{
    const QByteArray bytes = WideToAnsiLimited(text, maxBytes);
    PropertyBytes::Put32(out, DWORD(bytes.size() + 1));
    out.append(bytes);
    out.append('\0');
}

// One element of a value as a stream carries it, from `at`; appends its stored form.
bool ReadElement(DWORD baseType, QByteArrayView data, qsizetype& at, QByteArray& stored)
{
    int fixed = 0;
    const CProperty::Storage storage = CProperty::GetStorage(baseType, &fixed);
    // `at` never passes the end of the data, so `left` is not negative. Both `at` and `stored`
    // change only when the element fits.
    const qsizetype left = data.size() - at;
    if (storage == CProperty::Storage::Fixed) {
        if (left < fixed)
            return false;
        stored.append(data.sliced(at, fixed));
        at += fixed;
        return true;
    }
    if (left < 4)
        return false;
    const DWORD count = PropertyBytes::Get32(data, at);
    if (CProperty::IsWrittenAsAnsi(baseType)) {
        if (count > quint64(left - 4))
            return false;
        // The stored count is made anew from the converted text, while `at` moves by the stream's
        // count. Stream bytes 41 42 00 00 with count 4 become a stored count of 3.
        const QString text = LxCodePage::ToUnicode(UpToNul(data.sliced(at + 4, count)));
        AppendWideElement(stored, text);
        at += 4 + count;
        return true;
    }
    // The 64-bit product keeps a huge count from wrapping: 0x80000000 wide characters give 2^32
    // bytes, not 0, and are refused.
    const quint64 bytes = quint64(count) * (storage == CProperty::Storage::Wide ? 2 : 1);
    if (bytes > quint64(left - 4))
        return false;
    stored.append(data.sliced(at, 4 + qsizetype(bytes)));
    at += 4 + qsizetype(bytes);
    return true;
}

// A value (after its type) as a stream carries it; its stored form into `stored`.
bool ReadValue(DWORD type, QByteArrayView data, QByteArray& stored)
{
    if (!CProperty::IsSupportedType(type))
        return false;
    const DWORD base = type & ~DWORD(VT_VECTOR);
    qsizetype at = 0;
    // Bytes behind the value, such as padding, are not looked at, since each value is found by its
    // own table offset.
    if (!(type & VT_VECTOR))
        return ReadElement(base, data, at, stored);
    if (data.size() < 4)
        return false;
    const DWORD count = PropertyBytes::Get32(data, 0);
    PropertyBytes::Put32(stored, count);
    at = 4;
    int fixed = 0;
    if (CProperty::GetStorage(base, &fixed) == CProperty::Storage::Fixed) {
        const quint64 bytes = quint64(count) * quint64(fixed);
        if (bytes > quint64(data.size() - 4))
            return false;
        stored.append(data.sliced(4, qsizetype(bytes)));
        return true;
    }
    // Every element takes at least 4 bytes, so a damaged count ends at the data's end.
    for (DWORD i = 0; i < count; ++i)
        if (!ReadElement(base, data, at, stored))
            return false;
    return true;
}

// A value as a stream carries it: the types kept wide in memory are written as ANSI text.
void WriteValue(const CProperty& p, QByteArray& out)
{
    const DWORD type = p.GetType();
    const DWORD base = type & ~DWORD(VT_VECTOR);
    PropertyBytes::Put32(out, type);
    const QByteArray& stored = p.GetValue();
    if (!CProperty::IsWrittenAsAnsi(base)) {
        out.append(stored);
    } else if (!(type & VT_VECTOR)) {
        qsizetype next = 0;
        AppendAnsiText(out, WideElement(stored, 0, &next), MaxAnsiValue);
    } else {
        const DWORD count = PropertyBytes::Get32(stored, 0);
        PropertyBytes::Put32(out, count);
        qsizetype at = 4;
        // WideElement takes its start by value, so `at` can also receive the position of the next
        // element.
        for (DWORD i = 0; i < count; ++i)
            AppendAnsiText(out, WideElement(stored, at, &at), MaxAnsiValue);
    }
    PropertyBytes::PadTo4(out);
}

}  // namespace

bool CPropertySection::Set(DWORD id, DWORD type, QByteArrayView value)
{
    for (const auto& p : m_properties)
        if (p->GetID() == id)
            return p->Set(type, value);
    // The new property joins the list only after its value is accepted, so a refused value leaves
    // no empty entry behind.
    auto p = std::make_unique<CProperty>(id);
    if (!p->Set(type, value))
        return false;
    m_properties.push_back(std::move(p));
    return true;
}

bool CPropertySection::SetI2(DWORD id, int16_t value)
{
    QByteArray v;
    PropertyBytes::Put16(v, uint16_t(value));
    return Set(id, VT_I2, v);
}

bool CPropertySection::SetI4(DWORD id, int32_t value)
{
    QByteArray v;
    PropertyBytes::Put32(v, uint32_t(value));
    return Set(id, VT_I4, v);
}

bool CPropertySection::SetFileTime(DWORD id, uint64_t value)
{
    QByteArray v;
    PropertyBytes::Put64(v, value);
    return Set(id, VT_FILETIME, v);
}

bool CPropertySection::SetAnsiString(DWORD id, QByteArrayView bytes)
{
    QByteArray v;
    PropertyBytes::Put32(v, DWORD(bytes.size() + 1));
    v.append(bytes);
    v.append('\0');
    return Set(id, VT_LPSTR, v);
}

// The list holds pointers to the properties, so the result stays valid while others are added;
// RemoveAll and Read end its life.
const CProperty* CPropertySection::GetProperty(DWORD id) const
{
    for (const auto& p : m_properties)
        if (p->GetID() == id)
            return p.get();
    return nullptr;
}

const BYTE* CPropertySection::Get(DWORD id) const
{
    const CProperty* p = GetProperty(id);
    return p ? p->Get() : nullptr;
}

std::optional<int32_t> CPropertySection::GetInteger(DWORD id) const
{
    const CProperty* p = GetProperty(id);
    if (!p)
        return std::nullopt;
    // The step through int16_t restores the sign: -2 is stored as FE FF, which Get16 returns as
    // 65534. Reading without a size check relies on Set having matched the value to its type.
    if (p->GetType() == VT_I2)
        return int32_t(int16_t(PropertyBytes::Get16(p->GetValue(), 0)));
    if (p->GetType() == VT_I4)
        return int32_t(PropertyBytes::Get32(p->GetValue(), 0));
    return std::nullopt;
}

std::optional<uint64_t> CPropertySection::GetFileTime(DWORD id) const
{
    const CProperty* p = GetProperty(id);
    if (!p || p->GetType() != VT_FILETIME)
        return std::nullopt;
    return PropertyBytes::Get64(p->GetValue(), 0);
}

std::optional<QByteArray> CPropertySection::GetAnsiString(DWORD id) const
{
    const CProperty* p = GetProperty(id);
    if (!p || p->GetType() != VT_LPSTR)
        return std::nullopt;
    // Skips the count word and copies the text, so the result does not depend on the property.
    // Text set with a NUL inside is returned only up to that NUL.
    return UpToNul(QByteArrayView(p->GetValue()).sliced(4)).toByteArray();
}

// Leaves the section name, the format identifier and the last size and count as they are.
void CPropertySection::RemoveAll()
{
    m_properties.clear();
    m_names.clear();
}

// The first use of a name wins, compared in lower case; several names may share one id.
bool CPropertySection::SetPropertyName(DWORD id, const QString& name)
{
    const QString lower = name.toLower();
    for (const auto& entry : m_names)
        if (entry.first == lower)
            return false;
    m_names.emplace_back(lower, id);
    return true;
}

DWORD CPropertySection::GetPropertyId(const QString& name) const
{
    const QString lower = name.toLower();
    for (const auto& entry : m_names)
        if (entry.first == lower)
            return entry.second;
    return 0;
}

bool CPropertySection::Write(QByteArray& out)
{
    // Property 0 stands for the dictionary.
    if (!GetProperty(0))
        m_properties.push_back(std::make_unique<CProperty>(0));

    const qsizetype count = qsizetype(m_properties.size());
    // Offsets count from the section's start, past the 8-byte head and 8 bytes per table row. A
    // lone VT_I4 property plus the added property 0 puts the table's end at 24: the integer lies
    // at 24 with its type (8 bytes), the dictionary at 32.
    const qsizetype tableEnd = 8 + 8 * count;
    QByteArray table;
    QByteArray values;
    for (const auto& p : m_properties) {
        PropertyBytes::Put32(table, p->GetID());
        PropertyBytes::Put32(table, DWORD(tableEnd + values.size()));
        // A value held by property 0 itself is not written; the dictionary goes out instead.
        if (p->GetID() != 0) {
            WriteValue(*p, values);
            continue;
        }
        // One more than the names, because the section name goes first as the entry with id 0,
        // where ReadDictionary expects it.
        PropertyBytes::Put32(values, DWORD(m_names.size() + 1));
        PropertyBytes::Put32(values, 0);
        AppendAnsiText(values, m_name, MaxDictionaryName);
        for (const auto& [name, id] : m_names) {
            PropertyBytes::Put32(values, id);
            AppendAnsiText(values, name, MaxDictionaryName);
        }
        PropertyBytes::PadTo4(values);
    }
    const qint64 size = tableEnd + values.size();
    // Also covers the offsets cut to 32 bits above, as none exceeds the total size. `out` is still
    // untouched here.
    if (size > qint64(0xFFFFFFFF))
        return false;
    m_cbSection = DWORD(size);
    m_cProperties = DWORD(count);
    PropertyBytes::Put32(out, m_cbSection);
    PropertyBytes::Put32(out, m_cProperties);
    out.append(table);
    out.append(values);
    return true;
}

// Clears the section first, so a failure leaves the properties read up to that point, with the
// earlier size and count.
bool CPropertySection::Read(QByteArrayView data)
{
    RemoveAll();
    if (data.size() < 8)
        return false;
    const DWORD size = PropertyBytes::Get32(data, 0);
    const DWORD count = PropertyBytes::Get32(data, 4);
    // The test for 8 comes first so that size - 8 cannot wrap. A size of 48 leaves room for at
    // most 5 table rows.
    if (size < 8 || size > quint64(data.size()) || count > (size - 8) / 8)
        return false;
    const QByteArrayView section = data.first(size);
    for (DWORD i = 0; i < count; ++i) {
        const DWORD id = PropertyBytes::Get32(section, 8 + 8 * qsizetype(i));
        const DWORD offset = PropertyBytes::Get32(section, 12 + 8 * qsizetype(i));
        // Leaves room for the 4-byte type, or for the entry count of the dictionary.
        if (offset > size - 4)
            return false;
        if (id == 0) {
            if (!ReadDictionary(section, offset))
                return false;
            // The marker keeps the dictionary's place among the properties, so that a later Write
            // puts it there again.
            if (!GetProperty(0))
                m_properties.push_back(std::make_unique<CProperty>(0));
            continue;
        }
        const DWORD type = PropertyBytes::Get32(section, offset);
        QByteArray stored;
        if (!ReadValue(type, section.sliced(offset + 4), stored) || !Set(id, type, stored))
            return false;
    }
    m_cbSection = size;
    m_cProperties = count;
    return true;
}

bool CPropertySection::ReadDictionary(QByteArrayView section, DWORD offset)
{
    const qsizetype size = section.size();
    const DWORD entries = PropertyBytes::Get32(section, offset);
    qsizetype at = qsizetype(offset) + 4;
    // Each entry needs at least 8 bytes for id and length: with 20 bytes left, a count above 2 is
    // refused at once. The loop checks again because names use up space too.
    if (entries > quint64(size - at) / 8)
        return false;
    for (DWORD i = 0; i < entries; ++i) {
        if (size - at < 8)
            return false;
        const DWORD id = PropertyBytes::Get32(section, at);
        const DWORD length = PropertyBytes::Get32(section, at + 4);
        at += 8;
        if (length > quint64(size - at))
            return false;
        const QString name = LxCodePage::ToUnicode(UpToNul(section.sliced(at, length)));
        at += length;
        // Only a first entry with id 0 is the section name. A repeated name is dropped by
        // SetPropertyName without failing the read.
        if (i == 0 && id == 0)
            m_name = name;
        else
            SetPropertyName(id, name);
    }
    return true;
}
