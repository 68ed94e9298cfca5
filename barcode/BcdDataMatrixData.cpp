/*
 * Moves the Data Matrix settings between the object and three stores: the profile, the archive and
 * the layout package's XML. One field table drives all three, so the methods mostly hand it to the
 * RecordFields helpers. Loaded values go through a range step afterwards, while saved values are
 * written as they stand. Character removal and structured append have no XML entry in the table
 * and go through shared helpers in XmlSerialize. The length check at the end is independent of the
 * settings.
 */
#include "barcode/BcdDataMatrixData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/RecordField.h"
#include "platform/Archive.h"

namespace {

const QString kDataMatrixSection = QStringLiteral("Objects\\Barcode\\DataMatrix");
// The position of a name is the member's value, so "rectangular" is 1; reordering the names would
// change what stored layouts mean.
const QString kDataMatrixModelNames = QStringLiteral("square,rectangular");
const QString kDataMatrixMacroNames = QStringLiteral("none,05,06");

// The attributes in the order they are written before the character removal and structured
// append; the profile and archive values by their places.
const RecordField<CBcdDataMatrixData> kDataMatrixFields[] = {
    {.member = &CBcdDataMatrixData::Model,
     .profile = {"Model", 0, 1},
     .xml = {"model", FieldAttr::Enum, 0, &kDataMatrixModelNames},
     .archive = {1},
     .range = {0, 1, 0}},
    {.member = &CBcdDataMatrixData::CellSize,
     .profile = {"CellSize", 4, 2},
     .xml = {"cellSize", FieldAttr::Enum, 4, &kBcdCellSizeNames},
     .archive = {2},
     .range = {2, 6, 4}},
    {.member = &CBcdDataMatrixData::Macro,
     .profile = {"Macro", 0, 10},
     .xml = {"macro", FieldAttr::Enum, 0, &kDataMatrixMacroNames},
     .archive = {11}},
    {.member = &CBcdDataMatrixData::Fnc,
     .profile = {"Fnc", 0, 11},
     .xml = {"fnc01", FieldAttr::Bool, FALSE},
     .archive = {10}},
    {.member = &CBcdDataMatrixData::SeparateFlag, .profile = {"SeparateFlag", 0, 3}, .archive = {3}},
    {.member = &CBcdDataMatrixData::SeparateKind, .profile = {"SeparateKind", 17, 4}, .archive = {4}},
    {.profile = {"SeparateChar", 0, 5}, .text = &CBcdDataMatrixData::SeparateChar, .archive = {5}},
    {.member = &CBcdDataMatrixData::JointFlag, .profile = {"JointFlag", 0, 6}, .archive = {6}},
    {.member = &CBcdDataMatrixData::JointData, .profile = {"JointData", 16, 7}, .archive = {7}, .range = {2, 16, 16}},
    {.member = &CBcdDataMatrixData::JointAuto, .profile = {"JointAuto", 0, 8}, .archive = {8}},
    {.member = &CBcdDataMatrixData::JointSpace, .profile = {"JointSpace", 8, 9}, .archive = {9}, .range = {1, 99, 8}},
    {.member = &CBcdDataMatrixData::JointVert, .profile = {"JointVert", 0, 12}, .archive = {12}},
};

}  // namespace

void CBcdDataMatrixData::LoadProfile()
{
    RecordFields::LoadProfile<CBcdDataMatrixData>(*this, kDataMatrixSection, kDataMatrixFields);
    // Must follow the load, which is what fills the members; a CellSize of 9, for instance, lies
    // outside the 2 to 6 of its table row.
    RecordFields::KeepInRange<CBcdDataMatrixData>(*this, kDataMatrixFields);
}

void CBcdDataMatrixData::SaveProfile() const
{
    RecordFields::SaveProfile<CBcdDataMatrixData>(*this, kDataMatrixSection, kDataMatrixFields);
}

void CBcdDataMatrixData::Serialize(CArchive& ar)
{
    // The archive places are not the profile's: Fnc is 10 and Macro 11 here, the other way round
    // in the profile. Changing a place would misread existing archives.
    RecordFields::Serialize<CBcdDataMatrixData>(ar, *this, kDataMatrixFields);
    if (ar.IsLoading())
        RecordFields::KeepInRange<CBcdDataMatrixData>(*this, kDataMatrixFields);
}

void CBcdDataMatrixData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:datamatrixStyle");
    // Storing creates a new element under the parent, while loading looks up an existing one by
    // the same name.
    const LxXmlElement e = storing ? package->CreateElement(name, parent) : GetChildElement(name, parent, 0);
    RecordFields::XmlAttributes<CBcdDataMatrixData>(e, storing, *this, kDataMatrixFields);
    if (storing) {
        WriteBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
        WriteBcdJointAttributes(e, JointFlag, &JointAuto, JointData, JointSpace, JointVert);
        // Leaving here keeps the range step below for loaded values only.
        return;
    }
    ReadBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
    ReadBcdJointAttributes(e, JointFlag, &JointAuto, JointData, 16, JointSpace, JointVert);
    // Comes last because JointData and JointSpace have ranges in the table but are filled by the
    // helper just above.
    RecordFields::KeepInRange<CBcdDataMatrixData>(*this, kDataMatrixFields);
}

BOOL CheckDataMatrixData(const QByteArray& data, QByteArray& output, BOOL check)
{
    // The limit is the only part specific to Data Matrix; the counting and the filling of `output`
    // are left to the shared check.
    return CheckBcdDataLength(data, output, check, 49856);
}
