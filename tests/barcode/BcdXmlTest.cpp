// XML elements of the barcode settings records: the defaults of a missing attribute, the
// family's rules and each record's own edge cases.
#include "BcdTestSupport.h"

#include "barcode/BcdAztecData.h"
#include "barcode/BcdDataMatrixData.h"
#include "barcode/BcdGs1CompositeData.h"
#include "barcode/BcdMaxiCodeData.h"
#include "barcode/BcdPdf417Data.h"
#include "barcode/BcdQrCodeData.h"
#include "barcode/BcdRssData.h"
#include "barcode/BcdStyleData.h"
#include "layout/files/LayoutXml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using XmlAttributes = std::vector<std::pair<const char*, const char*>>;

// A table row for one read. Fields left out of `expected` go unchecked, so a row names just those
// it is about. The flag comes last and has a default: ordinary rows give three values, the "no
// element" rows end in `true`.
template <class R>
struct XmlCase {
    std::string label;
    XmlAttributes attributes;
    // Pointers to int members let one loop check the fields of different records. Text fields do
    // not fit: the rows with removeCharString check the flag and the kind, while the round trips
    // below set the text itself.
    std::vector<std::pair<int R::*, int>> expected;
    bool noElement = false;  // read from a parent without the element
};

// Reads a record from an element with the attributes (or from a parent without the element).
template <class R>
R ReadSettingsElement(const QString& name, const XmlCase<R>& c)
{
    BcdPackage p;
    if (!c.noElement)
        p.Add(name, c.attributes);
    // The 55 makes sure that the 8 expected by a "no element" row comes from the reader and not
    // from the constructor. The `requires` test drops the assignment for a record type without the
    // member.
    R r;
    // Values the reader must replace.
    if constexpr (requires { r.JointSpace; })
        r.JointSpace = 55;
    // The record gets the parent and looks up its own element there, so `name` must be the one the
    // record uses. With another name the reader would find no element and the row would test the
    // defaults. FALSE reads, TRUE writes.
    r.XmlSerialize(&p.package, p.body, FALSE);
    return r;
}

// Each case has its own package and record, so the rows do not depend on their order. EXPECT goes
// on after a mismatch, and one run reports every wrong field under the label of its row.
template <class R>
void CheckSettingsCases(const QString& name, const std::vector<XmlCase<R>>& cases)
{
    for (const XmlCase<R>& c : cases) {
        const R r = ReadSettingsElement(name, c);
        for (const auto& [field, value] : c.expected)
            EXPECT_EQ(r.*field, value) << c.label;
    }
}

// What the record writes: its element's attributes, or nothing for a missing one.
template <class R>
std::optional<QString> WrittenAttribute(R r, const QString& name, const char* attribute)
{
    // The parameter is a copy, so writing cannot change the caller's record. The fresh package
    // holds no earlier element of this name that index 0 could find instead.
    BcdPackage p;
    r.XmlSerialize(&p.package, p.body, TRUE);
    // An attribute that was not written is an empty optional, which differs from an empty text.
    // Comparing it with a text fails, and EXPECT_FALSE on it checks the absence.
    return GetChildElement(name, p.body, 0).Attribute(QString::fromUtf8(attribute));
}

// Written and read back: the archive bytes tell whether every stored field survived.
template <class R>
void ExpectXmlRoundTrip(const R& original, const QString& name)
{
    BcdPackage p;
    R copy = original;
    copy.XmlSerialize(&p.package, p.body, TRUE);
    // `back` starts from the constructor's values, so a lost attribute shows up only where the
    // original differs from the default. Round trips should therefore set fields to unusual
    // values.
    R back;
    back.XmlSerialize(&p.package, p.body, FALSE);
    // Both sides are stored with StoredRecord's default format version, 81. Spaced hex makes the
    // differing byte easy to find in the failure text. A field that the archive does not hold
    // escapes this comparison.
    EXPECT_EQ(StoredRecord(back).toHex(' ').toStdString(), StoredRecord(original).toHex(' ').toStdString())
        << name.toStdString();
}

}  // namespace

