#include "table/CableGeneralData.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

namespace {
constexpr const char* kGeneralKey = "General";
}  // namespace

void CCableGeneralData::LoadProfile()
{
    FontSize = ReadProfileInt(kGeneralKey, "FontSize", 240);
    Orientation = ReadProfileInt(kGeneralKey, "Orientation", 0);
}

void CCableGeneralData::SaveProfile() const
{
    WriteProfileInt(kGeneralKey, "Orientation", Orientation);
    WriteProfileInt(kGeneralKey, "FontSize", FontSize);
}

void CCableGeneralData::Serialize(CArchive& ar)
{
    ExchangeInts(ar, {&AutoSize, &Orientation, &FontSize});
}

void CCableGeneralData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    const QString name = QStringLiteral("cable:general");
    if (storing) {
        LxXmlElement e = package ? package->CreateElement(name, parent) : LxXmlElement();
        if (!e)
            return;
        SetBoolAttribute(QStringLiteral("autoSize"), AutoSize, e);
        SetBoolAttribute(QStringLiteral("orientation"), Orientation, e);
        SetStringAttribute(QStringLiteral("fontSize"), FormatLength(FontSize), e);
        return;
    }
    LxXmlElement e = GetChildElement(name, parent, 0);
    if (!e)
        return;
    AutoSize = GetBoolAttribute(QStringLiteral("autoSize"), e, TRUE);
    Orientation = GetBoolAttribute(QStringLiteral("orientation"), e, FALSE);
    FontSize = ReadLengthAttribute("fontSize", e, 240);
}

BOOL CCableGeneralData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                     LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    return WriteIniKeys(
               iniFile, section,
               {{"FontSize", Unsigned(FontSize)}, {"AutoSize", Signed(AutoSize)}, {"Orientation", Signed(Orientation)}})
               ? TRUE
               : FALSE;
}
