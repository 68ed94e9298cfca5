#include "barcode/BcdDataMatrixData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

namespace {

const QString kDataMatrixSection = QStringLiteral("Objects\\Barcode\\DataMatrix");
const QString kDataMatrixModelNames = QStringLiteral("square,rectangular");
const QString kDataMatrixMacroNames = QStringLiteral("none,05,06");

// The profile values in the order they are read and written.
const BcdProfileEntry<CBcdDataMatrixData> kDataMatrixProfile[] = {
    {"Model", &CBcdDataMatrixData::Model, nullptr, 0},
    {"CellSize", &CBcdDataMatrixData::CellSize, nullptr, 4},
    {"SeparateFlag", &CBcdDataMatrixData::SeparateFlag, nullptr, 0},
    {"SeparateKind", &CBcdDataMatrixData::SeparateKind, nullptr, 17},
    {"SeparateChar", nullptr, &CBcdDataMatrixData::SeparateChar, 0},
    {"JointFlag", &CBcdDataMatrixData::JointFlag, nullptr, 0},
    {"JointData", &CBcdDataMatrixData::JointData, nullptr, 16},
    {"JointAuto", &CBcdDataMatrixData::JointAuto, nullptr, 0},
    {"JointSpace", &CBcdDataMatrixData::JointSpace, nullptr, 8},
    {"Macro", &CBcdDataMatrixData::Macro, nullptr, 0},
    {"Fnc", &CBcdDataMatrixData::Fnc, nullptr, 0},
    {"JointVert", &CBcdDataMatrixData::JointVert, nullptr, 0},
};

}  // namespace

void CBcdDataMatrixData::KeepInRange()
{
    Model = BcdValueOrDefault(Model, 0, 1, 0);
    CellSize = BcdValueOrDefault(CellSize, 2, 6, 4);
    JointData = BcdValueOrDefault(JointData, 2, 16, 16);
    JointSpace = BcdValueOrDefault(JointSpace, 1, 99, 8);
}

void CBcdDataMatrixData::LoadProfile()
{
    LoadBcdProfile<CBcdDataMatrixData>(*this, kDataMatrixSection, kDataMatrixProfile);
    KeepInRange();
}

void CBcdDataMatrixData::SaveProfile() const
{
    SaveBcdProfile<CBcdDataMatrixData>(*this, kDataMatrixSection, kDataMatrixProfile);
}

void CBcdDataMatrixData::Serialize(CArchive& ar)
{
    SerializeBcdInts(ar, {&Model, &CellSize, &SeparateFlag, &SeparateKind});
    SerializeBcdString(ar, SeparateChar);
    SerializeBcdInts(ar, {&JointFlag, &JointData, &JointAuto, &JointSpace, &Fnc, &Macro, &JointVert});
    if (ar.IsLoading())
        KeepInRange();
}

void CBcdDataMatrixData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:datamatrixStyle");
    if (storing) {
        const LxXmlElement e = package->CreateElement(name, parent);
        SetEnumAttribute(QStringLiteral("model"), Model, e, kDataMatrixModelNames);
        SetEnumAttribute(QStringLiteral("cellSize"), CellSize, e, kBcdCellSizeNames);
        SetEnumAttribute(QStringLiteral("macro"), Macro, e, kDataMatrixMacroNames);
        SetBoolAttribute(QStringLiteral("fnc01"), Fnc, e);
        WriteBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
        WriteBcdJointAttributes(e, JointFlag, &JointAuto, JointData, JointSpace, JointVert);
        return;
    }
    const LxXmlElement e = GetChildElement(name, parent, 0);
    Model = GetEnumAttribute(QStringLiteral("model"), e, kDataMatrixModelNames, 0);
    CellSize = GetEnumAttribute(QStringLiteral("cellSize"), e, kBcdCellSizeNames, 4);
    Macro = GetEnumAttribute(QStringLiteral("macro"), e, kDataMatrixMacroNames, 0);
    Fnc = GetBoolAttribute(QStringLiteral("fnc01"), e, FALSE);
    ReadBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
    ReadBcdJointAttributes(e, JointFlag, &JointAuto, JointData, 16, JointSpace, JointVert);
    KeepInRange();
}

BOOL CheckDataMatrixData(const QByteArray& data, QByteArray& output, BOOL check)
{
    return CheckBcdDataLength(data, output, check, 49856);
}
