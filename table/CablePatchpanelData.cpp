#include "table/CablePatchpanelData.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

namespace {
constexpr const char* kPatchKey = "PatchPanel";
const QString kPatchSeparators = QStringLiteral("NONE,TIC,DASH,LINE,BOLD,FRAME");
}  // namespace

void CCablePatchpanelData::LoadProfile()
{
    BlockLen = ReadProfileInt(kPatchKey, "BlockLen", 425);
    BlockNum = ValidBlockNum(ReadProfileInt(kPatchKey, "BlockNum", 4));
    Orientation = ReadProfileInt(kPatchKey, "Orientation", 0);
    Separator = ReadProfileInt(kPatchKey, "Separator", TIC);
    FontSize = ReadProfileInt(kPatchKey, "FontSize", 240);
}

void CCablePatchpanelData::SaveProfile() const
{
    WriteProfileInt(kPatchKey, "BlockLen", BlockLen);
    WriteProfileInt(kPatchKey, "BlockNum", BlockNum);
    WriteProfileInt(kPatchKey, "Orientation", Orientation);
    WriteProfileInt(kPatchKey, "Separator", Separator);
    WriteProfileInt(kPatchKey, "FontSize", FontSize);
}

void CCablePatchpanelData::Serialize(CArchive& ar)
{
    // The six fields, the fifty multipliers, then the reserved integer.
    int32_t* const fields[] = {&BlockLen, &BlockNum, &Separator, &Reverse, &Orientation, &FontSize};
    if (ar.IsStoring()) {
        for (const int32_t* field : fields)
            ar << LONG(*field);
        for (int32_t m : Multipliers)
            ar << LONG(m);
        ar << LONG(0);
        return;
    }
    for (int32_t* field : fields) {
        LONG value = 0;
        ar >> value;
        *field = value;
    }
    BlockNum = ValidBlockNum(BlockNum);
    for (int32_t& m : Multipliers) {
        LONG value = 0;
        ar >> value;
        m = ValidMultiplier(value);
    }
    LONG reserved = 0;
    ar >> reserved;
}

void CCablePatchpanelData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    const QString name = QStringLiteral("cable:patchpanel");
    if (storing) {
        LxXmlElement e = package ? package->CreateElement(name, parent) : LxXmlElement();
        if (!e)
            return;
        SetStringAttribute(QStringLiteral("blocklength"), FormatLength(BlockLen), e);
        SetIntAttribute(QStringLiteral("blocknumber"), BlockNum, e);
        SetEnumAttribute(QStringLiteral("separator"), Separator, e, kPatchSeparators);
        SetBoolAttribute(QStringLiteral("reverse"), Reverse, e);
        SetBoolAttribute(QStringLiteral("orientation"), Orientation, e);
        SetStringAttribute(QStringLiteral("fontSize"), FormatLength(FontSize), e);
        SetIntArrayAttribute(QStringLiteral("multipliers"), Multipliers.data(), kMaxBlocks, e);
        return;
    }
    LxXmlElement e = GetChildElement(name, parent, 0);
    if (!e)
        return;
    BlockLen = ReadLengthAttribute("blocklength", e, 425);
    BlockNum = ValidBlockNum(GetIntAttribute(QStringLiteral("blocknumber"), e, 4));
    Separator = GetEnumAttribute(QStringLiteral("separator"), e, kPatchSeparators, TIC);
    Reverse = GetBoolAttribute(QStringLiteral("reverse"), e, FALSE);
    Orientation = GetBoolAttribute(QStringLiteral("orientation"), e, FALSE);
    FontSize = ReadLengthAttribute("fontSize", e, 240);
    std::array<int, kMaxBlocks> read{};
    GetIntArrayAttribute(QStringLiteral("multipliers"), e, read.data(), kMaxBlocks, kMinMultiplier);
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
    for (int i = 0; i < BlockNum && i < kMaxBlocks; ++i) {
        if (i > 0)
            multipliers += u',';
        multipliers += QString::number(Multipliers[size_t(i)]);
    }
    return WriteIniKeys(iniFile, section,
                        {{"FontSize", Unsigned(FontSize)},
                         {"Orientation", Signed(Orientation)},
                         {"BlockNum", Unsigned(BlockNum)},
                         {"BlockLength", Unsigned(BlockLen)},
                         {"Separator", Signed(Separator)},
                         {"Reverse", Signed(Reverse)},
                         {"Multipliers", multipliers}})
               ? TRUE
               : FALSE;
}
