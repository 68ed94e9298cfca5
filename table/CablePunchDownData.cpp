#include "table/CablePunchDownData.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

namespace {
constexpr const char* kPunchKey = "PunchDown";
const QString kPunchSequences = QStringLiteral("NONE,HORIZONTAL,BACKBONE");
}  // namespace

void CCablePunchDownData::LoadProfile()
{
    BlockType = ValidBlockType(ReadProfileInt(kPunchKey, "BlockType", 4));
    SequenceType = ReadProfileInt(kPunchKey, "SequenceType", NONE);
    FontSize = ReadProfileInt(kPunchKey, "FontSize", 240);
}

void CCablePunchDownData::SaveProfile() const
{
    WriteProfileInt(kPunchKey, "BlockType", BlockType);
    WriteProfileInt(kPunchKey, "SequenceType", SequenceType);
    WriteProfileInt(kPunchKey, "FontSize", FontSize);
}

void CCablePunchDownData::Serialize(CArchive& ar)
{
    ExchangeInts(ar, {&BlockType, &SequenceType, &StartValue, &FontSize});
    if (!ar.IsStoring())
        BlockType = ValidBlockType(BlockType);
}

void CCablePunchDownData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    const QString name = QStringLiteral("cable:punchdown");
    if (storing) {
        LxXmlElement e = package ? package->CreateElement(name, parent) : LxXmlElement();
        if (!e)
            return;
        SetIntAttribute(QStringLiteral("blockType"), BlockType, e);
        SetEnumAttribute(QStringLiteral("sequenceType"), SequenceType, e, kPunchSequences);
        SetIntAttribute(QStringLiteral("startValue"), StartValue, e);
        SetStringAttribute(QStringLiteral("fontSize"), FormatLength(FontSize), e);
        return;
    }
    LxXmlElement e = GetChildElement(name, parent, 0);
    if (!e)
        return;
    BlockType = ValidBlockType(GetIntAttribute(QStringLiteral("blockType"), e, 4));
    SequenceType = GetEnumAttribute(QStringLiteral("sequenceType"), e, kPunchSequences, NONE);
    StartValue = GetIntAttribute(QStringLiteral("startValue"), e, 1);
    FontSize = ReadLengthAttribute("fontSize", e, 240);
}

int CCablePunchDownData::GetColumnCount() const
{
    if (BlockType <= 0 || BlockType > kMaxBlockType)
        return SequenceType == BACKBONE ? kPositions : 1;
    return SequenceType == BACKBONE ? kPositions / BlockType * BlockType : kPositions / BlockType;
}

BOOL CCablePunchDownData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                       LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    bool all = WriteIniKeys(
        iniFile, section,
        {{"FontSize", Unsigned(FontSize)}, {"BlockType", Signed(BlockType)}, {"SequenceType", Signed(SequenceType)}});
    if (SequenceType != NONE && !WriteIniKeys(iniFile, section, {{"StartValue", Signed(StartValue)}}))
        all = false;
    return all ? TRUE : FALSE;
}
