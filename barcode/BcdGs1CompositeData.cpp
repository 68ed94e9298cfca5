#include "barcode/BcdGs1CompositeData.h"

#include "barcode/BcdPdf417Data.h"
#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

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
    static constexpr int kProtocols[] = {4, 4, 5, 5, 2, 2, 3, 3, 8, 8, 8};
    return kProtocols[kind - 14];
}

int ClampExtent(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

// The profile values in the order they are read and written.
const BcdProfileEntry<CBcdGs1CompositeData> kCompositeProfile[] = {
    {"Model", &CBcdGs1CompositeData::Model, nullptr, 0},
    {"Margin", &CBcdGs1CompositeData::Margin, nullptr, 1},
    {"RemoveParenthesis", &CBcdGs1CompositeData::RemoveParenthesis, nullptr, 1},
    {"Auto01", &CBcdGs1CompositeData::Auto01, nullptr, 1},
    {"Length", &CBcdGs1CompositeData::Length, nullptr, 10},
    {"LengthAuto", &CBcdGs1CompositeData::LengthAuto, nullptr, 1},
    {"ZeroFill", &CBcdGs1CompositeData::ZeroFill, nullptr, 0},
    {"ExpColum", &CBcdGs1CompositeData::ExpColum, nullptr, 4},
    {"Width", &CBcdGs1CompositeData::Width, nullptr, 1},
    {"Char", &CBcdGs1CompositeData::Char, nullptr, 1},
    {"Align", &CBcdGs1CompositeData::Align, nullptr, 1},
    {"Aspect", &CBcdGs1CompositeData::Aspect, nullptr, 3},
};

}  // namespace

int CompositeRowStep(int index)
{
    static constexpr int kRowSteps[4] = {6, 8, 12, 16};
    return kRowSteps[index >= 0 && index <= 3 ? index : 1];
}

BOOL SplitCompositeData(const QByteArray& data, QByteArray& linear, QByteArray& composite)
{
    const qsizetype cr = data.indexOf('\r');
    if (cr < 0)
        return FALSE;
    linear = data.left(cr);
    composite = cr + 2 <= data.size() ? data.mid(cr + 2) : QByteArray();
    return !linear.isEmpty() && !composite.isEmpty() ? TRUE : FALSE;
}

void CBcdGs1CompositeData::KeepInRange()
{
    Model = BcdValueOrDefault(Model, 0, 24, 0);
    Width = BcdValueOrDefault(Width, 0, 3, 1);
    Align = BcdValueOrDefault(Align, 0, 3, 1);
    Aspect = BcdValueOrDefault(Aspect, 1, 4, 3);
}

void CBcdGs1CompositeData::LoadProfile()
{
    LoadBcdProfile<CBcdGs1CompositeData>(*this, kCompositeSection, kCompositeProfile);
    KeepInRange();
}

void CBcdGs1CompositeData::SaveProfile() const
{
    SaveBcdProfile<CBcdGs1CompositeData>(*this, kCompositeSection, kCompositeProfile);
}

void CBcdGs1CompositeData::Serialize(CArchive& ar)
{
    SerializeBcdInts(ar, {&Model, &Margin, &RemoveParenthesis, &Auto01, &Length, &LengthAuto, &ZeroFill, &ExpColum,
                          &Width, &Aspect, &Char, &Align});
    if (ar.IsLoading())
        KeepInRange();
}

void CBcdGs1CompositeData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:gs1compositeStyle");
    if (storing) {
        const LxXmlElement e = package->CreateElement(name, parent);
        SetEnumAttribute(QStringLiteral("model"), Model, e, kCompositeModelNames);
        SetBoolAttribute(QStringLiteral("margin"), Margin, e);
        SetBoolAttribute(QStringLiteral("removeParentheses"), RemoveParenthesis, e);
        SetBoolAttribute(QStringLiteral("autoAdd01"), Auto01, e);
        SetIntAttribute(QStringLiteral("lengths"), Length, e);
        SetBoolAttribute(QStringLiteral("autoLengths"), LengthAuto, e);
        SetBoolAttribute(QStringLiteral("zeroFill"), ZeroFill, e);
        SetIntAttribute(QStringLiteral("column"), ExpColum, e);
        WriteBcdIndexBarWidth(e, Width);
        SetIntAttribute(QStringLiteral("aspect"), Aspect, e);
        SetEnumAttribute(QStringLiteral("humanReadableAlignment"), Align, e, kBcdAlignNames);
        SetBoolAttribute(QStringLiteral("humanReadable"), Char, e);
        return;
    }
    const LxXmlElement e = GetChildElement(name, parent, 0);
    Model = GetEnumAttribute(QStringLiteral("model"), e, kCompositeModelNames, 0);
    Margin = GetBoolAttribute(QStringLiteral("margin"), e, TRUE);
    RemoveParenthesis = GetBoolAttribute(QStringLiteral("removeParentheses"), e, TRUE);
    Auto01 = GetBoolAttribute(QStringLiteral("autoAdd01"), e, TRUE);
    Length = GetIntAttribute(QStringLiteral("lengths"), e, 10);
    LengthAuto = GetBoolAttribute(QStringLiteral("autoLengths"), e, TRUE);
    ZeroFill = GetBoolAttribute(QStringLiteral("zeroFill"), e, FALSE);
    ExpColum = GetIntAttribute(QStringLiteral("column"), e, 4);
    Width = ReadBcdIndexBarWidth(e);
    Aspect = GetIntAttribute(QStringLiteral("aspect"), e, 3);
    Align = GetEnumAttribute(QStringLiteral("humanReadableAlignment"), e, kBcdAlignNames, 1);
    Char = GetBoolAttribute(QStringLiteral("humanReadable"), e, TRUE);
    KeepInRange();
}

BOOL CBcdGs1CompositeData::CheckData(const QByteArray& data, QByteArray& output, BOOL check, int kind, BOOL auto01,
                                     const BcdPrepareLinearFn& prepareLinear) const
{
    QByteArray linear, composite;
    if (kind < 0 || kind > 24 || !SplitCompositeData(data, linear, composite))
        return FALSE;
    QByteArray checkedLinear;
    if (kind <= 13) {
        linear.replace("[FNC1]", "\xD1");
        if (!CheckRssData(linear, checkedLinear, kind / 2, auto01))
            return FALSE;
        checkedLinear.replace('\xD1', "[FNC1]");
    } else if (!prepareLinear || !prepareLinear(CompositeLinearProtocol(kind), linear, checkedLinear)) {
        return FALSE;
    }
    QByteArray checkedComposite;
    if (!CheckPdf417Data(composite, checkedComposite, check))
        return FALSE;
    output = checkedLinear + "\r\n" + checkedComposite;
    return TRUE;
}

int CBcdGs1CompositeData::GetSymbolExtent(int n, int index, double module) const
{
    const long long base = RssExtentBase(Margin, module);
    const long long step = (long long)std::trunc(RssModuleStep(index) * module / 2);
    const long long linear = base + ((long long)n + work[1]) * step;
    const long long twoDimensional = base + ((long long)work[0] + work[2]) * CompositeRowStep(index);
    return ClampExtent(std::max(linear, twoDimensional));
}
