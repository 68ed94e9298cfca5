/*
 * Moves the settings of a QR symbol between the record and its three stores, the profile, the
 * binary archive and the layout XML, and checks the length of the data to encode. One field table
 * drives the profile, the range checks and the plain XML attributes. The archive order is coded by
 * hand because it depends on both the record version and the format version. Loading from any
 * store ends with KeepInRange, so later code can rely on the table's ranges.
 */
#include "barcode/BcdQrCodeData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/RecordField.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormatVersion.h"

#include <algorithm>
#include <array>

namespace {

const QString kQrSection = QStringLiteral("Objects\\Barcode\\QRCODE");
const QString kQrModelNames = QStringLiteral("1,2,MICRO,GS1");
const QString kQrLevelNames = QStringLiteral("7%,15%,25%,30%");
const QString kQrMbcsNames = QStringLiteral("auto,932,936,949,950,874,65001");
// The code pages of the "mbcs" names, in their order.
constexpr std::array<int, 7> kQrCodePages = {0, 932, 936, 949, 950, 874, 65001};

// The position found here is also the position in kQrMbcsNames, so page 932 gives 1 and an unknown
// page gives -1. Pages and names must therefore change together.
int QrCodePageIndex(int codePage)
{
    const auto it = std::find(kQrCodePages.begin(), kQrCodePages.end(), codePage);
    return it == kQrCodePages.end() ? -1 : int(it - kQrCodePages.begin());
}

// A code page the "mbcs" names know; any other reads as the ANSI one.
int32_t KnownQrCodePage(int32_t codePage)
{
    return QrCodePageIndex(codePage) < 0 ? 0 : codePage;
}

// The attributes in the order they are written, the code page, character removal, structured
// append and version after the first three; the profile values by their places.
const RecordField<CBcdQrCodeData> kQrFields[] = {
    {.member = &CBcdQrCodeData::Model,
     .profile = {"Model", 1, 4},
     .xml = {"model", FieldAttr::Enum, 1, &kQrModelNames},
     .range = {0, 3, 1}},
    {.member = &CBcdQrCodeData::Level,
     .profile = {"Level", 1, 5},
     .xml = {"eccLevel", FieldAttr::Enum, 1, &kQrLevelNames},
     .range = {0, 3, 1}},
    {.member = &CBcdQrCodeData::CellSize,
     .profile = {"CellSize", 4, 6},
     .xml = {"cellSize", FieldAttr::Enum, 4, &kBcdCellSizeNames},
     .range = {2, 6, 4}},
    {.member = &CBcdQrCodeData::VersionByMouse,
     .profile = {"VersionByMouse", 0, 1},
     .xml = {"changeVersionDrag", FieldAttr::Bool, TRUE},
     .xmlWriteWhen = [](const CBcdQrCodeData& r) { return !r.VersionAuto; }},
    {.member = &CBcdQrCodeData::VersionAuto, .profile = {"VersionAuto", 1, 2}},
    {.member = &CBcdQrCodeData::Version, .profile = {"Version", 1, 3}},
    {.member = &CBcdQrCodeData::SeparateFlag, .profile = {"SeparateFlag", 0, 7}},
    {.member = &CBcdQrCodeData::SeparateKind, .profile = {"SeparateKind", 17, 8}},
    {.profile = {"SeparateChar", 0, 9}, .text = &CBcdQrCodeData::SeparateChar},
    {.member = &CBcdQrCodeData::JointFlag, .profile = {"JointFlag", 0, 10}},
    {.member = &CBcdQrCodeData::JointData, .profile = {"JointData", 16, 11}, .range = {2, 16, 16}},
    {.member = &CBcdQrCodeData::JointAuto, .profile = {"JointAuto", 0, 12}},
    {.member = &CBcdQrCodeData::JointSpace, .profile = {"JointSpace", 8, 13}, .range = {1, 99, 8}},
    {.member = &CBcdQrCodeData::JointVert, .profile = {"JointVert", 0, 14}},
    {.member = &CBcdQrCodeData::Mbcs, .profile = {"Mbcs", 0, 15}, .valid = KnownQrCodePage},
};
// Model, Level and CellSize are written before the attributes coded by hand. A row added among
// them, or moved ahead of them, must change this count too.
constexpr size_t kQrLeadingRows = 3;

}  // namespace

void CBcdQrCodeData::LoadProfile()
{
    RecordFields::LoadProfile<CBcdQrCodeData>(*this, kQrSection, kQrFields);
    // Kept in the archive form only.
    further[0] = 4;
    // Neither element of this array has a row in the table, so the profile load has to set both
    // itself.
    further[1] = -1;
    RecordFields::KeepInRange<CBcdQrCodeData>(*this, kQrFields);
}

void CBcdQrCodeData::SaveProfile() const
{
    RecordFields::SaveProfile<CBcdQrCodeData>(*this, kQrSection, kQrFields);
}

