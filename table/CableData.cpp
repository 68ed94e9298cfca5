#include "table/CableData.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxIniFile.h"
#include "platform/LxProfile.h"

QString ICableData::ProfileSection(const char* subKey)
{
    return QStringLiteral("Objects\\CableLabeling\\") + QString::fromLatin1(subKey);
}

int ICableData::ReadProfileInt(const char* subKey, const char* entry, int def)
{
    return LxProfile::Instance().GetProfileInt(ProfileSection(subKey), QString::fromLatin1(entry), def);
}

void ICableData::WriteProfileInt(const char* subKey, const char* entry, int value)
{
    LxProfile::Instance().WriteProfileInt(ProfileSection(subKey), QString::fromLatin1(entry), value);
}

bool ICableData::ExchangeFieldInts(CArchive& ar, const std::vector<int32_t*>& fields, std::span<int32_t> more)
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
    read();  // reserved
    return true;
}

LxXmlElement ICableData::FieldElement(CLayoutPackage* package, LxXmlElement parent, bool storing, const QString& name)
{
    if (storing)
        return package ? package->CreateElement(name, parent) : LxXmlElement();
    return GetChildElement(name, parent, 0);
}

void ICableData::WriteAttribute(LxXmlElement element, const CableXmlKey& key, int32_t value)
{
    const QString name = QString::fromLatin1(key.name);
    switch (key.kind) {
    case CableAttr::Int: SetIntAttribute(name, value, element); break;
    case CableAttr::Bool: SetBoolAttribute(name, value, element); break;
    case CableAttr::Length: SetStringAttribute(name, FormatLength(value), element); break;
    case CableAttr::Enum: SetEnumAttribute(name, value, element, *key.names); break;
    }
}

int32_t ICableData::ReadAttribute(LxXmlElement element, const CableXmlKey& key)
{
    const QString name = QString::fromLatin1(key.name);
    switch (key.kind) {
    case CableAttr::Int: return GetIntAttribute(name, element, key.def);
    case CableAttr::Bool: return GetBoolAttribute(name, element, key.def);
    case CableAttr::Length: return ReadLengthAttribute(key.name, element, key.def);
    case CableAttr::Enum: return GetEnumAttribute(name, element, *key.names, key.def);
    }
    return key.def;
}

bool ICableData::WriteIniKeys(const QString& iniFile, const QString& section,
                              std::initializer_list<std::pair<const char*, QString>> keys)
{
    bool all = true;
    for (const auto& [key, value] : keys) {
        if (!LxIniFile::WritePrivateProfileString(section, QString::fromLatin1(key), value, iniFile))
            all = false;
    }
    return all;
}

int ICableData::ReadLengthAttribute(const char* name, LxXmlElement element, int def)
{
    const QString text = GetStringAttribute(QString::fromLatin1(name), element, QString());
    return text.isEmpty() ? def : ParseLength(text);
}
