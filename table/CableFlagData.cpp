/*
 * Moves a cable flag's settings between memory and the profile, archive, XML and INI forms through
 * one field table. It also derives the length of the middle part from the cable diameter, which
 * the INI export writes beside the stored fields.
 */
#include "table/CableFlagData.h"

#include <numbers>

namespace {
constexpr const char* kFlagKey = "CableFlag";

// FlagLen's profile entry carries -1, while its XML entry carries the member's own initial value,
// 864.
const RecordField<CCableFlagData> kFlagFields[] = {
    {&CCableFlagData::Dim, {"Dim", 170, 1}, {"diameter", FieldAttr::Length, 170}},
    {&CCableFlagData::FlagLen, {"FlagLen", -1, 2}, {"flagLength", FieldAttr::Length, 864}, {"FlagLength", 4, true}},
    {&CCableFlagData::FlagLayout, {"FlagLayout", 1, 3}, {"layout", FieldAttr::Bool, TRUE}, {"FlagLayout", 3}},
    {&CCableFlagData::Orientation, {"Orientation", 0, 4}, {"orientation", FieldAttr::Bool, FALSE}, {"Orientation", 2}},
    {&CCableFlagData::FontSize, {"FontSize", 240, 5}, {"fontSize", FieldAttr::Length, 240}, {"FontSize", 1, true}},
};
}  // namespace

void CCableFlagData::LoadProfile()
{
    LoadFields<CCableFlagData>(*this, kFlagKey, kFlagFields);
}

void CCableFlagData::SaveProfile() const
{
    SaveFields<CCableFlagData>(*this, kFlagKey, kFlagFields);
}

void CCableFlagData::Serialize(CArchive& ar)
{
    SerializeFields<CCableFlagData>(ar, *this, kFlagFields);
}

void CCableFlagData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    XmlFields<CCableFlagData>(package, parent, storing, QStringLiteral("cable:cableflag"), *this, kFlagFields);
}

int32_t CCableFlagData::GetFlagCenter() const
{
    // The cast drops the fraction: a Dim of 170 gives 112 + 534.07, so 646.
    return int32_t(int64_t(kWrapAllowance + double(uint32_t(Dim)) * std::numbers::pi));
}

BOOL CCableFlagData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                  LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    // FlagCenter is computed at the time of writing and has no field of its own to keep in step
    // with Dim.
    return WriteIniFields<CCableFlagData>(*this, iniFile, section, kFlagFields,
                                          {{"FlagCenter", Signed(GetFlagCenter())}})
               ? TRUE
               : FALSE;
}
