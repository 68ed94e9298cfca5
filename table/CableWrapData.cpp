#include "table/CableWrapData.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

namespace {
constexpr const char* kWrapKey = "CableWrap";
const QString kWrapUnits = QStringLiteral("DIA,LEN,CAT5_6,CAT6e,COAX,AWG");
const QString kWrapGauges = QStringLiteral("AWG0000,AWG000,AWG00,AWG0,AWG1,AWG2,AWG3,AWG4,AWG6,AWG8,AWG10,AWG12,AWG14");
}  // namespace

void CCableWrapData::LoadProfile()
{
    UnitOfMeasure = ReadProfileInt(kWrapKey, "UnitOfMeasure", 0);
    AWG = ReadProfileInt(kWrapKey, "AWG", 9);
    Repeat = ReadProfileInt(kWrapKey, "Repeat", 1);
    FontSize = ReadProfileInt(kWrapKey, "FontSize", 100);
}

void CCableWrapData::SaveProfile() const
{
    WriteProfileInt(kWrapKey, "UnitOfMeasure", UnitOfMeasure);
    WriteProfileInt(kWrapKey, "AWG", AWG);
    WriteProfileInt(kWrapKey, "Repeat", Repeat);
    WriteProfileInt(kWrapKey, "FontSize", FontSize);
}

void CCableWrapData::Serialize(CArchive& ar)
{
    ExchangeInts(ar, {&UnitOfMeasure, &AWG, &Diameter, &RepeatCount, &FontSize});
    if (!ar.IsStoring()) {
        Repeat = RepeatCount > 1 ? 1 : 0;
        RepeatCount = ValidRepeatCount(RepeatCount);
    }
}

void CCableWrapData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    const QString name = QStringLiteral("cable:cablewrap");
    if (storing) {
        LxXmlElement e = package ? package->CreateElement(name, parent) : LxXmlElement();
        if (!e)
            return;
        SetEnumAttribute(QStringLiteral("unitOfMeasure"), UnitOfMeasure, e, kWrapUnits);
        if (UnitOfMeasure == kUnitAwg)
            SetEnumAttribute(QStringLiteral("awg"), AWG, e, kWrapGauges);
        SetStringAttribute(QStringLiteral("diameter"), FormatLength(Diameter), e);
        SetIntAttribute(QStringLiteral("repeat"), RepeatCount, e);
        SetStringAttribute(QStringLiteral("fontSize"), FormatLength(FontSize), e);
        return;
    }
    LxXmlElement e = GetChildElement(name, parent, 0);
    if (!e)
        return;
    UnitOfMeasure = GetEnumAttribute(QStringLiteral("unitOfMeasure"), e, kWrapUnits, 0);
    if (UnitOfMeasure == kUnitAwg)
        AWG = GetEnumAttribute(QStringLiteral("awg"), e, kWrapGauges, 9);
    Diameter = ReadLengthAttribute("diameter", e, 170);
    const int repeat = GetIntAttribute(QStringLiteral("repeat"), e, 1);
    Repeat = repeat > 1 ? 1 : 0;
    RepeatCount = ValidRepeatCount(repeat);
    FontSize = ReadLengthAttribute("fontSize", e, 100);
}

BOOL CCableWrapData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                  LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    return WriteIniKeys(iniFile, section, {{"FontSize", Unsigned(FontSize)}, {"Repeat", Signed(Repeat)}}) ? TRUE
                                                                                                          : FALSE;
}
