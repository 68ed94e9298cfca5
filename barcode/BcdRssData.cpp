/*
 * Keeps the settings of GS1 DataBar symbols in profile, archive and XML through one field table,
 * computes the length of a symbol, and filters the data to encode. Loading from any of the three
 * stores ends with KeepInRange, which matters because Width later selects a module step. The
 * extent combines a base for the margins with a truncated step per module. The data check both
 * cleans the input and reports whether anything was wrong with it.
 */
#include "barcode/BcdRssData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/RecordField.h"
#include "platform/Archive.h"

#include <climits>
#include <cmath>

namespace {

const QString kRssSection = QStringLiteral("Objects\\Barcode\\RSS");
const QString kRssModelNames = QStringLiteral(
    "RSS14Standard,RSS14Truncated,RSS14Stacked,RSS14StackedOmini,RSSLimited,RSSExpanded,RSSExpandedStacked");

// The ranges leave out characters such as '#', '$' and '@'. The parameter is unsigned because a
// signed char holding 0xD1 would be negative and never match.
bool IsRssExpandedChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '!' ||
           c == '"' || (c >= '%' && c <= '/') || (c >= ':' && c <= '?') || c == '_' || c == 0xD1;
}

// The attributes in the order they are written; the profile and archive values by their places.
const RecordField<CBcdRssData> kRssFields[] = {
    {.member = &CBcdRssData::Model,
     .profile = {"Model", 0, 1},
     .xml = {"model", FieldAttr::Enum, 0, &kRssModelNames},
     .archive = {3},
     .range = {0, 6, 0}},
    {.member = &CBcdRssData::Margin,
     .profile = {"Margin", 1, 7},
     .xml = {"margin", FieldAttr::Bool, TRUE},
     .archive = {2}},
    {.member = &CBcdRssData::LengthAuto,
     .profile = {"LengthAuto", 1, 6},
     .xml = {"autoLengths", FieldAttr::Bool, TRUE},
     .archive = {8}},
    {.member = &CBcdRssData::Length,
     .profile = {"Length", 10, 2},
     .xml = {"lengths", FieldAttr::Int, 10},
     .archive = {4}},
    {.member = &CBcdRssData::Width,
     .profile = {"Width", 1, 3},
     .xml = {"barWidth", FieldAttr::BarWidthIndex, 1},
     .archive = {5},
     .range = {0, 3, 1}},
    {.member = &CBcdRssData::ExpColum,
     .profile = {"ExpColum", 4, 8},
     .xml = {"column", FieldAttr::Int, 4},
     .archive = {9}},
    {.member = &CBcdRssData::Char,
     .profile = {"Char", 1, 5},
     .xml = {"humanReadable", FieldAttr::Bool, TRUE},
     .archive = {7}},
    {.member = &CBcdRssData::Align,
     .profile = {"Align", 1, 4},
     .xml = {"humanReadableAlignment", FieldAttr::Enum, 1, &kBcdAlignNames},
     .archive = {6},
     .range = {0, 3, 1}},
    {.member = &CBcdRssData::Auto01,
     .profile = {"Auto01", 1, 9},
     .xml = {"autoAdd01", FieldAttr::Bool, TRUE},
     .archive = {1}},
};

}  // namespace

int RssModuleStep(int index)
{
    static constexpr int kSteps[4] = {3, 4, 6, 8};
    return kSteps[index >= 0 && index <= 3 ? index : 1];
}

// The product is cut to a whole number: a module of 1.5 gives 138 with margin and 3 without.
int RssExtentBase(BOOL margin, double module)
{
    return int(std::trunc(module * (margin ? 92 : 2)));
}

void CBcdRssData::LoadProfile()
{
    RecordFields::LoadProfile<CBcdRssData>(*this, kRssSection, kRssFields);
    RecordFields::KeepInRange<CBcdRssData>(*this, kRssFields);
}

void CBcdRssData::SaveProfile() const
{
    RecordFields::SaveProfile<CBcdRssData>(*this, kRssSection, kRssFields);
}

void CBcdRssData::Serialize(CArchive& ar)
{
    // Model, Width and Align carry a range in the table; Length and ExpColum have none, so code
    // using them must expect odd values from a file.
    RecordFields::Serialize<CBcdRssData>(ar, *this, kRssFields);
    if (ar.IsLoading())
        RecordFields::KeepInRange<CBcdRssData>(*this, kRssFields);
}

void CBcdRssData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:rssStyle");
    const LxXmlElement e = storing ? package->CreateElement(name, parent) : GetChildElement(name, parent, 0);
    RecordFields::XmlAttributes<CBcdRssData>(e, storing, *this, kRssFields);
    if (!storing)
        RecordFields::KeepInRange<CBcdRssData>(*this, kRssFields);
}

int CBcdRssData::GetSymbolExtent(int n, int index, double module) const
{
    // The step is cut to a whole number before it is multiplied, so the loss grows with n. Index 0
    // at module 1 gives 1.5, cut to 1, and 100 modules add 100 rather than 150.
    const long long step = (long long)std::trunc(RssModuleStep(index) * module / 2);
    const long long extent = RssExtentBase(Margin, module) + (long long)n * step;
    // The sum is made in 64 bits and held at the limits of int, so a huge n cannot wrap to a small
    // extent.
    return extent > INT_MAX ? INT_MAX : extent < INT_MIN ? INT_MIN : int(extent);
}

BOOL CheckRssData(const QByteArray& data, QByteArray& output, int kind, BOOL auto01)
{
    const bool expanded = kind == 5 || kind == 6;
    BOOL ok = TRUE;
    // A missing prefix only spoils the answer; the characters are still filtered into the output.
    // Empty data fails here, yet passes when the prefix is added automatically or the kind is
    // expanded.
    if (!expanded && !auto01 && !data.startsWith("01"))
        ok = FALSE;
    output.clear();
    // Filtering goes on after a bad character: "01A2" of kind 0 yields "012" and FALSE.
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