// The style takes its element directly, together with the record version 2 that SerializeRecord
// also uses. That is why this test has its own rows and loop instead of CheckSettingsCases, and
// why its "defaults" row is an element without attributes rather than a missing element.
TEST(BcdSettingsXml, StyleAttributes)
{
    using S = CBcdStyleData;
    struct Row {
        const char* label;
        XmlAttributes attributes;
        std::vector<std::pair<int S::*, int>> expected;
    };
    // Width is an index and not a measure: 0.6pt, 0.8pt, 1.2pt and 1.6pt are 0 to 3, and a missing
    // barWidth gives 1, the 0.8pt. A name that is not known reads like a missing attribute, so
    // "EAN99" gives protocol 0 and "MIDDLE" gives alignment 0.
    const std::vector<Row> rows = {
        {"defaults",
         {},
         {{&S::Protocol, 0},
          {&S::Length, 0},
          {&S::ZeroFill, 0},
          {&S::Width, 1},
          {&S::Ratio, 0},
          {&S::Char, 0},
          {&S::Align, 0},
          {&S::CheckDigit, 1},
          {&S::LengthAuto, 1},
          {&S::Margin, 1},
          {&S::SameLengthBar, 0},
          {&S::BearerBar, 1},
          {&S::StartStop, 0},
          {&S::RemoveParenthesis, 1},
          {&S::ExtBarcode, -1}}},
        {"widths 0.6pt", {{"barWidth", "0.6pt"}}, {{&S::Width, 0}}},
        {"widths 1.2pt", {{"barWidth", "1.2pt"}}, {{&S::Width, 2}}},
        {"widths 1.6pt", {{"barWidth", "1.6pt"}}, {{&S::Width, 3}}},
        {"widths 1mm", {{"barWidth", "1mm"}}, {{&S::Width, 2}}},
        {"protocols by name",
         {{"protocol", "GS1COMPOSITE"}, {"barRatio", "1:2"}},
         {{&S::Protocol, 788}, {&S::Ratio, 2}}},
        {"numbered after a gap", {{"protocol", "NEWPOST"}}, {{&S::Protocol, 269}}},
        {"unknown protocol",
         {{"protocol", "EAN99"}, {"humanReadableAlignment", "MIDDLE"}},
         {{&S::Protocol, 0}, {&S::Align, 0}}},
        {"start/stop whatever the protocol", {{"protocol", "EAN13"}, {"startstopCode", "c"}}, {{&S::StartStop, 7}}},
        {"extended protocol", {{"extprotocolNO", "5"}}, {{&S::ExtBarcode, 5}}},
    };
    for (const Row& r : rows) {
        BcdPackage p;
        const LxXmlElement e = p.Add(QStringLiteral("barcode:barcodeStyle"), r.attributes);
        CBcdStyleData s;
        s.XmlSerialize(e, FALSE, 2);
        for (const auto& [field, value] : r.expected)
            EXPECT_EQ(s.*field, value) << r.label;
    }

    // Written: the start/stop code only for Codabar, parentheses only for GS1-128, the extended
    // protocol only when there is one; widths in points.
    const auto written = [](int protocol, int width, int ext, const char* attribute) {
        BcdPackage p;
        const LxXmlElement e = p.Add(QStringLiteral("barcode:barcodeStyle"), {});
        CBcdStyleData s;
        s.Protocol = protocol;
        s.Width = width;
        s.ExtBarcode = ext;
        s.XmlSerialize(e, TRUE, 2);
        // The style writes into the same element that `e` refers to, so the new attribute can be
        // asked for here. "-" stands for one that was not written.
        return e.Attribute(QString::fromUtf8(attribute)).value_or(QStringLiteral("-"));
    };
    // The constructed StartStop is written as "manual". Protocols 6 and 8 are checked crosswise:
    // each gets its own attribute and not the other's. The reader is less strict, since the table
    // above takes startstopCode "c" as 7 even with EAN13.
    EXPECT_EQ(written(6, 0, -1, "startstopCode"), u"manual");
    EXPECT_EQ(written(8, 0, -1, "startstopCode"), u"-");
    EXPECT_EQ(written(8, 0, -1, "removeParentheses"), u"true");
    EXPECT_EQ(written(6, 0, -1, "removeParentheses"), u"-");
    // An ExtBarcode of -1 means none. It writes no attribute, and a missing attribute reads as -1
    // again, so the two directions agree.
    EXPECT_EQ(written(0, 0, -1, "extprotocolNO"), u"-");
    EXPECT_EQ(written(0, 0, 5, "extprotocolNO"), u"5");
    EXPECT_EQ(written(788, 0, -1, "protocol"), u"GS1COMPOSITE");
    EXPECT_EQ(written(0, 0, -1, "barWidth"), u"0.6pt");
    EXPECT_EQ(written(0, 1, -1, "barWidth"), u"0.8pt");
    EXPECT_EQ(written(0, 3, -1, "barWidth"), u"1.6pt");
    // A protocol without a name writes no attribute, which reads as the default.
    EXPECT_EQ(written(500, 0, -1, "protocol"), u"-");
}

