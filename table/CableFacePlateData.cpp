/*
 * Holds a face-plate label's settings in memory and moves them to and from four stores: the
 * profile, the archive, the layout XML and the INI export. Each method passes the same field table
 * to a shared routine, so names, defaults and checks are kept in one place.
 */
#include "table/CableFacePlateData.h"

namespace {
constexpr const char* kFacePlateKey = "FacePlate";

// BlockNum is the one field here with a check attached: 5 passes, while 6 becomes 1, not 5.
const RecordField<CCableFacePlateData> kFacePlateFields[] = {
    {&CCableFacePlateData::BlockNum,
     {"BlockNum", 1, 1},
     {"blocknumber", FieldAttr::Int, 1},
     {"BlockNum", 3, true},
     &CCableFacePlateData::ValidBlockNum},
    {&CCableFacePlateData::Orientation,
     {"Orientation", 0, 2},
     {"orientation", FieldAttr::Bool, FALSE},
     {"Orientation", 2}},
    {&CCableFacePlateData::FontSize, {"FontSize", 240, 3}, {"fontSize", FieldAttr::Length, 240}, {"FontSize", 1, true}},
};
}  // namespace

void CCableFacePlateData::LoadProfile()
{
    LoadFields<CCableFacePlateData>(*this, kFacePlateKey, kFacePlateFields);
}

void CCableFacePlateData::SaveProfile() const
{
    SaveFields<CCableFacePlateData>(*this, kFacePlateKey, kFacePlateFields);
}

void CCableFacePlateData::Serialize(CArchive& ar)
{
    SerializeFields<CCableFacePlateData>(ar, *this, kFacePlateFields);
}

void CCableFacePlateData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    XmlFields<CCableFacePlateData>(package, parent, storing, QStringLiteral("cable:faceplate"), *this,
                                   kFacePlateFields);
}

BOOL CCableFacePlateData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                       LxProfileCounters* counters)
{
    // The counters serve here only as a condition and are not passed on; without them, or with
    // write unset, no INI entry is written.
    if (!counters || !write)
        return FALSE;
    return WriteIniFields<CCableFacePlateData>(*this, iniFile, section, kFacePlateFields) ? TRUE : FALSE;
}
