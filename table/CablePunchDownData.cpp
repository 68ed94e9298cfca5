/*
 * Stores and loads the punch-down settings through one field table that serves the profile, the
 * archive, the package XML and the INI export, and works out the number of columns from those
 * settings. A field added to the table reaches all four forms.
 */
#include "table/CablePunchDownData.h"

namespace {
constexpr const char* kPunchKey = "PunchDown";
// The order must match the Sequence values 0 to 2.
const QString kPunchSequences = QStringLiteral("NONE,HORIZONTAL,BACKBONE");

// BlockType is checked by ValidBlockType, which accepts 0, so GetColumnCount has to cope with that
// value.
const RecordField<CCablePunchDownData> kPunchDownFields[] = {
    {&CCablePunchDownData::BlockType,
     {"BlockType", 4, 1},
     {"blockType", FieldAttr::Int, 4},
     {"BlockType", 2},
     &CCablePunchDownData::ValidBlockType},
    {&CCablePunchDownData::SequenceType,
     {"SequenceType", CCablePunchDownData::NONE, 2},
     {"sequenceType", FieldAttr::Enum, CCablePunchDownData::NONE, &kPunchSequences},
     {"SequenceType", 3}},
    // Exported only with a sequence.
    {&CCablePunchDownData::StartValue,
     {},
     {"startValue", FieldAttr::Int, 1},
     {"StartValue", 4},
     nullptr,
     nullptr,
     [](const CCablePunchDownData& d) { return d.SequenceType != CCablePunchDownData::NONE; }},
    {&CCablePunchDownData::FontSize, {"FontSize", 240, 3}, {"fontSize", FieldAttr::Length, 240}, {"FontSize", 1, true}},
};
}  // namespace

void CCablePunchDownData::LoadProfile()
{
    LoadFields<CCablePunchDownData>(*this, kPunchKey, kPunchDownFields);
}

void CCablePunchDownData::SaveProfile() const
{
    SaveFields<CCablePunchDownData>(*this, kPunchKey, kPunchDownFields);
}

void CCablePunchDownData::Serialize(CArchive& ar)
{
    SerializeFields<CCablePunchDownData>(ar, *this, kPunchDownFields);
}

void CCablePunchDownData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    XmlFields<CCablePunchDownData>(package, parent, storing, QStringLiteral("cable:punchdown"), *this,
                                   kPunchDownFields);
}

// Whole blocks only: block type 4 gives 25 / 4 = 6 columns, one per block, while a backbone gets
// one per position in those blocks, 6 * 4 = 24.
int CCablePunchDownData::GetColumnCount() const
{
    // This also keeps a block type of 0 out of the divisions below.
    if (BlockType <= 0 || BlockType > kMaxBlockType)
        return SequenceType == BACKBONE ? kPositions : 1;
    return SequenceType == BACKBONE ? kPositions / BlockType * BlockType : kPositions / BlockType;
}

BOOL CCablePunchDownData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                       LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    return WriteIniFields<CCablePunchDownData>(*this, iniFile, section, kPunchDownFields) ? TRUE : FALSE;
}
