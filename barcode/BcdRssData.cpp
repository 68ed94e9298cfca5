#include "barcode/BcdRssData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

#include <climits>
#include <cmath>

namespace {

const QString kRssSection = QStringLiteral("Objects\\Barcode\\RSS");
const QString kRssModelNames = QStringLiteral(
    "RSS14Standard,RSS14Truncated,RSS14Stacked,RSS14StackedOmini,RSSLimited,RSSExpanded,RSSExpandedStacked");

bool IsRssExpandedChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '!' ||
           c == '"' || (c >= '%' && c <= '/') || (c >= ':' && c <= '?') || c == '_' || c == 0xD1;
}

// The profile values in the order they are read and written.
const BcdProfileEntry<CBcdRssData> kRssProfile[] = {
    {"Model", &CBcdRssData::Model, nullptr, 0},   {"Length", &CBcdRssData::Length, nullptr, 10},
    {"Width", &CBcdRssData::Width, nullptr, 1},   {"Align", &CBcdRssData::Align, nullptr, 1},
    {"Char", &CBcdRssData::Char, nullptr, 1},     {"LengthAuto", &CBcdRssData::LengthAuto, nullptr, 1},
    {"Margin", &CBcdRssData::Margin, nullptr, 1}, {"ExpColum", &CBcdRssData::ExpColum, nullptr, 4},
    {"Auto01", &CBcdRssData::Auto01, nullptr, 1},
};

}  // namespace

int RssModuleStep(int index)
{
    static constexpr int kSteps[4] = {3, 4, 6, 8};
    return kSteps[index >= 0 && index <= 3 ? index : 1];
}

int RssExtentBase(BOOL margin, double module)
{
    return int(std::trunc(module * (margin ? 92 : 2)));
}

void CBcdRssData::KeepInRange()
{
    Model = BcdValueOrDefault(Model, 0, 6, 0);
    Width = BcdValueOrDefault(Width, 0, 3, 1);
    Align = BcdValueOrDefault(Align, 0, 3, 1);
}

void CBcdRssData::LoadProfile()
{
    LoadBcdProfile<CBcdRssData>(*this, kRssSection, kRssProfile);
    KeepInRange();
}

void CBcdRssData::SaveProfile() const
{
    SaveBcdProfile<CBcdRssData>(*this, kRssSection, kRssProfile);
}

void CBcdRssData::Serialize(CArchive& ar)
{
    SerializeBcdInts(ar, {&Auto01, &Margin, &Model, &Length, &Width, &Align, &Char, &LengthAuto, &ExpColum});
    if (ar.IsLoading())
        KeepInRange();
}

void CBcdRssData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:rssStyle");
    if (storing) {
        const LxXmlElement e = package->CreateElement(name, parent);
        SetEnumAttribute(QStringLiteral("model"), Model, e, kRssModelNames);
        SetBoolAttribute(QStringLiteral("margin"), Margin, e);
        SetBoolAttribute(QStringLiteral("autoLengths"), LengthAuto, e);
        SetIntAttribute(QStringLiteral("lengths"), Length, e);
        WriteBcdIndexBarWidth(e, Width);
        SetIntAttribute(QStringLiteral("column"), ExpColum, e);
        SetBoolAttribute(QStringLiteral("humanReadable"), Char, e);
        SetEnumAttribute(QStringLiteral("humanReadableAlignment"), Align, e, kBcdAlignNames);
        SetBoolAttribute(QStringLiteral("autoAdd01"), Auto01, e);
        return;
    }
    const LxXmlElement e = GetChildElement(name, parent, 0);
    Model = GetEnumAttribute(QStringLiteral("model"), e, kRssModelNames, 0);
    Margin = GetBoolAttribute(QStringLiteral("margin"), e, TRUE);
    LengthAuto = GetBoolAttribute(QStringLiteral("autoLengths"), e, TRUE);
    Length = GetIntAttribute(QStringLiteral("lengths"), e, 10);
    Width = ReadBcdIndexBarWidth(e);
    ExpColum = GetIntAttribute(QStringLiteral("column"), e, 4);
    Char = GetBoolAttribute(QStringLiteral("humanReadable"), e, TRUE);
    Align = GetEnumAttribute(QStringLiteral("humanReadableAlignment"), e, kBcdAlignNames, 1);
    Auto01 = GetBoolAttribute(QStringLiteral("autoAdd01"), e, TRUE);
    KeepInRange();
}

int CBcdRssData::GetSymbolExtent(int n, int index, double module) const
{
    const long long step = (long long)std::trunc(RssModuleStep(index) * module / 2);
    const long long extent = RssExtentBase(Margin, module) + (long long)n * step;
    return extent > INT_MAX ? INT_MAX : extent < INT_MIN ? INT_MIN : int(extent);
}

BOOL CheckRssData(const QByteArray& data, QByteArray& output, int kind, BOOL auto01)
{
    const bool expanded = kind == 5 || kind == 6;
    BOOL ok = TRUE;
    if (!expanded && !auto01 && !data.startsWith("01"))
        ok = FALSE;
    output.clear();
    for (const char ch : data) {
        const auto c = static_cast<unsigned char>(ch);
        const bool accepted = c == 0xD5 || c == 0xD6 || (expanded ? IsRssExpandedChar(c) : (c >= '0' && c <= '9'));
        if (accepted)
            output += ch;
        else
            ok = FALSE;
    }
    return ok;
}
