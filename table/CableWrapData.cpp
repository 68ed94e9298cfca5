/*
 * Carries the cable wrap's fields through the profile, archive, XML and INI forms from one field
 * table. The archive and XML reads then work out the repeat switch from the repeat count, so the
 * two agree after a load.
 */
#include "table/CableWrapData.h"

#include "platform/Archive.h"

namespace {
constexpr const char* kWrapKey = "CableWrap";
// The order is part of the data: counted from 0, LEN is 1 and AWG is 5, which kUnitLength and
// kUnitAwg rely on.
const QString kWrapUnits = QStringLiteral("DIA,LEN,CAT5_6,CAT6e,COAX,AWG");
// Counted from 0 like the units, so the default 9 is AWG8.
const QString kWrapGauges = QStringLiteral("AWG0000,AWG000,AWG00,AWG0,AWG1,AWG2,AWG3,AWG4,AWG6,AWG8,AWG10,AWG12,AWG14");

// The repeat switch is kept in the profile and exported; the stored forms hold the count and
// give the switch from it.
const RecordField<CCableWrapData> kWrapFields[] = {
    {&CCableWrapData::UnitOfMeasure, {"UnitOfMeasure", 0, 1}, {"unitOfMeasure", FieldAttr::Enum, 0, &kWrapUnits}},
    // The element holds the gauge only with that unit.
    {&CCableWrapData::AWG,
     {"AWG", 9, 2},
     {"awg", FieldAttr::Enum, 9, &kWrapGauges},
     {},
     nullptr,
     [](const CCableWrapData& d) { return d.UnitOfMeasure == CCableWrapData::kUnitAwg; }},
    {&CCableWrapData::Diameter, {}, {"diameter", FieldAttr::Length, 170}},
    {&CCableWrapData::RepeatCount, {}, {"repeat", FieldAttr::Int, 1}, {}, &CCableWrapData::ValidRepeatCount},
    {&CCableWrapData::Repeat, {"Repeat", 1, 3}, {}, {"Repeat", 2}},
    {&CCableWrapData::FontSize, {"FontSize", 100, 4}, {"fontSize", FieldAttr::Length, 100}, {"FontSize", 1, true}},
};
}  // namespace

void CCableWrapData::LoadProfile()
{
    LoadFields<CCableWrapData>(*this, kWrapKey, kWrapFields);
}

void CCableWrapData::SaveProfile() const
{
    SaveFields<CCableWrapData>(*this, kWrapKey, kWrapFields);
}

void CCableWrapData::Serialize(CArchive& ar)
{
    SerializeFields<CCableWrapData>(ar, *this, kWrapFields);
    // A count of 3 gives 1 and a count of 1 gives 0; without this the switch would keep its value
    // from before the load.
    if (!ar.IsStoring())
        Repeat = RepeatCount > 1 ? 1 : 0;
}

void CCableWrapData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    // The switch follows the count only when XmlFields succeeds on a read.
    if (XmlFields<CCableWrapData>(package, parent, storing, QStringLiteral("cable:cablewrap"), *this, kWrapFields) &&
        !storing)
        Repeat = RepeatCount > 1 ? 1 : 0;
}

BOOL CCableWrapData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                  LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    return WriteIniFields<CCableWrapData>(*this, iniFile, section, kWrapFields) ? TRUE : FALSE;
}
