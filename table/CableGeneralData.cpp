/*
 * Carries the general label's settings to and from the profile, archive, XML and INI forms. Every
 * method works from the one field table, so a change to a field's name or default is made there
 * and not in the methods.
 */
#include "table/CableGeneralData.h"

namespace {
constexpr const char* kGeneralKey = "General";

// AutoSize has an empty first entry, so the table gives it no profile name, though the XML and INI
// entries do name it.
const RecordField<CCableGeneralData> kGeneralFields[] = {
    {&CCableGeneralData::AutoSize, {}, {"autoSize", FieldAttr::Bool, TRUE}, {"AutoSize", 2}},
    {&CCableGeneralData::Orientation,
     {"Orientation", 0, 1},
     {"orientation", FieldAttr::Bool, FALSE},
     {"Orientation", 3}},
    {&CCableGeneralData::FontSize, {"FontSize", 240, 2}, {"fontSize", FieldAttr::Length, 240}, {"FontSize", 1, true}},
};
}  // namespace

void CCableGeneralData::LoadProfile()
{
    LoadFields<CCableGeneralData>(*this, kGeneralKey, kGeneralFields);
}

void CCableGeneralData::SaveProfile() const
{
    SaveFields<CCableGeneralData>(*this, kGeneralKey, kGeneralFields);
}

void CCableGeneralData::Serialize(CArchive& ar)
{
    SerializeFields<CCableGeneralData>(ar, *this, kGeneralFields);
}

void CCableGeneralData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    XmlFields<CCableGeneralData>(package, parent, storing, QStringLiteral("cable:general"), *this, kGeneralFields);
}

BOOL CCableGeneralData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                     LxProfileCounters* counters)
{
    // Both conditions must hold before the INI routine runs; otherwise the answer is FALSE and
    // nothing is written.
    if (!counters || !write)
        return FALSE;
    return WriteIniFields<CCableGeneralData>(*this, iniFile, section, kGeneralFields) ? TRUE : FALSE;
}
