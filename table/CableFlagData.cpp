#include "table/CableFlagData.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

#include <numbers>

namespace {
constexpr const char* kFlagKey = "CableFlag";
}  // namespace

void CCableFlagData::LoadProfile()
{
    Dim = ReadProfileInt(kFlagKey, "Dim", 170);
    FlagLen = ReadProfileInt(kFlagKey, "FlagLen", -1);
    FlagLayout = ReadProfileInt(kFlagKey, "FlagLayout", 1);
    Orientation = ReadProfileInt(kFlagKey, "Orientation", 0);
    FontSize = ReadProfileInt(kFlagKey, "FontSize", 240);
}

void CCableFlagData::SaveProfile() const
{
    WriteProfileInt(kFlagKey, "Dim", Dim);
    WriteProfileInt(kFlagKey, "FlagLen", FlagLen);
    WriteProfileInt(kFlagKey, "FlagLayout", FlagLayout);
    WriteProfileInt(kFlagKey, "Orientation", Orientation);
    WriteProfileInt(kFlagKey, "FontSize", FontSize);
}

void CCableFlagData::Serialize(CArchive& ar)
{
    ExchangeInts(ar, {&Dim, &FlagLen, &FlagLayout, &Orientation, &FontSize});
}

void CCableFlagData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing)
{
    const QString name = QStringLiteral("cable:cableflag");
    if (storing) {
        LxXmlElement e = package ? package->CreateElement(name, parent) : LxXmlElement();
        if (!e)
            return;
        SetStringAttribute(QStringLiteral("diameter"), FormatLength(Dim), e);
        SetStringAttribute(QStringLiteral("flagLength"), FormatLength(FlagLen), e);
        SetBoolAttribute(QStringLiteral("layout"), FlagLayout, e);
        SetBoolAttribute(QStringLiteral("orientation"), Orientation, e);
        SetStringAttribute(QStringLiteral("fontSize"), FormatLength(FontSize), e);
        return;
    }
    LxXmlElement e = GetChildElement(name, parent, 0);
    if (!e)
        return;
    Dim = ReadLengthAttribute("diameter", e, 170);
    FlagLen = ReadLengthAttribute("flagLength", e, 864);
    FlagLayout = GetBoolAttribute(QStringLiteral("layout"), e, TRUE);
    Orientation = GetBoolAttribute(QStringLiteral("orientation"), e, FALSE);
    FontSize = ReadLengthAttribute("fontSize", e, 240);
}

int32_t CCableFlagData::GetFlagCenter() const
{
    return int32_t(int64_t(kWrapAllowance + double(uint32_t(Dim)) * std::numbers::pi));
}

BOOL CCableFlagData::WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                                  LxProfileCounters* counters)
{
    if (!counters || !write)
        return FALSE;
    return WriteIniKeys(iniFile, section,
                        {{"FontSize", Unsigned(FontSize)},
                         {"Orientation", Signed(Orientation)},
                         {"FlagLayout", Signed(FlagLayout)},
                         {"FlagLength", Unsigned(FlagLen)},
                         {"FlagCenter", Signed(GetFlagCenter())}})
               ? TRUE
               : FALSE;
}
