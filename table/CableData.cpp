#include "table/CableData.h"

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

void ICableData::ExchangeInts(CArchive& ar, std::initializer_list<int32_t*> fields)
{
    if (ar.IsStoring()) {
        for (const int32_t* field : fields)
            ar << LONG(*field);
        ar << LONG(0);
        return;
    }
    for (int32_t* field : fields) {
        LONG value = 0;
        ar >> value;
        *field = value;
    }
    LONG reserved = 0;
    ar >> reserved;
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
