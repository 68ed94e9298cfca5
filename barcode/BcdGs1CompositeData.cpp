/*
 * Stores the GS1 Composite settings, checks two-part composite data and computes the symbol's
 * extent. The settings travel through one field table to the profile, the archive and the XML,
 * with a range step after each load. The data check splits the text at the first CR, sends each
 * half through the check of its own symbology, and joins the results again. The extent relies on
 * counts that a build leaves in `work`, so it is meaningful only after one.
 */
#include "barcode/BcdGs1CompositeData.h"

#include "barcode/BcdPdf417Data.h"
#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/RecordField.h"
#include "platform/Archive.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Names the profile section under which LoadProfile and SaveProfile both work; a change would
// leave existing settings unread.
const QString kCompositeSection = QStringLiteral("Objects\\Barcode\\Gs1Composite");
const QString kCompositeModelNames = QStringLiteral(
    "GS1DatabarOmniCCA,GS1DatabarOmniCCB,GS1DatabarTruncatedCCA,GS1DatabarTruncatedCCB,GS1DatabarStackedCCA,"
    "GS1DatabarStackedCCB,GS1DatabarStackedOmniCCA,GS1DatabarStackedOmniCCB,GS1DatabarLimitedCCA,"
    "GS1DatabarLimitedCCB,GS1DatabarExpandedCCA,GS1DatabarExpandedCCB,GS1DatabarExpandedStackedCCA,"
    "GS1DatabarExpandedStackedCCB,EAN13CCA,EAN13CCB,EAN8CCA,EAN8CCB,UPCACCA,UPCACCB,UPCECCA,UPCECCB,GS1128CCA,"
    "GS1128CCB,GS1128CCC");

// The linear protocol of the composite kinds 14-24: EAN-13, EAN-8, UPC-A, UPC-E, EAN-128.
int CompositeLinearProtocol(int kind)
{
    // One entry for each kind from 14 on, with a kind's variants side by side: kind 18 takes index
    // 4 and gives 2, UPC-A. The index is not tested here, so callers must have limited the kind to
    // 14-24.
    static constexpr int kProtocols[] = {4, 4, 5, 5, 2, 2, 3, 3, 8, 8, 8};
    return kProtocols[kind - 14];
}

int ClampExtent(long long v)
{
    // The extent is summed in 64 bits; an oversized result stops at the limit of int and does not
    // wrap to a negative size.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

// The attributes in the order they are written; the profile and archive values by their places.
const RecordField<CBcdGs1CompositeData> kCompositeFields[] = {
    {.member = &CBcdGs1CompositeData::Model,
     .profile = {"Model", 0, 1},
     .xml = {"model", FieldAttr::Enum, 0, &kCompositeModelNames},
     .archive = {1},
     .range = {0, 24, 0}},
    {.member = &CBcdGs1CompositeData::Margin,
     .profile = {"Margin", 1, 2},
     .xml = {"margin", FieldAttr::Bool, TRUE},
     .archive = {2}},
    {.member = &CBcdGs1CompositeData::RemoveParenthesis,
     .profile = {"RemoveParenthesis", 1, 3},
     .xml = {"removeParentheses", FieldAttr::Bool, TRUE},
     .archive = {3}},
    {.member = &CBcdGs1CompositeData::Auto01,
     .profile = {"Auto01", 1, 4},
     .xml = {"autoAdd01", FieldAttr::Bool, TRUE},
     .archive = {4}},
    {.member = &CBcdGs1CompositeData::Length,
     .profile = {"Length", 10, 5},
     .xml = {"lengths", FieldAttr::Int, 10},
     .archive = {5}},
    {.member = &CBcdGs1CompositeData::LengthAuto,
     .profile = {"LengthAuto", 1, 6},
     .xml = {"autoLengths", FieldAttr::Bool, TRUE},
     .archive = {6}},
    {.member = &CBcdGs1CompositeData::ZeroFill,
     .profile = {"ZeroFill", 0, 7},
     .xml = {"zeroFill", FieldAttr::Bool, FALSE},
     .archive = {7}},
    {.member = &CBcdGs1CompositeData::ExpColum,
     .profile = {"ExpColum", 4, 8},
     .xml = {"column", FieldAttr::Int, 4},
     .archive = {8}},
    {.member = &CBcdGs1CompositeData::Width,
     .profile = {"Width", 1, 9},
     .xml = {"barWidth", FieldAttr::BarWidthIndex, 1},
     .archive = {9},
     .range = {0, 3, 1}},
    {.member = &CBcdGs1CompositeData::Aspect,
     .profile = {"Aspect", 3, 12},
     .xml = {"aspect", FieldAttr::Int, 3},
     .archive = {10},
     .range = {1, 4, 3}},
    {.member = &CBcdGs1CompositeData::Align,
     .profile = {"Align", 1, 11},
     .xml = {"humanReadableAlignment", FieldAttr::Enum, 1, &kBcdAlignNames},
     .archive = {12},
     .range = {0, 3, 1}},
    {.member = &CBcdGs1CompositeData::Char,
     .profile = {"Char", 1, 10},
     .xml = {"humanReadable", FieldAttr::Bool, TRUE},
     .archive = {11}},
};

}  // namespace

