/*
 * Supplies the reads and writes of single values beneath the template walks of RecordFields, which
 * choose the rows and their order. Profile, archive, attribute and INI access each have their own
 * small functions here. For attributes the kind in the XmlKey decides the text form, and both
 * directions must agree on it. Values are returned as read; checking them against a row's rule is
 * left to the caller.
 */
#include "layout/files/RecordField.h"

#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"
#include "platform/LxIniFile.h"
#include "platform/LxProfile.h"

namespace {

// The index 0-3 of a bar width of 6, 8, 12 or 16; `other` for any other width.
int BarWidthIndexOf(int units, int other)
{
    switch (units) {
    case 6: return 0;
    case 8: return 1;
    case 12: return 2;
    case 16: return 3;
    default: return other;
    }
}

int ReadBarWidth(LxXmlElement element, const QString& name)
{
    // The fallback of 0.8 points is 8/720 inch, so a missing bar width reads as index 1, whatever
    // default the key has.
    return ParseLength(GetStringAttribute(name, element, QStringLiteral("0.8pt")));
}

}  // namespace

int RecordFields::ReadProfileInt(const QString& section, const char* entry, int def)
{
    return LxProfile::Instance().GetProfileInt(section, QString::fromLatin1(entry), def);
}

void RecordFields::WriteProfileInt(const QString& section, const char* entry, int value)
{
    LxProfile::Instance().WriteProfileInt(section, QString::fromLatin1(entry), value);
}

QString RecordFields::ReadProfileString(const QString& section, const char* entry)
{
    return LxProfile::Instance().GetProfileString(section, QString::fromLatin1(entry), QString());
}

void RecordFields::WriteProfileString(const QString& section, const char* entry, const QString& value)
{
    // A null string would delete the entry.
    LxProfile::Instance().WriteProfileString(section, QString::fromLatin1(entry),
                                             value.isNull() ? QStringLiteral("") : value);
}

// Lets the Serialize template ask for the direction while its header only declares CArchive.
bool RecordFields::IsLoading(const CArchive& ar)
{
    return ar.IsLoading();
}

void RecordFields::ExchangeInt(CArchive& ar, int32_t& value)
{
    if (ar.IsStoring()) {
        ar << LONG(value);
    } else {
        LONG read = 0;
        ar >> read;
        value = int32_t(read);
    }
}

void RecordFields::ExchangeString(CArchive& ar, QString& text)
{
    if (ar.IsStoring()) {
        bool lost = false;
        // Characters the code page cannot hold do not stop the write; the loss is only noted on
        // the archive.
        ar.WriteAnsiBytes(LxCodePage::FromUnicode(text, 0, &lost));
        if (lost)
            ar.NoteLostCharacters();
    } else {
        text = LxCodePage::ToUnicode(ar.ReadAnsiBytes(), 0);
    }
}

// The order of `fields` and `more` is the layout, so saving and loading must pass the same lists.
// Three fields and two more values make six integers with the closing 0. The result is true only
// after loading, when the caller has values to check.
bool RecordFields::ExchangeInts(CArchive& ar, const std::vector<int32_t*>& fields, std::span<int32_t> more)
{
    if (ar.IsStoring()) {
        for (const int32_t* field : fields)
            ar << LONG(*field);
        for (int32_t value : more)
            ar << LONG(value);
        ar << LONG(0);
        return false;
    }
    const auto read = [&ar] {
        LONG value = 0;
        ar >> value;
        return int32_t(value);
    };
    for (int32_t* field : fields)
        *field = read();
    for (int32_t& value : more)
        value = read();
    // Read and dropped so that the archive stands behind the block for whatever follows.
    read();  // reserved
    return true;
}

void RecordFields::WriteAttribute(LxXmlElement element, const XmlKey& key, int32_t value)
{
    const QString name = QString::fromLatin1(key.name);
    switch (key.kind) {
    case FieldAttr::Int:
    case FieldAttr::String: SetIntAttribute(name, value, element); break;
    case FieldAttr::Bool: SetBoolAttribute(name, value, element); break;
    case FieldAttr::Length:
    case FieldAttr::BarWidthIndex: SetStringAttribute(name, FormatLength(value), element); break;
    // Index 2 goes out as the length of 12 units, which ReadAttribute turns back into 2.
    case FieldAttr::BarWidth: SetStringAttribute(name, FormatLength(BarWidthUnits(value)), element); break;
    // An Enum row must have `names` set, here and in ReadAttribute, as the pointer is followed
    // without a test.
    case FieldAttr::Enum: SetEnumAttribute(name, value, element, *key.names); break;
    }
}

void RecordFields::WriteAttribute(LxXmlElement element, const XmlKey& key, const QString& text)
{
    SetStringAttribute(QString::fromLatin1(key.name), text, element);
}

int32_t RecordFields::ReadAttribute(LxXmlElement element, const XmlKey& key)
{
    const QString name = QString::fromLatin1(key.name);
    switch (key.kind) {
    case FieldAttr::Int:
    case FieldAttr::String: return GetIntAttribute(name, element, key.def);
    case FieldAttr::Bool: return GetBoolAttribute(name, element, key.def);
    case FieldAttr::Length: return ReadLengthAttribute(key.name, element, key.def);
    case FieldAttr::Enum: return GetEnumAttribute(name, element, *key.names, key.def);
    case FieldAttr::BarWidthIndex: {
        // Written as the index, though a width of the linear style is understood too.
        const int width = ReadBarWidth(element, name);
        // Indices 0-3 and the widths 6, 8, 12 and 16 do not overlap, so the number itself tells
        // which was written: 2 is index 2, 12 is also index 2, and 5 gives the key's default.
        return width >= 0 && width <= 3 ? width : BarWidthIndexOf(width, key.def);
    }
    // Here only widths count: a length of 3 units is unknown and gives the default.
    case FieldAttr::BarWidth: return BarWidthIndexOf(ReadBarWidth(element, name), key.def);
    }
    return key.def;
}

QString RecordFields::ReadTextAttribute(LxXmlElement element, const XmlKey& key)
{
    return GetStringAttribute(QString::fromLatin1(key.name), element, QString());
}

bool RecordFields::WriteIniKeys(const QString& iniFile, const QString& section,
                                std::initializer_list<std::pair<const char*, QString>> keys)
{
    // A failed key does not stop the rest. An empty list gives true, which WriteIni relies on when
    // it has no extra keys.
    bool all = true;
    for (const auto& [key, value] : keys) {
        if (!LxIniFile::WritePrivateProfileString(section, QString::fromLatin1(key), value, iniFile))
            all = false;
    }
    return all;
}

int RecordFields::ReadLengthAttribute(const char* name, LxXmlElement element, int def)
{
    const QString text = GetStringAttribute(QString::fromLatin1(name), element, QString());
    // Testing the text rather than the number keeps a written length of zero apart from a missing
    // one.
    return text.isEmpty() ? def : ParseLength(text);
}
