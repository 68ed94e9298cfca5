/*
 * Moves the PDF417 settings between the object and three stored forms: profile, archive and layout
 * XML. One table drives all three, each row giving a member its place in each form and, for some,
 * its limits. What the table cannot express is done by hand: the "auto" counts, the reserved
 * integers and the joint attributes. Each way of loading ends by applying the limits; saving
 * leaves the object untouched.
 */
#include "barcode/BcdPdf417Data.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/RecordField.h"
#include "platform/Archive.h"
#include "platform/LxNumber.h"

#include <climits>

namespace {

const QString kPdf417Section = QStringLiteral("Objects\\Barcode\\PDF417");
// The position of a name is the number kept in Truncate, so "micro" is 2. New names may only go at
// the end, and the upper limit in the table has to grow with them.
const QString kPdf417ModelNames = QStringLiteral("standard,truncate,micro");
// Shifted by one because "auto" takes 0: level "0" is kept as 1 and "8" as 9.
const QString kPdf417EcclNames = QStringLiteral("auto,0,1,2,3,4,5,6,7,8");

// "auto", or a number for a fixed count; text without a number gives the default count.
void ReadPdf417Count(LxXmlElement e, const QString& name, int& value, int& automatic, int def)
{
    // A missing attribute counts as "auto".
    const QString text = GetStringAttribute(name, e, QStringLiteral("auto"));
    if (text == u"auto") {
        automatic = 1;
        value = def;
        return;
    }
    automatic = 0;
    int used = 0;
    const long v = LxNumber::StrToL(text, &used);
    // "30" gives 30 and "abc" gives def, both with automatic at 0. The limits guard the cast where
    // long is wider than int: 3000000000 gives def instead of a cut-off number.
    value = used > 0 && v >= INT_MIN && v <= INT_MAX ? int(v) : def;
}

// The attributes in the order they are written, the row and column counts after the first
// three; the profile and archive values by their places.
const RecordField<CBcdPdf417Data> kPdf417Fields[] = {
    {.member = &CBcdPdf417Data::Truncate,
     .profile = {"Truncate", 0, 6},
     .xml = {"model", FieldAttr::Enum, 0, &kPdf417ModelNames},
     .archive = {6},
     .range = {0, 2, 0}},
    {.member = &CBcdPdf417Data::Width,
     .profile = {"Width", 12, 7},
     .xml = {"width", FieldAttr::Length, 12},
     .archive = {7},
     .range = {6, 16, 12}},
    {.member = &CBcdPdf417Data::Aspect,
     .profile = {"Aspect", 3, 8},
     .xml = {"aspect", FieldAttr::Int, 3},
     .archive = {8},
     .range = {1, 4, 3}},
    {.member = &CBcdPdf417Data::Eccl,
     .profile = {"Eccl", 1, 3},
     .xml = {"eccLevel", FieldAttr::Enum, 0, &kPdf417EcclNames},
     .archive = {3},
     .range = {0, 9, 1}},
    {.member = &CBcdPdf417Data::Col, .profile = {"Col", 4, 1}, .archive = {1}},
    {.member = &CBcdPdf417Data::Row, .profile = {"Row", 90, 2}, .archive = {2}},
    {.member = &CBcdPdf417Data::ColAuto, .profile = {"ColAuto", 1, 4}, .archive = {4}},
    {.member = &CBcdPdf417Data::RowAuto, .profile = {"RowAuto", 1, 5}, .archive = {5}},
    // The archive keeps the reserved integers between places 8 and 9.
    {.member = &CBcdPdf417Data::JointFlag, .profile = {"JointFlag", 0, 9}, .archive = {11}},
    {.member = &CBcdPdf417Data::JointData, .profile = {"JointData", 2, 10}, .archive = {9}, .range = {2, 99, 2}},
    {.member = &CBcdPdf417Data::JointSpace, .profile = {"JointSpace", 8, 11}, .archive = {10}, .range = {1, 99, 8}},
    {.member = &CBcdPdf417Data::JointVert, .profile = {"JointVert", 0, 12}, .archive = {12}},
};
// Counts the Truncate, Width and Aspect rows. A row added or moved ahead of Eccl changes this
// number, or the row and column attributes end up in another place.
constexpr size_t kPdf417LeadingRows = 3;

}  // namespace

void CBcdPdf417Data::LoadProfile()
{
    RecordFields::LoadProfile<CBcdPdf417Data>(*this, kPdf417Section, kPdf417Fields);
    RecordFields::KeepInRange<CBcdPdf417Data>(*this, kPdf417Fields);
}

void CBcdPdf417Data::SaveProfile() const
{
    RecordFields::SaveProfile<CBcdPdf417Data>(*this, kPdf417Section, kPdf417Fields);
}

// The order is Col, Row, Eccl, ColAuto, RowAuto, Truncate, Width and Aspect, then the five
// reserved integers, then JointData, JointSpace, JointFlag and JointVert. The profile places
// differ, with JointFlag at 9 instead of 11, so the two sets of numbers cannot stand in for each
// other.
void CBcdPdf417Data::Serialize(CArchive& ar)
{
    RecordFields::Serialize<CBcdPdf417Data>(ar, *this, kPdf417Fields, 1, 8);
    SerializeBcdInts(ar, {&reserved[0], &reserved[1], &reserved[2], &reserved[3], &reserved[4]});
    RecordFields::Serialize<CBcdPdf417Data>(ar, *this, kPdf417Fields, 9);
    if (ar.IsLoading())
        RecordFields::KeepInRange<CBcdPdf417Data>(*this, kPdf417Fields);
}

void CBcdPdf417Data::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:pdf417Style");
    const LxXmlElement e = storing ? package->CreateElement(name, parent) : GetChildElement(name, parent, 0);
    const std::span<const RecordField<CBcdPdf417Data>> rows(kPdf417Fields);
    RecordFields::XmlAttributes(e, storing, *this, rows.first(kPdf417LeadingRows));
    if (storing) {
        // An automatic count loses its number here: Row 45 with RowAuto set is written as "auto"
        // and read back as 90. The profile and the archive keep both values.
        SetStringAttribute(QStringLiteral("row"), RowAuto ? QStringLiteral("auto") : QString::number(Row), e);
        SetStringAttribute(QStringLiteral("column"), ColAuto ? QStringLiteral("auto") : QString::number(Col), e);
    } else {
        ReadPdf417Count(e, QStringLiteral("row"), Row, RowAuto, 90);
        ReadPdf417Count(e, QStringLiteral("column"), Col, ColAuto, 4);
    }
    RecordFields::XmlAttributes(e, storing, *this, rows.subspan(kPdf417LeadingRows));
    if (storing) {
        WriteBcdJointAttributes(e, JointFlag, nullptr, JointData, JointSpace, JointVert);
        return;
    }
    ReadBcdJointAttributes(e, JointFlag, nullptr, JointData, 99, JointSpace, JointVert);
    // The XML has no place for these, so they are cleared; otherwise values from an earlier
    // archive load would stay in the object and go out with the next archive.
    for (int& r : reserved)
        r = 0;
    RecordFields::KeepInRange<CBcdPdf417Data>(*this, kPdf417Fields);
}

BOOL CheckPdf417Data(const QByteArray& data, QByteArray& output, BOOL check)
{
    // Only the limit of 5000 belongs to PDF417; the counting is done in CheckBcdDataLength. By the
    // rule in the header, 5004 characters with one "[>" among them count as 5000 and still fit.
    return CheckBcdDataLength(data, output, check, 5000);
}
