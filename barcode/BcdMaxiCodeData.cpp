/*
 * One table drives the loading and saving of the MaxiCode settings, so a member's profile key,
 * archive place and limits are set in a single row. The profile, archive and XML methods each pass
 * that table to RecordFields. Every loading path ends with KeepInRange, while the saving paths
 * write the members as they stand.
 */
#include "barcode/BcdMaxiCodeData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/RecordField.h"
#include "platform/Archive.h"

namespace {

const QString kMaxiCodeSection = QStringLiteral("Objects\\Barcode\\Maxicode");
// Model is a position in this list, not the mode itself: Model 0 is "2" and the default Model 2 is
// "4". Reordering the names would change what stored files mean.
const QString kMaxiCodeModelNames = QStringLiteral("2,3,4,5");

// The profile and archive values by their places.
const RecordField<CBcdMaxiCodeData> kMaxiCodeFields[] = {
    {.member = &CBcdMaxiCodeData::Model,
     .profile = {"Model", 2, 1},
     .xml = {"model", FieldAttr::Enum, 2, &kMaxiCodeModelNames},
     .archive = {2},
     .range = {0, 3, 2}},
    {.member = &CBcdMaxiCodeData::reserved, .archive = {1}},
    {.member = &CBcdMaxiCodeData::JointFlag, .profile = {"JointFlag", 0, 2}, .archive = {5}},
    {.member = &CBcdMaxiCodeData::JointData, .profile = {"JointData", 8, 3}, .archive = {6}, .range = {2, 8, 8}},
    {.member = &CBcdMaxiCodeData::JointSpace, .profile = {"JointSpace", 8, 4}, .archive = {4}, .range = {1, 99, 8}},
    {.member = &CBcdMaxiCodeData::JointVert, .profile = {"JointVert", 0, 5}, .archive = {3}},
};

}  // namespace

void CBcdMaxiCodeData::LoadProfile()
{
    RecordFields::LoadProfile<CBcdMaxiCodeData>(*this, kMaxiCodeSection, kMaxiCodeFields);
    RecordFields::KeepInRange<CBcdMaxiCodeData>(*this, kMaxiCodeFields);
}

void CBcdMaxiCodeData::SaveProfile() const
{
    RecordFields::SaveProfile<CBcdMaxiCodeData>(*this, kMaxiCodeSection, kMaxiCodeFields);
}

void CBcdMaxiCodeData::Serialize(CArchive& ar)
{
    // The archive places follow the members' order in the class, from reserved at 1 to JointData
    // at 6, not the order of the table's rows.
    RecordFields::Serialize<CBcdMaxiCodeData>(ar, *this, kMaxiCodeFields);
    if (ar.IsLoading())
        RecordFields::KeepInRange<CBcdMaxiCodeData>(*this, kMaxiCodeFields);
}

void CBcdMaxiCodeData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:maxicodeStyle");
    const LxXmlElement e = storing ? package->CreateElement(name, parent) : GetChildElement(name, parent, 0);
    RecordFields::XmlAttributes<CBcdMaxiCodeData>(e, storing, *this, kMaxiCodeFields);
    // Only Model has an XML name in the table, so the joint members go through the shared joint
    // helpers in both directions.
    if (storing) {
        WriteBcdJointAttributes(e, JointFlag, nullptr, JointData, JointSpace, JointVert);
        return;
    }
    // No XML attribute carries this member, so it is reset rather than left with its value from
    // before the load.
    reserved = 0;
    ReadBcdJointAttributes(e, JointFlag, nullptr, JointData, 8, JointSpace, JointVert);
    RecordFields::KeepInRange<CBcdMaxiCodeData>(*this, kMaxiCodeFields);
}
