/*
 * Carries the self-laminating label's two fields through the profile, archive, XML and INI forms,
 * all driven by one field table, so a field is added or changed there and not in the methods.
 */
#include "table/CableSelfLamiData.h"

namespace {
const RecordField<CCableSelfLamiData> kSelfLamiFields[] = {
    {&CCableSelfLamiData::AutoSize, {}, {"autoSize", FieldAttr::Bool, TRUE}, {"AutoSize", 2}},
    {&CCableSelfLamiData::FontSize, {"FontSize", 240, 1}, {"fontSize", FieldAttr::Length, 240}, {"FontSize", 1, true}},
};
}  // namespace

void CCableSelfLamiData::SaveProfile() const
{
    SaveFields<CCableSelfLamiData>(*this, m_subKey, kSelfLamiFields);
}

void CCableSelfLamiData::Serialize(CArchive& ar)
{
    SerializeFields<CCableSelfLamiData>(ar, *this, kSelfLamiFields);
}

void CCableSelfLamiData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    // The object keeps only the pointer to this name, so a derived kind must pass strings that
    // outlive it.
    XmlFields<CCableSelfLamiData>(package, parent, storing, QString::fromLatin1(m_element), *this, kSelfLamiFields);
}

BOOL CCableSelfLamiData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                      LxProfileCounters* counters)
{
    // The counters are only tested here; with write false nothing is read and the answer is FALSE.
    if (!counters || !write)
        return FALSE;
    return WriteIniFields<CCableSelfLamiData>(*this, iniFile, section, kSelfLamiFields) ? TRUE : FALSE;
}
