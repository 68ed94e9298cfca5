#include "table/CableFacePlateData.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

namespace {
constexpr const char* kFacePlateKey = "FacePlate";
}  // namespace

void CCableFacePlateData::LoadProfile()
{
    BlockNum = ValidBlockNum(ReadProfileInt(kFacePlateKey, "BlockNum", 1));
    Orientation = ReadProfileInt(kFacePlateKey, "Orientation", 0);
    FontSize = ReadProfileInt(kFacePlateKey, "FontSize", 240);
}

void CCableFacePlateData::SaveProfile() const
{
    WriteProfileInt(kFacePlateKey, "BlockNum", BlockNum);
    WriteProfileInt(kFacePlateKey, "Orientation", Orientation);
    WriteProfileInt(kFacePlateKey, "FontSize", FontSize);
}

void CCableFacePlateData::Serialize(CArchive& ar)
{
    ExchangeInts(ar, {&BlockNum, &Orientation, &FontSize});
    if (!ar.IsStoring())
        BlockNum = ValidBlockNum(BlockNum);
}

void CCableFacePlateData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    const QString name = QStringLiteral("cable:faceplate");
    if (storing) {
        LxXmlElement e = package ? package->CreateElement(name, parent) : LxXmlElement();
        if (!e)
            return;
        SetIntAttribute(QStringLiteral("blocknumber"), BlockNum, e);
        SetBoolAttribute(QStringLiteral("orientation"), Orientation, e);
        SetStringAttribute(QStringLiteral("fontSize"), FormatLength(FontSize), e);
        return;
    }
    LxXmlElement e = GetChildElement(name, parent, 0);
    if (!e)
        return;
    BlockNum = ValidBlockNum(GetIntAttribute(QStringLiteral("blocknumber"), e, 1));
    Orientation = GetBoolAttribute(QStringLiteral("orientation"), e, FALSE);
    FontSize = ReadLengthAttribute("fontSize", e, 240);
}

BOOL CCableFacePlateData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                       LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    return WriteIniKeys(iniFile, section,
                        {{"FontSize", Unsigned(FontSize)},
                         {"Orientation", Signed(Orientation)},
                         {"BlockNum", Unsigned(BlockNum)}})
               ? TRUE
               : FALSE;
}
