#include "barcode/BcdDataMatrixData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxProfile.h"

namespace {

const QString kDataMatrixSection = QStringLiteral("Objects\\Barcode\\DataMatrix");
const QString kDataMatrixModelNames = QStringLiteral("square,rectangular");
const QString kDataMatrixMacroNames = QStringLiteral("none,05,06");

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
    const LxProfile& p = LxProfile::Instance();
    const QString& s = kDataMatrixSection;
    Model = p.GetProfileInt(s, QStringLiteral("Model"), 0);
    CellSize = p.GetProfileInt(s, QStringLiteral("CellSize"), 4);
    SeparateFlag = p.GetProfileInt(s, QStringLiteral("SeparateFlag"), 0);
    SeparateKind = p.GetProfileInt(s, QStringLiteral("SeparateKind"), 17);
    SeparateChar = p.GetProfileString(s, QStringLiteral("SeparateChar"), QString());
    JointFlag = p.GetProfileInt(s, QStringLiteral("JointFlag"), 0);
    JointData = p.GetProfileInt(s, QStringLiteral("JointData"), 16);
    JointAuto = p.GetProfileInt(s, QStringLiteral("JointAuto"), 0);
    JointSpace = p.GetProfileInt(s, QStringLiteral("JointSpace"), 8);
    Macro = p.GetProfileInt(s, QStringLiteral("Macro"), 0);
    Fnc = p.GetProfileInt(s, QStringLiteral("Fnc"), 0);
    JointVert = p.GetProfileInt(s, QStringLiteral("JointVert"), 0);
    KeepInRange();
}

void CBcdDataMatrixData::SaveProfile() const
{
    LxProfile& p = LxProfile::Instance();
    const QString& s = kDataMatrixSection;
    p.WriteProfileInt(s, QStringLiteral("Model"), Model);
    p.WriteProfileInt(s, QStringLiteral("CellSize"), CellSize);
    p.WriteProfileInt(s, QStringLiteral("SeparateFlag"), SeparateFlag);
    p.WriteProfileInt(s, QStringLiteral("SeparateKind"), SeparateKind);
    WriteBcdProfileString(s, QStringLiteral("SeparateChar"), SeparateChar);
    p.WriteProfileInt(s, QStringLiteral("JointFlag"), JointFlag);
    p.WriteProfileInt(s, QStringLiteral("JointData"), JointData);
    p.WriteProfileInt(s, QStringLiteral("JointAuto"), JointAuto);
    p.WriteProfileInt(s, QStringLiteral("JointSpace"), JointSpace);
    p.WriteProfileInt(s, QStringLiteral("Macro"), Macro);
    p.WriteProfileInt(s, QStringLiteral("Fnc"), Fnc);
    p.WriteProfileInt(s, QStringLiteral("JointVert"), JointVert);
}

void CBcdDataMatrixData::Serialize(CArchive& ar)
{
    int* const head[] = {&Model, &CellSize, &SeparateFlag, &SeparateKind};
    int* const tail[] = {&JointFlag, &JointData, &JointAuto, &JointSpace, &Fnc, &Macro, &JointVert};
    if (ar.IsStoring()) {
        for (const int* v : head)
            ar << LONG(*v);
        SerializeBcdString(ar, SeparateChar);
        for (const int* v : tail)
            ar << LONG(*v);
        return;
    }
    for (int* v : head)
        ar >> *v;
    SerializeBcdString(ar, SeparateChar);
    for (int* v : tail)
        ar >> *v;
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
