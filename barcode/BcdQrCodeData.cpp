#include "barcode/BcdQrCodeData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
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

int QrCodePageIndex(int codePage)
{
    const auto it = std::find(kQrCodePages.begin(), kQrCodePages.end(), codePage);
    return it == kQrCodePages.end() ? -1 : int(it - kQrCodePages.begin());
}

// The profile values in the order they are read and written.
const BcdProfileEntry<CBcdQrCodeData> kQrProfile[] = {
    {"VersionByMouse", &CBcdQrCodeData::VersionByMouse, nullptr, 0},
    {"VersionAuto", &CBcdQrCodeData::VersionAuto, nullptr, 1},
    {"Version", &CBcdQrCodeData::Version, nullptr, 1},
    {"Model", &CBcdQrCodeData::Model, nullptr, 1},
    {"Level", &CBcdQrCodeData::Level, nullptr, 1},
    {"CellSize", &CBcdQrCodeData::CellSize, nullptr, 4},
    {"SeparateFlag", &CBcdQrCodeData::SeparateFlag, nullptr, 0},
    {"SeparateKind", &CBcdQrCodeData::SeparateKind, nullptr, 17},
    {"SeparateChar", nullptr, &CBcdQrCodeData::SeparateChar, 0},
    {"JointFlag", &CBcdQrCodeData::JointFlag, nullptr, 0},
    {"JointData", &CBcdQrCodeData::JointData, nullptr, 16},
    {"JointAuto", &CBcdQrCodeData::JointAuto, nullptr, 0},
    {"JointSpace", &CBcdQrCodeData::JointSpace, nullptr, 8},
    {"JointVert", &CBcdQrCodeData::JointVert, nullptr, 0},
    {"Mbcs", &CBcdQrCodeData::Mbcs, nullptr, 0},
};

}  // namespace

void CBcdQrCodeData::KeepInRange()
{
    if (QrCodePageIndex(Mbcs) < 0)
        Mbcs = 0;
    Model = BcdValueOrDefault(Model, 0, 3, 1);
    Level = BcdValueOrDefault(Level, 0, 3, 1);
    CellSize = BcdValueOrDefault(CellSize, 2, 6, 4);
    JointData = BcdValueOrDefault(JointData, 2, 16, 16);
    JointSpace = BcdValueOrDefault(JointSpace, 1, 99, 8);
}

void CBcdQrCodeData::LoadProfile()
{
    LoadBcdProfile<CBcdQrCodeData>(*this, kQrSection, kQrProfile);
    // Kept in the archive form only.
    further[0] = 4;
    further[1] = -1;
    KeepInRange();
}

void CBcdQrCodeData::SaveProfile() const
{
    SaveBcdProfile<CBcdQrCodeData>(*this, kQrSection, kQrProfile);
}

void CBcdQrCodeData::Serialize(CArchive& ar, int version)
{
    const bool withMbcs = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    if (ar.IsStoring()) {
        ar << LONG(Model) << LONG(Level) << LONG(further[0]) << LONG(further[1]) << LONG(CellSize) << LONG(SeparateFlag)
           << LONG(SeparateKind);
        SerializeBcdString(ar, SeparateChar, Mbcs);
        ar << LONG(JointFlag) << LONG(JointData) << LONG(JointAuto);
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
            JointSpace = steps >= 0 && steps <= 99 / 4 ? steps * 4 : -1;
        }
        VersionByMouse = 0;
        Version = 1;
        VersionAuto = 1;
    }
    Mbcs = 0;
    if (withMbcs)
        ar >> Mbcs;
    KeepInRange();
    SeparateChar = LxCodePage::ToUnicode(separateBytes, Mbcs);
}

void CBcdQrCodeData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:qrcodeStyle");
    if (storing) {
        const LxXmlElement e = package->CreateElement(name, parent);
        SetEnumAttribute(QStringLiteral("model"), Model, e, kQrModelNames);
        SetEnumAttribute(QStringLiteral("eccLevel"), Level, e, kQrLevelNames);
        SetEnumAttribute(QStringLiteral("cellSize"), CellSize, e, kBcdCellSizeNames);
        SetEnumAttribute(QStringLiteral("mbcs"), std::max(QrCodePageIndex(Mbcs), 0), e, kQrMbcsNames);
        WriteBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
        WriteBcdJointAttributes(e, JointFlag, &JointAuto, JointData, JointSpace, JointVert);
        SetStringAttribute(QStringLiteral("version"), VersionAuto ? QStringLiteral("auto") : QString::number(Version),
                           e);
        if (!VersionAuto)
            SetBoolAttribute(QStringLiteral("changeVersionDrag"), VersionByMouse, e);
        return;
    }
    const LxXmlElement e = GetChildElement(name, parent, 0);
    Model = GetEnumAttribute(QStringLiteral("model"), e, kQrModelNames, 1);
    Level = GetEnumAttribute(QStringLiteral("eccLevel"), e, kQrLevelNames, 1);
    CellSize = GetEnumAttribute(QStringLiteral("cellSize"), e, kBcdCellSizeNames, 4);
    Mbcs = kQrCodePages[size_t(GetEnumAttribute(QStringLiteral("mbcs"), e, kQrMbcsNames, 0))];
    ReadBcdRemoveCharAttributes(e, SeparateFlag, SeparateKind, SeparateChar);
    ReadBcdJointAttributes(e, JointFlag, &JointAuto, JointData, 16, JointSpace, JointVert);
    const QString version = GetStringAttribute(QStringLiteral("version"), e, QStringLiteral("auto"));
    if (version == u"auto") {
        VersionAuto = 1;
        Version = 1;
    } else {
        VersionAuto = 0;
        Version = GetIntAttribute(QStringLiteral("version"), e, 1);
    }
    VersionByMouse = GetBoolAttribute(QStringLiteral("changeVersionDrag"), e, TRUE);
    KeepInRange();
}

BOOL CheckQrCodeData(const QString& data, QString& output, BOOL check)
{
    output = data;
    if (!check)
        return TRUE;
    return BcdDataLengthFits(data.size(), data.count(QStringLiteral("[>")), 113424) ? TRUE : FALSE;
}