void CBcdQrCodeData::Serialize(CArchive& ar, int version)
{
    // The code page exists only in newer formats and stands at the very end of the record,
    // whatever the record version.
    const bool withMbcs = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    if (ar.IsStoring()) {
        ar << LONG(Model) << LONG(Level) << LONG(further[0]) << LONG(further[1]) << LONG(CellSize) << LONG(SeparateFlag)
           << LONG(SeparateKind);
        SerializeBcdString(ar, SeparateChar, Mbcs);
        ar << LONG(JointFlag) << LONG(JointData) << LONG(JointAuto);
        // Each record version has its own tail, and the reading branch must mirror it exactly or
        // every later value shifts. Version 0 keeps the gap as whole steps of 4, at most 2: a gap
        // of 10 is stored as 2 and comes back as 8.
        if (version >= 2)
            ar << LONG(JointSpace) << LONG(JointVert) << LONG(VersionAuto) << LONG(Version) << LONG(VersionByMouse)
               << LONG(0);
        else if (version == 1)
            ar << LONG(JointSpace) << LONG(JointVert);
        else
            ar << LONG(std::min(JointSpace / 4, 2));
        if (withMbcs)
            ar << LONG(Mbcs);
        return;
    }

    ar >> Model >> Level >> further[0] >> further[1] >> CellSize >> SeparateFlag >> SeparateKind;
    // The bytes wait for the code page, which the record stores last.
    const QByteArray separateBytes = ar.ReadAnsiBytes();
    ar >> JointFlag >> JointData >> JointAuto;
    if (version >= 2) {
        LONG unused = 0;
        ar >> JointSpace >> JointVert >> VersionAuto >> Version >> VersionByMouse >> unused;
    } else {
        if (version == 1) {
            ar >> JointSpace >> JointVert;
        } else {
            LONG steps = 0;
            ar >> steps;
            // Steps 0 to 24 are multiplied out, 24 giving 96. Testing before multiplying keeps a
            // damaged value from overflowing, and -1 lies outside the gap's range of 1 to 99, so
            // KeepInRange replaces it.
            JointSpace = steps >= 0 && steps <= 99 / 4 ? steps * 4 : -1;
        }
        // Records before version 2 hold no version settings. Setting them here keeps values from
        // an earlier use of the object from surviving the load.
        VersionByMouse = 0;
        Version = 1;
        VersionAuto = 1;
    }
    // Cleared first, so a record without a stored page does not inherit the object's previous one.
    Mbcs = 0;
    if (withMbcs)
        ar >> Mbcs;
    // This must come before the string is decoded: it turns an unknown code page into 0, and the
    // next line decodes with the result.
    RecordFields::KeepInRange<CBcdQrCodeData>(*this, kQrFields);
    SeparateChar = LxCodePage::ToUnicode(separateBytes, Mbcs);
}

void CBcdQrCodeData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:qrcodeStyle");
    const LxXmlElement e = storing ? package->CreateElement(name, parent) : GetChildElement(name, parent, 0);
    const std::span<const RecordField<CBcdQrCodeData>> rows(kQrFields);
    RecordFields::XmlAttributes(e, storing, *this, rows.first(kQrLeadingRows));
    if (storing) {
        // A page outside the table has index -1, which is raised to 0 and so written as "auto".
        SetEnumAttribute(QStringLiteral("mbcs"), std::max(QrCodePageIndex(Mbcs), 0), e, kQrMbcsNames);
        WriteBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
        WriteBcdJointAttributes(e, JointFlag, &JointAuto, JointData, JointSpace, JointVert);
        SetStringAttribute(QStringLiteral("version"), VersionAuto ? QStringLiteral("auto") : QString::number(Version),
                           e);
    } else {
        // The index picks straight from the page table, which works because names and pages have
        // the same length and order.
        Mbcs = kQrCodePages[size_t(GetEnumAttribute(QStringLiteral("mbcs"), e, kQrMbcsNames, 0))];
        ReadBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
        ReadBcdJointAttributes(e, JointFlag, &JointAuto, JointData, 16, JointSpace, JointVert);
        // Read as text first, since "auto" is no number; a missing attribute also means automatic.
        const QString version = GetStringAttribute(QStringLiteral("version"), e, QStringLiteral("auto"));
        if (version == u"auto") {
            VersionAuto = 1;
            Version = 1;
        } else {
            VersionAuto = 0;
            Version = GetIntAttribute(QStringLiteral("version"), e, 1);
        }
    }
    // Of the remaining rows only VersionByMouse has an attribute. Its write condition looks at
    // VersionAuto, so it is written for a fixed version only.
    RecordFields::XmlAttributes(e, storing, *this, rows.subspan(kQrLeadingRows));
    if (!storing)
        RecordFields::KeepInRange<CBcdQrCodeData>(*this, kQrFields);
}

// The output is filled before the check, so the caller has the data even when the answer is FALSE.
BOOL CheckQrCodeData(const QString& data, QString& output, BOOL check)
{
    output = data;
    if (!check)
        return TRUE;
    return BcdDataLengthFits(data.size(), data.count(QStringLiteral("[>")), 113424) ? TRUE : FALSE;
}