// Shows a field on which the two storage forms differ, which is why a comparison of archive bytes
// such as ExpectXmlRoundTrip could not cover it.
TEST(BcdSettingsXml, StyleExtendedProtocolSurvivesXmlButNotTheArchive)
{
    CBcdStyleData s;
    s.ExtBarcode = 5;
    BcdPackage p;
    const LxXmlElement e = p.Add(QStringLiteral("barcode:barcodeStyle"), {});
    s.XmlSerialize(e, TRUE, 2);
    CBcdStyleData fromXml;
    fromXml.XmlSerialize(e, FALSE, 2);
    EXPECT_EQ(fromXml.ExtBarcode, 5);
    CBcdStyleData fromArchive;
    // A load that raised an archive exception would leave the record partly filled, so the check
    // of the field below makes sense only after a cause of 0.
    ASSERT_EQ(LoadBytes(StoredRecord(s), 81, [&](CArchive& ar) { fromArchive.Serialize(ar, 2); }), 0);
    // The 5 is gone after loading, and the field is 0, not the -1 that a missing XML attribute
    // gives.
    EXPECT_EQ(fromArchive.ExtBarcode, 0);
}

TEST(BcdSettingsXml, Pdf417Attributes)
{
    using P = CBcdPdf417Data;
    // The joint attribute carries both the flag and the count: "1" means no series and leaves the
    // count at 2, while "100" turns the series on and is cut to 99. Eccl 0 is taken by "auto", so
    // level 0 has to read as 1. Width is in tenths of a point, 0.8pt being 8; sizes outside the
    // accepted ones fall back to 12 and 3.
    CheckSettingsCases<P>(
        QStringLiteral("barcode:pdf417Style"),
        {
            {"no element",
             {},
             {{&P::Truncate, 0},
              {&P::Width, 12},
              {&P::Aspect, 3},
              {&P::RowAuto, 1},
              {&P::Row, 90},
              {&P::ColAuto, 1},
              {&P::Col, 4},
              {&P::Eccl, 0},
              {&P::JointFlag, 0},
              {&P::JointData, 2},
              {&P::JointSpace, 8}},
             true},
            {"row auto, column 7",
             {{"row", "auto"}, {"column", "7"}},
             {{&P::RowAuto, 1}, {&P::Row, 90}, {&P::ColAuto, 0}, {&P::Col, 7}}},
            {"joint 100", {{"joint", "100"}}, {{&P::JointFlag, 1}, {&P::JointData, 99}}},
            {"joint 1", {{"joint", "1"}}, {{&P::JointFlag, 0}, {&P::JointData, 2}}},
            {"jointSpace 0", {{"joint", "3"}, {"jointSpace", "0"}}, {{&P::JointData, 3}, {&P::JointSpace, 1}}},
            {"eccLevel 0", {{"eccLevel", "0"}}, {{&P::Eccl, 1}}},
            {"eccLevel auto", {{"eccLevel", "auto"}}, {{&P::Eccl, 0}}},
            {"kind and sizes",
             {{"model", "micro"}, {"width", "0.8pt"}, {"aspect", "2"}},
             {{&P::Truncate, 2}, {&P::Width, 8}, {&P::Aspect, 2}}},
            {"damaged sizes", {{"width", "5pt"}, {"aspect", "9"}}, {{&P::Width, 12}, {&P::Aspect, 3}}},
        });
    CBcdPdf417Data p;
    // RowAuto must be 0 for the 12 to survive, because row "auto" reads back as 90. For the same
    // reason JointFlag has to be on for the count of 40.
    p.RowAuto = 0;
    p.Row = 12;
    p.Eccl = 9;
    p.JointFlag = 1;
    p.JointData = 40;
    p.JointSpace = 3;
    p.JointVert = 1;
    ExpectXmlRoundTrip(p, QStringLiteral("barcode:pdf417Style"));
    EXPECT_EQ(WrittenAttribute(p, QStringLiteral("barcode:pdf417Style"), "joint"), u"40");
    // Width was not set above, so this also shows that the constructor's value is 12, the same as
    // for a missing attribute.
    EXPECT_EQ(WrittenAttribute(p, QStringLiteral("barcode:pdf417Style"), "width"), u"1.2pt");
}

