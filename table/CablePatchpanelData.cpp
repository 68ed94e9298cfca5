/*
 * Stores and loads the patch-panel settings in four forms: profile, archive, package XML and INI
 * export. One table, kPatchFields, describes the plain fields, and each method hands it to the
 * shared helper of its form. The multipliers are an array outside that table, so the methods deal
 * with them separately, after the fields. What is read from an archive or from XML passes through
 * ValidMultiplier.
 */
#include "table/CablePatchpanelData.h"

#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

namespace {
constexpr const char* kPatchKey = "PatchPanel";
// The order must match SeparatorKind, from NONE as 0 to FRAME as 5.
const QString kPatchSeparators = QStringLiteral("NONE,TIC,DASH,LINE,BOLD,FRAME");

// The multipliers follow the fields in every form.
const RecordField<CCablePatchpanelData> kPatchFields[] = {
    {&CCablePatchpanelData::BlockLen,
     {"BlockLen", 425, 1},
     {"blocklength", FieldAttr::Length, 425},
     {"BlockLength", 4, true}},
    {&CCablePatchpanelData::BlockNum,
     {"BlockNum", 4, 2},
     {"blocknumber", FieldAttr::Int, 4},
     {"BlockNum", 3, true},
     &CCablePatchpanelData::ValidBlockNum},
    {&CCablePatchpanelData::Separator,
     {"Separator", CCablePatchpanelData::TIC, 4},
     {"separator", FieldAttr::Enum, CCablePatchpanelData::TIC, &kPatchSeparators},
     {"Separator", 5}},
    {&CCablePatchpanelData::Reverse, {}, {"reverse", FieldAttr::Bool, FALSE}, {"Reverse", 6}},
    {&CCablePatchpanelData::Orientation,
     {"Orientation", 0, 3},
     {"orientation", FieldAttr::Bool, FALSE},
     {"Orientation", 2}},
    {&CCablePatchpanelData::FontSize,
     {"FontSize", 240, 5},
     {"fontSize", FieldAttr::Length, 240},
     {"FontSize", 1, true}},
};
}  // namespace

// The multipliers have no entry in the table, so loading the profile leaves them as they are.
void CCablePatchpanelData::LoadProfile()
{
    LoadFields<CCablePatchpanelData>(*this, kPatchKey, kPatchFields);
}

void CCablePatchpanelData::SaveProfile() const
{
    SaveFields<CCablePatchpanelData>(*this, kPatchKey, kPatchFields);
}

void CCablePatchpanelData::Serialize(CArchive& ar)
{
    SerializeFields<CCablePatchpanelData>(ar, *this, kPatchFields, Multipliers);
    // Checked only after a read; storing writes the values unchanged. A value out of range becomes
    // the minimum, not the nearest limit: 96 turns into 10, not 95.
    if (!ar.IsStoring()) {
        for (int32_t& m : Multipliers)
            m = ValidMultiplier(m);
    }
}

void CCablePatchpanelData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    LxXmlElement e = XmlFields<CCablePatchpanelData>(package, parent, storing, QStringLiteral("cable:patchpanel"),
                                                     *this, kPatchFields);
    // Without the element the multipliers keep their present values.
    if (!e)
        return;
    const QString multipliers = QStringLiteral("multipliers");
    if (storing) {
        SetIntArrayAttribute(multipliers, Multipliers.data(), kMaxBlocks, e);
        return;
    }
    // Read into a zeroed buffer first, so that only checked values reach Multipliers. An entry
    // left at 0 ends up as 10.
    std::array<int, kMaxBlocks> read{};
    GetIntArrayAttribute(multipliers, e, read.data(), kMaxBlocks, kMinMultiplier);
    for (size_t i = 0; i < read.size(); ++i)
        Multipliers[i] = ValidMultiplier(read[i]);
}

BOOL CCablePatchpanelData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                        LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    // Empty, not null: a null value would delete the key.
    QString multipliers = QStringLiteral("");
    // Only the blocks in use are listed, unlike in the XML, which gets all 50. The defaults give
    // "10,10,10,10". The second bound keeps the index inside the array if BlockNum is larger than
    // it.
    for (int i = 0; i < BlockNum && i < kMaxBlocks; ++i) {
        if (i > 0)
            multipliers += u',';
        multipliers += QString::number(Multipliers[size_t(i)]);
    }
    return WriteIniFields<CCablePatchpanelData>(*this, iniFile, section, kPatchFields, {{"Multipliers", multipliers}})
               ? TRUE
               : FALSE;
}
