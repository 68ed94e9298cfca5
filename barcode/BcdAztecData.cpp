#include "barcode/BcdAztecData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

namespace {

const QString kAztecSection = QStringLiteral("Objects\\Barcode\\AZTECCODE");
const QString kAztecModelNames = QStringLiteral("FULLRANGE,COMPACT,AUTO");

int AztecDefaultSymbolSize(int model)
{
    return model != 0 ? 1 : 4;
}

// The profile values in the order they are read and written.
const BcdProfileEntry<CBcdAztecData> kAztecProfile[] = {
    {"Model", &CBcdAztecData::Model, nullptr, 0},
    {"CellSize", &CBcdAztecData::CellSize, nullptr, 4},
    {"EccPercent", &CBcdAztecData::EccPercent, nullptr, 0},
    {"SymbolSize", &CBcdAztecData::SymbolSize, nullptr, 4},  // read on its own: the default follows "Model"
    {"SymbolSizeAutoMinimize", &CBcdAztecData::SymbolSizeAutoMinimize, nullptr, 1},
    {"SymbolSizeChangeByMouse", &CBcdAztecData::SymbolSizeChangeByMouse, nullptr, 0},
    {"SeparateFlag", &CBcdAztecData::SeparateFlag, nullptr, 0},
    {"SeparateKind", &CBcdAztecData::SeparateKind, nullptr, 17},
    {"SeparateChar", nullptr, &CBcdAztecData::SeparateChar, 0},
    {"Append", &CBcdAztecData::Append, nullptr, 0},
    {"AppendSpace", &CBcdAztecData::AppendSpace, nullptr, 8},
    {"AppendVert", &CBcdAztecData::AppendVert, nullptr, 0},
    {"AppendBlocksAuto", &CBcdAztecData::AppendBlocksAuto, nullptr, 1},
    {"AppendBlocks", &CBcdAztecData::AppendBlocks, nullptr, 2},
    {"MessageID", nullptr, &CBcdAztecData::MessageID, 0},
};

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
    // The default layer count follows the symbol type just read.
    const std::span<const BcdProfileEntry<CBcdAztecData>> entries(kAztecProfile);
    LoadBcdProfile(*this, kAztecSection, entries.first(3));
    SymbolSize =
        LxProfile::Instance().GetProfileInt(kAztecSection, QStringLiteral("SymbolSize"), AztecDefaultSymbolSize(Model));
    LoadBcdProfile(*this, kAztecSection, entries.subspan(4));
    KeepInRange();
}

void CBcdAztecData::SaveProfile() const
{
    SaveBcdProfile<CBcdAztecData>(*this, kAztecSection, kAztecProfile);
}

void CBcdAztecData::Serialize(CArchive& ar)
{
    SerializeBcdInts(ar, {&Model, &CellSize, &EccPercent, &SymbolSize, &SymbolSizeAutoMinimize,
                          &SymbolSizeChangeByMouse, &SeparateFlag, &SeparateKind});
    SerializeBcdString(ar, SeparateChar);
    SerializeBcdInts(ar, {&Append, &AppendSpace, &AppendVert, &AppendBlocksAuto, &AppendBlocks});
    SerializeBcdString(ar, MessageID);
    if (ar.IsLoading())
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
