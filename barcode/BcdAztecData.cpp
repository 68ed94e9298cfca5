/*
 * Moves the Aztec settings between the object and three stores: the profile, the binary archive
 * and the layout XML. The table kAztecFields describes each setting once, and the RecordFields
 * helpers walk it for every store. The layer count depends on the symbol type, so its limits and
 * default are worked out in code beside the table. Each way of loading ends in KeepInRange, while
 * saving writes the values as they stand.
 */
#include "barcode/BcdAztecData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/RecordField.h"
#include "platform/Archive.h"
#include "platform/LxProfile.h"

namespace {

const QString kAztecSection = QStringLiteral("Objects\\Barcode\\AZTECCODE");
// The names stand in the order of the Model values 0, 1 and 2, so they must not be rearranged.
const QString kAztecModelNames = QStringLiteral("FULLRANGE,COMPACT,AUTO");

// Type 2 tries compact symbols first and so shares their default of one layer.
int AztecDefaultSymbolSize(int model)
{
    return model != 0 ? 1 : 4;
}

// The attributes in the order they are written up to the structured append, then after it; the
// profile and archive values by their places.
const RecordField<CBcdAztecData> kAztecFields[] = {
    {.member = &CBcdAztecData::Model,
     .profile = {"Model", 0, 1},
     .xml = {"model", FieldAttr::Enum, 0, &kAztecModelNames},
     .archive = {1},
     .range = {0, 2, 0}},
    {.member = &CBcdAztecData::CellSize,
     .profile = {"CellSize", 4, 2},
     .xml = {"cellSize", FieldAttr::Enum, 4, &kBcdCellSizeNames},
     .archive = {2},
     .range = {2, 6, 4}},
    {.member = &CBcdAztecData::EccPercent,
     .profile = {"EccPercent", 0, 3},
     .xml = {"eccPercent", FieldAttr::Int, 0},
     .archive = {3},
     .range = {0, 99, 0}},
    // Its profile default follows "Model"; its range KeepInRange holds.
    {.member = &CBcdAztecData::SymbolSize,
     .profile = {"SymbolSize", 4, 4},
     .xml = {"symbolSize", FieldAttr::Int, 0},
     .archive = {4},
     .xmlWriteWhen = [](const CBcdAztecData& r) { return !r.SymbolSizeAutoMinimize; }},
    {.member = &CBcdAztecData::SymbolSizeChangeByMouse,
     .profile = {"SymbolSizeChangeByMouse", 0, 6},
     .xml = {"changeSymbolSizeDrag", FieldAttr::Bool, FALSE},
     .archive = {6},
     .xmlWriteWhen = [](const CBcdAztecData& r) { return !r.SymbolSizeAutoMinimize; }},
    {.member = &CBcdAztecData::SymbolSizeAutoMinimize, .profile = {"SymbolSizeAutoMinimize", 1, 5}, .archive = {5}},
    {.member = &CBcdAztecData::SeparateFlag, .profile = {"SeparateFlag", 0, 7}, .archive = {7}},
    {.member = &CBcdAztecData::SeparateKind, .profile = {"SeparateKind", 17, 8}, .archive = {8}},
    {.profile = {"SeparateChar", 0, 9}, .text = &CBcdAztecData::SeparateChar, .archive = {9}},
    {.member = &CBcdAztecData::Append, .profile = {"Append", 0, 10}, .archive = {10}},
    {.member = &CBcdAztecData::AppendSpace, .profile = {"AppendSpace", 8, 11}, .archive = {11}, .range = {1, 99, 8}},
    {.member = &CBcdAztecData::AppendVert, .profile = {"AppendVert", 0, 12}, .archive = {12}},
    {.member = &CBcdAztecData::AppendBlocksAuto, .profile = {"AppendBlocksAuto", 1, 13}, .archive = {13}},
    {.member = &CBcdAztecData::AppendBlocks, .profile = {"AppendBlocks", 2, 14}, .archive = {14}, .range = {2, 26, 2}},
    {.profile = {"MessageID", 0, 15},
     .xml = {"jointMessageID", FieldAttr::String},
     .text = &CBcdAztecData::MessageID,
     .archive = {15},
     .xmlWriteWhen = [](const CBcdAztecData& r) { return r.Append != 0; }},
};
// The rows of the attributes before the structured append.
constexpr size_t kAztecLeadingRows = 6;

}  // namespace

