#include "barcode/BcdRssData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxProfile.h"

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
    const LxProfile& p = LxProfile::Instance();
    const QString& s = kRssSection;
    Model = p.GetProfileInt(s, QStringLiteral("Model"), 0);
    Length = p.GetProfileInt(s, QStringLiteral("Length"), 10);
    Width = p.GetProfileInt(s, QStringLiteral("Width"), 1);
    Align = p.GetProfileInt(s, QStringLiteral("Align"), 1);
    Char = p.GetProfileInt(s, QStringLiteral("Char"), 1);
    LengthAuto = p.GetProfileInt(s, QStringLiteral("LengthAuto"), 1);
    Margin = p.GetProfileInt(s, QStringLiteral("Margin"), 1);
    ExpColum = p.GetProfileInt(s, QStringLiteral("ExpColum"), 4);
    Auto01 = p.GetProfileInt(s, QStringLiteral("Auto01"), 1);
    KeepInRange();
}

void CBcdRssData::SaveProfile() const
{
    LxProfile& p = LxProfile::Instance();
    const QString& s = kRssSection;
    p.WriteProfileInt(s, QStringLiteral("Model"), Model);
    p.WriteProfileInt(s, QStringLiteral("Length"), Length);
    p.WriteProfileInt(s, QStringLiteral("Width"), Width);
    p.WriteProfileInt(s, QStringLiteral("Align"), Align);
    p.WriteProfileInt(s, QStringLiteral("Char"), Char);
    p.WriteProfileInt(s, QStringLiteral("LengthAuto"), LengthAuto);
    p.WriteProfileInt(s, QStringLiteral("Margin"), Margin);
    p.WriteProfileInt(s, QStringLiteral("ExpColum"), ExpColum);
    p.WriteProfileInt(s, QStringLiteral("Auto01"), Auto01);
}

void CBcdRssData::Serialize(CArchive& ar)
{
    int* const fields[] = {&Auto01, &Margin, &Model, &Length, &Width, &Align, &Char, &LengthAuto, &ExpColum};
    if (ar.IsStoring()) {
        for (const int* v : fields)
            ar << LONG(*v);
        return;
    }
    for (int* v : fields)
        ar >> *v;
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
        // The index itself goes out as tenths of a point.
        SetStringAttribute(QStringLiteral("barWidth"), FormatLength(Width), e);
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
    // A missing width reads "0.8pt", a width of the linear style rather than an index.
    const int width = ParseLength(GetStringAttribute(QStringLiteral("barWidth"), e, QStringLiteral("0.8pt")));
    Width = width >= 0 && width <= 3 ? width : BcdBarWidthIndex(width, 1);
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
