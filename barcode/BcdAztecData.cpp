#include "barcode/BcdAztecData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxProfile.h"

namespace {

const QString kAztecSection = QStringLiteral("Objects\\Barcode\\AZTECCODE");
const QString kAztecModelNames = QStringLiteral("FULLRANGE,COMPACT,AUTO");

int AztecDefaultSymbolSize(int model)
{
    return model != 0 ? 1 : 4;
}

}  // namespace

void CBcdAztecData::KeepInRange()
{
    Model = BcdValueOrDefault(Model, 0, 2, 0);
    CellSize = BcdValueOrDefault(CellSize, 2, 6, 4);
    EccPercent = BcdValueOrDefault(EccPercent, 0, 99, 0);
    // 0 stands for the automatic size; compact symbols have at most 4 layers.
    if (!(SymbolSize == 0 && SymbolSizeAutoMinimize))
        SymbolSize = BcdValueOrDefault(SymbolSize, 1, Model == 1 ? 4 : 32, AztecDefaultSymbolSize(Model));
    AppendSpace = BcdValueOrDefault(AppendSpace, 1, 99, 8);
    AppendBlocks = BcdValueOrDefault(AppendBlocks, 2, 26, 2);
}

void CBcdAztecData::LoadProfile()
{
    const LxProfile& p = LxProfile::Instance();
    const QString& s = kAztecSection;
    Model = p.GetProfileInt(s, QStringLiteral("Model"), 0);
    CellSize = p.GetProfileInt(s, QStringLiteral("CellSize"), 4);
    EccPercent = p.GetProfileInt(s, QStringLiteral("EccPercent"), 0);
    SymbolSize = p.GetProfileInt(s, QStringLiteral("SymbolSize"), AztecDefaultSymbolSize(Model));
    SymbolSizeAutoMinimize = p.GetProfileInt(s, QStringLiteral("SymbolSizeAutoMinimize"), 1);
    SymbolSizeChangeByMouse = p.GetProfileInt(s, QStringLiteral("SymbolSizeChangeByMouse"), 0);
    SeparateFlag = p.GetProfileInt(s, QStringLiteral("SeparateFlag"), 0);
    SeparateKind = p.GetProfileInt(s, QStringLiteral("SeparateKind"), 17);
    SeparateChar = p.GetProfileString(s, QStringLiteral("SeparateChar"), QString());
    Append = p.GetProfileInt(s, QStringLiteral("Append"), 0);
    AppendSpace = p.GetProfileInt(s, QStringLiteral("AppendSpace"), 8);
    AppendVert = p.GetProfileInt(s, QStringLiteral("AppendVert"), 0);
    AppendBlocksAuto = p.GetProfileInt(s, QStringLiteral("AppendBlocksAuto"), 1);
    AppendBlocks = p.GetProfileInt(s, QStringLiteral("AppendBlocks"), 2);
    MessageID = p.GetProfileString(s, QStringLiteral("MessageID"), QString());
    KeepInRange();
}

void CBcdAztecData::SaveProfile() const
{
    LxProfile& p = LxProfile::Instance();
    const QString& s = kAztecSection;
    p.WriteProfileInt(s, QStringLiteral("Model"), Model);
    p.WriteProfileInt(s, QStringLiteral("CellSize"), CellSize);
    p.WriteProfileInt(s, QStringLiteral("EccPercent"), EccPercent);
    p.WriteProfileInt(s, QStringLiteral("SymbolSize"), SymbolSize);
    p.WriteProfileInt(s, QStringLiteral("SymbolSizeAutoMinimize"), SymbolSizeAutoMinimize);
    p.WriteProfileInt(s, QStringLiteral("SymbolSizeChangeByMouse"), SymbolSizeChangeByMouse);
    p.WriteProfileInt(s, QStringLiteral("SeparateFlag"), SeparateFlag);
    p.WriteProfileInt(s, QStringLiteral("SeparateKind"), SeparateKind);
    WriteBcdProfileString(s, QStringLiteral("SeparateChar"), SeparateChar);
    p.WriteProfileInt(s, QStringLiteral("Append"), Append);
    p.WriteProfileInt(s, QStringLiteral("AppendSpace"), AppendSpace);
    p.WriteProfileInt(s, QStringLiteral("AppendVert"), AppendVert);
    p.WriteProfileInt(s, QStringLiteral("AppendBlocksAuto"), AppendBlocksAuto);
    p.WriteProfileInt(s, QStringLiteral("AppendBlocks"), AppendBlocks);
    WriteBcdProfileString(s, QStringLiteral("MessageID"), MessageID);
}

void CBcdAztecData::Serialize(CArchive& ar)
{
    int* const head[] = {
        &Model,        &CellSize,    &EccPercent, &SymbolSize, &SymbolSizeAutoMinimize, &SymbolSizeChangeByMouse,
        &SeparateFlag, &SeparateKind};
    int* const tail[] = {&Append, &AppendSpace, &AppendVert, &AppendBlocksAuto, &AppendBlocks};
    if (ar.IsStoring()) {
        for (const int* v : head)
            ar << LONG(*v);
        SerializeBcdString(ar, SeparateChar);
        for (const int* v : tail)
            ar << LONG(*v);
        SerializeBcdString(ar, MessageID);
        return;
    }
    for (int* v : head)
        ar >> *v;
    SerializeBcdString(ar, SeparateChar);
    for (int* v : tail)
        ar >> *v;
    SerializeBcdString(ar, MessageID);
    KeepInRange();
}

void CBcdAztecData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:azteccodeStyle");
    if (storing) {
        const LxXmlElement e = package->CreateElement(name, parent);
        SetEnumAttribute(QStringLiteral("model"), Model, e, kAztecModelNames);
        SetEnumAttribute(QStringLiteral("cellSize"), CellSize, e, kBcdCellSizeNames);
        SetIntAttribute(QStringLiteral("eccPercent"), EccPercent, e);
        if (!SymbolSizeAutoMinimize) {
            SetIntAttribute(QStringLiteral("symbolSize"), SymbolSize, e);
            SetBoolAttribute(QStringLiteral("changeSymbolSizeDrag"), SymbolSizeChangeByMouse, e);
        }
        WriteBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
        WriteBcdJointAttributes(e, Append, &AppendBlocksAuto, AppendBlocks, AppendSpace, AppendVert);
        if (Append)
            SetStringAttribute(QStringLiteral("jointMessageID"), MessageID, e);
        return;
    }
    const LxXmlElement e = GetChildElement(name, parent, 0);
    Model = GetEnumAttribute(QStringLiteral("model"), e, kAztecModelNames, 0);
    CellSize = GetEnumAttribute(QStringLiteral("cellSize"), e, kBcdCellSizeNames, 4);
    EccPercent = GetIntAttribute(QStringLiteral("eccPercent"), e, 0);
    SymbolSize = GetIntAttribute(QStringLiteral("symbolSize"), e, 0);
    SymbolSizeAutoMinimize = SymbolSize == 0 ? 1 : 0;
    SymbolSizeChangeByMouse = GetBoolAttribute(QStringLiteral("changeSymbolSizeDrag"), e, FALSE);
    ReadBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
    ReadBcdJointAttributes(e, Append, &AppendBlocksAuto, AppendBlocks, 26, AppendSpace, AppendVert);
    MessageID = GetStringAttribute(QStringLiteral("jointMessageID"), e, QString());
    KeepInRange();
}

BOOL CheckAztecData(const QByteArray& data, QByteArray& output, BOOL check)
{
    return CheckBcdDataLength(data, output, check, 99632);
}