TEST(BcdSettingsXml, QrCodeAttributes)
{
    using Q = CBcdQrCodeData;
    // Here the series count is cut to 16, so "40" gives 16, and "auto" turns the series on with
    // the count left at 2. A cell size counts steps of 0.4pt: 2.4pt is 6. Of the code pages, 932
    // is kept and 1252 falls back to 0. A version number clears VersionAuto but leaves
    // VersionByMouse at 1 unless the drag attribute says otherwise.
    CheckSettingsCases<Q>(
        QStringLiteral("barcode:qrcodeStyle"),
        {
            {"no element",
             {},
             {{&Q::Model, 1},
              {&Q::Level, 1},
              {&Q::CellSize, 4},
              {&Q::Mbcs, 0},
              {&Q::SeparateFlag, 0},
              {&Q::SeparateKind, 0},
              {&Q::JointFlag, 0},
              {&Q::JointData, 2},
              {&Q::JointAuto, 0},
              {&Q::JointSpace, 8},
              {&Q::VersionAuto, 1},
              {&Q::Version, 1},
              {&Q::VersionByMouse, 1}},
             true},
            {"joint auto", {{"joint", "auto"}}, {{&Q::JointFlag, 1}, {&Q::JointAuto, 1}, {&Q::JointData, 2}}},
            {"joint 40", {{"joint", "40"}}, {{&Q::JointFlag, 1}, {&Q::JointAuto, 0}, {&Q::JointData, 16}}},
            {"mbcs 932", {{"mbcs", "932"}}, {{&Q::Mbcs, 932}}},
            {"mbcs 1252", {{"mbcs", "1252"}}, {{&Q::Mbcs, 0}}},
            {"fixed version without drag",
             {{"version", "5"}},
             {{&Q::VersionAuto, 0}, {&Q::Version, 5}, {&Q::VersionByMouse, 1}}},
            {"names",
             {{"model", "MICRO"}, {"eccLevel", "30%"}, {"cellSize", "2.4pt"}},
             {{&Q::Model, 2}, {&Q::Level, 3}, {&Q::CellSize, 6}}},
            {"removal of own characters",
             {{"removeCharKind", "32"}, {"removeCharString", "#"}},
             {{&Q::SeparateFlag, 1}, {&Q::SeparateKind, 32}}},
        });
    CBcdQrCodeData q;
    q.Mbcs = 1252;
    // The writer treats 1252 as the reader does: it becomes "auto" instead of a number that would
    // be dropped on reading.
    EXPECT_EQ(WrittenAttribute(q, QStringLiteral("barcode:qrcodeStyle"), "mbcs"), u"auto");
    q.Model = 9;  // no name
    EXPECT_FALSE(WrittenAttribute(q, QStringLiteral("barcode:qrcodeStyle"), "model"));
    // The last two attributes depend on other fields. `q` has neither a fixed version nor a
    // removal of characters, so both stay out.
    EXPECT_FALSE(WrittenAttribute(q, QStringLiteral("barcode:qrcodeStyle"), "changeVersionDrag"));
    EXPECT_FALSE(WrittenAttribute(q, QStringLiteral("barcode:qrcodeStyle"), "removeCharKind"));

    CBcdQrCodeData r;
    r.Mbcs = 65001;
    r.Model = 3;
    r.VersionAuto = 0;
    r.Version = 9;
    // A missing drag attribute reads as 1, so the 0 survives only if the writer puts it out for a
    // fixed version. VersionAuto is 0 above for that reason.
    r.VersionByMouse = 0;
    r.SeparateFlag = 1;
    r.SeparateKind = 36;
    r.SeparateChar = QStringLiteral("x");
    r.JointFlag = 1;
    r.JointData = 7;
    r.JointSpace = 30;
    r.JointVert = 1;
    ExpectXmlRoundTrip(r, QStringLiteral("barcode:qrcodeStyle"));
}