int CompositeRowStep(int index)
{
    static constexpr int kRowSteps[4] = {6, 8, 12, 16};
    return kRowSteps[index >= 0 && index <= 3 ? index : 1];
}

BOOL SplitCompositeData(const QByteArray& data, QByteArray& linear, QByteArray& composite)
{
    // Only the first CR divides the data; any later one stays in the two-dimensional part.
    const qsizetype cr = data.indexOf('\r');
    if (cr < 0)
        return FALSE;
    linear = data.left(cr);
    // Skips two bytes, the CR and the one after it: in "0112345\r\nABC" the CR is at 7 and the
    // second part starts at 9. The test covers data that ends right at the CR, which gives an
    // empty part and so FALSE.
    composite = cr + 2 <= data.size() ? data.mid(cr + 2) : QByteArray();
    return !linear.isEmpty() && !composite.isEmpty() ? TRUE : FALSE;
}

void CBcdGs1CompositeData::LoadProfile()
{
    RecordFields::LoadProfile<CBcdGs1CompositeData>(*this, kCompositeSection, kCompositeFields);
    RecordFields::KeepInRange<CBcdGs1CompositeData>(*this, kCompositeFields);
}

void CBcdGs1CompositeData::SaveProfile() const
{
    RecordFields::SaveProfile<CBcdGs1CompositeData>(*this, kCompositeSection, kCompositeFields);
}

void CBcdGs1CompositeData::Serialize(CArchive& ar)
{
    // The archive has its own numbering: Aspect is 10, Char 11 and Align 12, against 12, 10 and 11
    // in the profile.
    RecordFields::Serialize<CBcdGs1CompositeData>(ar, *this, kCompositeFields);
    if (ar.IsLoading())
        RecordFields::KeepInRange<CBcdGs1CompositeData>(*this, kCompositeFields);
}

void CBcdGs1CompositeData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:gs1compositeStyle");
    const LxXmlElement e = storing ? package->CreateElement(name, parent) : GetChildElement(name, parent, 0);
    RecordFields::XmlAttributes<CBcdGs1CompositeData>(e, storing, *this, kCompositeFields);
    // Limited to reading, where attribute values come from outside the object.
    if (!storing)
        RecordFields::KeepInRange<CBcdGs1CompositeData>(*this, kCompositeFields);
}

BOOL CBcdGs1CompositeData::CheckData(const QByteArray& data, QByteArray& output, BOOL check, int kind, BOOL auto01,
                                     const BcdPrepareLinearFn& prepareLinear) const
{
    QByteArray linear, composite;
    // The kind is tested first because both branches below derive an index from it.
    if (kind < 0 || kind > 24 || !SplitCompositeData(data, linear, composite))
        return FALSE;
    QByteArray checkedLinear;
    if (kind <= 13) {
        // The DataBar check takes the mark as a single byte, so the token is folded for the call
        // and spelled out again in the result.
        linear.replace("[FNC1]", "\xD1");
        // Kinds come in pairs that differ only in CC-A or CC-B, so halving gives the DataBar type:
        // kinds 4 and 5 both give 2. The flag is the caller's `auto01`, not the member Auto01.
        if (!CheckRssData(linear, checkedLinear, kind / 2, auto01))
            return FALSE;
        checkedLinear.replace('\xD1', "[FNC1]");
    } else if (!prepareLinear || !prepareLinear(CompositeLinearProtocol(kind), linear, checkedLinear)) {
        return FALSE;
    }
    QByteArray checkedComposite;
    // `check` reaches only this half; the linear half is checked whatever its value.
    if (!CheckPdf417Data(composite, checkedComposite, check))
        return FALSE;
    // Written only once both halves have passed, so a failed check leaves `output` untouched. The
    // CR LF lets SplitCompositeData take the result apart again.
    output = checkedLinear + "\r\n" + checkedComposite;
    return TRUE;
}

int CBcdGs1CompositeData::GetSymbolExtent(int n, int index, double module) const
{
    const long long base = RssExtentBase(Margin, module);
    // The step is cut to a whole number before it is multiplied, so the lost fraction counts for
    // each module: a step of 12.6 becomes 12, and 95 modules take 1140, not 1197.
    const long long step = (long long)std::trunc(RssModuleStep(index) * module / 2);
    // The cast makes the additions and the product 64-bit, so large counts cannot overflow int
    // before the clamp.
    const long long linear = base + ((long long)n + work[1]) * step;
    // With counts of 100 and 4 in work[0] and work[2] and bar-width index 1, this part takes 104 *
    // 8 = 832 beyond the base.
    const long long twoDimensional = base + ((long long)work[0] + work[2]) * CompositeRowStep(index);
    return ClampExtent(std::max(linear, twoDimensional));
}
