#include "table/CableSelfLamiData.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

void CCableSelfLamiData::SaveProfile() const
{
    WriteProfileInt(m_subKey, "FontSize", FontSize);
}

void CCableSelfLamiData::Serialize(CArchive& ar)
{
    ExchangeInts(ar, {&AutoSize, &FontSize});
}

void CCableSelfLamiData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    const QString name = QString::fromLatin1(m_element);
    if (storing) {
        LxXmlElement e = package ? package->CreateElement(name, parent) : LxXmlElement();
        if (!e)
            return;
        SetBoolAttribute(QStringLiteral("autoSize"), AutoSize, e);
        SetStringAttribute(QStringLiteral("fontSize"), FormatLength(FontSize), e);
        return;
    }
    LxXmlElement e = GetChildElement(name, parent, 0);
    if (!e)
        return;
    AutoSize = GetBoolAttribute(QStringLiteral("autoSize"), e, TRUE);
    FontSize = ReadLengthAttribute("fontSize", e, 240);
}

BOOL CCableSelfLamiData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                      LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    return WriteIniKeys(iniFile, section, {{"FontSize", Unsigned(FontSize)}, {"AutoSize", Signed(AutoSize)}}) ? TRUE
                                                                                                              : FALSE;
}