TEST(BcdSettingsXml, DataMatrixAndMaxiCodeAttributes)
{
    using D = CBcdDataMatrixData;
    // Macro is 0 for none and 2 for "06"; an unknown "07" reads as none. The joint attribute
    // follows the PDF417 rule that "1" means no series.
    CheckSettingsCases<D>(QStringLiteral("barcode:datamatrixStyle"),
                          {
                              {"no element",
                               {},
                               {{&D::Model, 0},
                                {&D::CellSize, 4},
                                {&D::Macro, 0},
                                {&D::Fnc, 0},
                                {&D::JointFlag, 0},
                                {&D::JointData, 2},
                                {&D::JointSpace, 8}},
                               true},
                              {"macro 06",
                               {{"macro", "06"}, {"model", "rectangular"}, {"fnc01", "true"}},
                               {{&D::Macro, 2}, {&D::Model, 1}, {&D::Fnc, 1}}},
                              {"macro 07", {{"macro", "07"}}, {{&D::Macro, 0}}},
                              {"joint 1", {{"joint", "1"}}, {{&D::JointFlag, 0}, {&D::JointData, 2}}},
                          });
    CBcdDataMatrixData d;
    d.SeparateFlag = 1;
    d.SeparateKind = 3;
    d.Macro = 1;
    d.JointFlag = 1;
    // With JointAuto the attribute is the word "auto" and has no room for a number. JointData must
    // therefore stay 2, the default count, or the bytes would differ after reading.
    d.JointAuto = 1;
    d.JointData = 2;
    d.JointSpace = 4;
    ExpectXmlRoundTrip(d, QStringLiteral("barcode:datamatrixStyle"));
    EXPECT_EQ(WrittenAttribute(d, QStringLiteral("barcode:datamatrixStyle"), "joint"), u"auto");

    using M = CBcdMaxiCodeData;
    // Model is 2 when the attribute is missing and 3 for mode 5. The count is cut to 8, so "12"
    // gives 8. The word "auto" has no special meaning here, but it still turns the series on, with
    // the default count of 2.
    CheckSettingsCases<M>(
        QStringLiteral("barcode:maxicodeStyle"),
        {
            {"no model", {{"joint", "1"}}, {{&M::Model, 2}, {&M::JointFlag, 0}}},
            {"mode 5", {{"model", "5"}}, {{&M::Model, 3}}},
            {"joint 12", {{"joint", "12"}}, {{&M::JointFlag, 1}, {&M::JointData, 8}}},
            {"joint auto is no number", {{"joint", "auto"}}, {{&M::JointFlag, 1}, {&M::JointData, 2}}},
        });
    CBcdMaxiCodeData m;
    m.Model = 0;
    m.JointFlag = 1;
    m.JointData = 5;
    m.JointVert = 1;
    ExpectXmlRoundTrip(m, QStringLiteral("barcode:maxicodeStyle"));
}