void CBcdAztecData::KeepInRange()
{
    // The table goes first, because the layer limits below depend on a Model already in range. A
    // compact symbol is then held to 1 to 4 layers with 1 as the default; type 2 may end as full
    // range and is allowed 32. A layer count of 0 stays only while the automatic flag is set.
    RecordFields::KeepInRange<CBcdAztecData>(*this, kAztecFields);
    // 0 stands for the automatic size; compact symbols have at most 4 layers.
    if (!(SymbolSize == 0 && SymbolSizeAutoMinimize))
        SymbolSize = BcdValueOrDefault(SymbolSize, 1, Model == 1 ? 4 : 32, AztecDefaultSymbolSize(Model));
}

void CBcdAztecData::LoadProfile()
{
    // The table can give SymbolSize only the fixed default 4, so the key is read a second time
    // below, once Model is known. With Model 1 and no stored size the result is 1.
    RecordFields::LoadProfile<CBcdAztecData>(*this, kAztecSection, kAztecFields);
    // The default layer count follows the symbol type as read.
    SymbolSize =
        LxProfile::Instance().GetProfileInt(kAztecSection, QStringLiteral("SymbolSize"), AztecDefaultSymbolSize(Model));
    KeepInRange();
}

void CBcdAztecData::SaveProfile() const
{
    RecordFields::SaveProfile<CBcdAztecData>(*this, kAztecSection, kAztecFields);
}

void CBcdAztecData::Serialize(CArchive& ar)
{
    // Runs in both directions. Archive values go by their place numbers, not by the order of the
    // rows, so a changed number would misread existing archives.
    RecordFields::Serialize<CBcdAztecData>(ar, *this, kAztecFields);
    if (ar.IsLoading())
        KeepInRange();
}

// The table is split in two so that the character removal and structured append attributes come
// between its parts. A row added before the append settings with an XML name needs
// kAztecLeadingRows adjusted.
void CBcdAztecData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:azteccodeStyle");
    const LxXmlElement e = storing ? package->CreateElement(name, parent) : GetChildElement(name, parent, 0);
    const std::span<const RecordField<CBcdAztecData>> rows(kAztecFields);
    RecordFields::XmlAttributes(e, storing, *this, rows.first(kAztecLeadingRows));
    if (storing) {
        WriteBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
        WriteBcdJointAttributes(e, Append, &AppendBlocksAuto, AppendBlocks, AppendSpace, AppendVert);
    } else {
        // The automatic flag has no attribute of its own. Storing leaves out symbolSize when the
        // flag is set, and reading takes a missing one as 0, which sets the flag again; symbolSize
        // 7 clears it. This must come before KeepInRange, which would otherwise judge the 0 by an
        // outdated flag.
        SymbolSizeAutoMinimize = SymbolSize == 0 ? 1 : 0;
        ReadBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
        // 26 is the most symbols in a series, the same limit as in the AppendBlocks row.
        ReadBcdJointAttributes(e, Append, &AppendBlocksAuto, AppendBlocks, 26, AppendSpace, AppendVert);
    }
    // Of the remaining rows only MessageID has an XML name, and it is written only while Append is
    // on.
    RecordFields::XmlAttributes(e, storing, *this, rows.subspan(kAztecLeadingRows));
    if (!storing)
        KeepInRange();
}

// Only the upper limit is particular to Aztec; the counting and the copy into output are left to
// the shared length check.
BOOL CheckAztecData(const QByteArray& data, QByteArray& output, BOOL check)
{
    return CheckBcdDataLength(data, output, check, 99632);
}