TEST(BcdSettingsXml, DataBarAndCompositeAttributes)
{
    using R = CBcdRssData;
    // The reader accepts two spellings of Width. The record's own writes the index as tenths, so
    // 0.2pt is index 2; the linear style's uses real widths, so 1.6pt is index 3 and 0.6pt is
    // index 0. Anything else, such as 5pt, gives 1.
    CheckSettingsCases<R>(QStringLiteral("barcode:rssStyle"),
                          {
                              {"no element",
                               {},
                               {{&R::Model, 0},
                                {&R::Margin, 1},
                                {&R::LengthAuto, 1},
                                {&R::Length, 10},
                                {&R::Width, 1},
                                {&R::ExpColum, 4},
                                {&R::Char, 1},
                                {&R::Align, 1},
                                {&R::Auto01, 1}},
                               true},
                              {"index as tenths", {{"barWidth", "0.2pt"}}, {{&R::Width, 2}}},
                              {"index 0", {{"barWidth", "0pt"}}, {{&R::Width, 0}}},
                              {"linear style width", {{"barWidth", "1.6pt"}}, {{&R::Width, 3}}},
                              {"linear style width 0.6pt", {{"barWidth", "0.6pt"}}, {{&R::Width, 0}}},
                              {"other width", {{"barWidth", "5pt"}}, {{&R::Width, 1}}},
                              {"kind", {{"model", "RSSExpandedStacked"}}, {{&R::Model, 6}}},
                          });
    CBcdRssData r;
    r.Width = 2;
    EXPECT_EQ(WrittenAttribute(r, QStringLiteral("barcode:rssStyle"), "barWidth"), u"0.2pt");
    // From here on, every field listed in the "no element" row above gets a value other than its
    // default, Width having been set already. An attribute lost on the way would change the bytes.
    r.Model = 5;
    r.Margin = 0;
    r.Length = 20;
    r.ExpColum = 8;
    r.Align = 3;
    r.Auto01 = 0;
    r.Char = 0;
    r.LengthAuto = 0;
    ExpectXmlRoundTrip(r, QStringLiteral("barcode:rssStyle"));

    using G = CBcdGs1CompositeData;
    // The composite record reads barWidth by the linear style's widths too, 1.2pt being index 2.
    // An aspect of 0 is refused and becomes 3.
    CheckSettingsCases<G>(QStringLiteral("barcode:gs1compositeStyle"),
                          {
                              {"no element",
                               {},
                               {{&G::Model, 0},
                                {&G::Margin, 1},
                                {&G::RemoveParenthesis, 1},
                                {&G::Auto01, 1},
                                {&G::Length, 10},
                                {&G::LengthAuto, 1},
                                {&G::ZeroFill, 0},
                                {&G::ExpColum, 4},
                                {&G::Width, 1},
                                {&G::Aspect, 3},
                                {&G::Align, 1},
                                {&G::Char, 1}},
                               true},
                              {"kind 24", {{"model", "GS1128CCC"}}, {{&G::Model, 24}}},
                              {"linear style width", {{"barWidth", "1.2pt"}}, {{&G::Width, 2}}},
                              {"damaged aspect", {{"aspect", "0"}}, {{&G::Aspect, 3}}},
                          });
    CBcdGs1CompositeData g;
    g.Model = 18;
    g.Width = 0;
    g.Aspect = 2;
    g.ZeroFill = 1;
    g.RemoveParenthesis = 0;
    g.Align = 2;
    ExpectXmlRoundTrip(g, QStringLiteral("barcode:gs1compositeStyle"));
}

TEST(BcdSettingsXml, AztecAttributes)
{
    using A = CBcdAztecData;
    // Joint values differ from PDF417 in one point: "0" turns the series on and raises the count
    // to 2. The upper limit is 26. A symbolSize beyond the model's range is not cut to the nearest
    // limit but replaced: 40 gives 4, although 12 is accepted, and 9 in a compact symbol gives 1.
    // Any symbolSize also clears SymbolSizeAutoMinimize.
    CheckSettingsCases<A>(
        QStringLiteral("barcode:azteccodeStyle"),
        {
            {"no element",
             {},
             {{&A::Model, 0},
              {&A::CellSize, 4},
              {&A::EccPercent, 0},
              {&A::SymbolSize, 0},
              {&A::SymbolSizeAutoMinimize, 1},
              {&A::SymbolSizeChangeByMouse, 0},
              {&A::SeparateFlag, 0},
              {&A::Append, 0},
              {&A::AppendBlocks, 2},
              {&A::AppendBlocksAuto, 0},
              {&A::AppendSpace, 8}},
             true},
            {"joint 30", {{"joint", "30"}}, {{&A::Append, 1}, {&A::AppendBlocksAuto, 0}, {&A::AppendBlocks, 26}}},
            {"joint 0", {{"joint", "0"}}, {{&A::Append, 1}, {&A::AppendBlocks, 2}}},
            {"joint auto", {{"joint", "auto"}}, {{&A::Append, 1}, {&A::AppendBlocksAuto, 1}, {&A::AppendBlocks, 2}}},
            {"module sizes count from 2", {{"cellSize", "1.2pt"}}, {{&A::CellSize, 3}}},
            {"fixed size",
             {{"symbolSize", "12"}, {"changeSymbolSizeDrag", "true"}},
             {{&A::SymbolSize, 12}, {&A::SymbolSizeAutoMinimize, 0}, {&A::SymbolSizeChangeByMouse, 1}}},
            {"size beyond full range", {{"symbolSize", "40"}}, {{&A::SymbolSize, 4}, {&A::SymbolSizeAutoMinimize, 0}}},
            {"size beyond compact", {{"model", "COMPACT"}, {"symbolSize", "9"}}, {{&A::SymbolSize, 1}}},
            {"own characters only",
             {{"removeCharKind", "32"}, {"removeCharString", "-"}},
             {{&A::SeparateFlag, 1}, {&A::SeparateKind, 32}}},
        });
    const QString name = QStringLiteral("barcode:azteccodeStyle");
    CBcdAztecData automatic;
    // The 7 must not reach the XML while the size is automatic. The reader takes a symbolSize as a
    // fixed size, so writing it would turn the automatic setting off.
    automatic.SymbolSize = 7;
    EXPECT_FALSE(WrittenAttribute(automatic, name, "symbolSize"));
    EXPECT_FALSE(WrittenAttribute(automatic, name, "changeSymbolSizeDrag"));
    // Without a series the writer still puts out joint as "1" but leaves out the spacing that
    // belongs to a series.
    EXPECT_EQ(WrittenAttribute(automatic, name, "joint"), u"1");
    EXPECT_FALSE(WrittenAttribute(automatic, name, "jointSpace"));
    EXPECT_EQ(WrittenAttribute(automatic, name, "cellSize"), u"1.6pt");

    CBcdAztecData a;
    a.Model = 2;
    a.CellSize = 6;
    a.EccPercent = 50;
    // Has to be 0, or the size of 20 and the drag setting below would be left out and come back as
    // defaults.
    a.SymbolSizeAutoMinimize = 0;
    a.SymbolSize = 20;
    a.SymbolSizeChangeByMouse = 1;
    a.SeparateFlag = 1;
    a.SeparateKind = 33;
    a.SeparateChar = QStringLiteral("/");
    a.Append = 1;
    a.AppendBlocksAuto = 0;
    a.AppendBlocks = 9;
    a.AppendSpace = 3;
    a.AppendVert = 1;
    a.MessageID = QStringLiteral("M1");
    ExpectXmlRoundTrip(a, name);
}
