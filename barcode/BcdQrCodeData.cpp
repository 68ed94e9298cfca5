#include "barcode/BcdQrCodeData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxProfile.h"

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
    const LxProfile& p = LxProfile::Instance();
    const QString& s = kQrSection;
    VersionByMouse = p.GetProfileInt(s, QStringLiteral("VersionByMouse"), 0);
    VersionAuto = p.GetProfileInt(s, QStringLiteral("VersionAuto"), 1);
    Version = p.GetProfileInt(s, QStringLiteral("Version"), 1);
    Model = p.GetProfileInt(s, QStringLiteral("Model"), 1);
    Level = p.GetProfileInt(s, QStringLiteral("Level"), 1);
    further[0] = 4;
    further[1] = -1;
    CellSize = p.GetProfileInt(s, QStringLiteral("CellSize"), 4);
    SeparateFlag = p.GetProfileInt(s, QStringLiteral("SeparateFlag"), 0);
    SeparateKind = p.GetProfileInt(s, QStringLiteral("SeparateKind"), 17);
    SeparateChar = p.GetProfileString(s, QStringLiteral("SeparateChar"), QString());
    JointFlag = p.GetProfileInt(s, QStringLiteral("JointFlag"), 0);
    JointData = p.GetProfileInt(s, QStringLiteral("JointData"), 16);
    JointAuto = p.GetProfileInt(s, QStringLiteral("JointAuto"), 0);
    JointSpace = p.GetProfileInt(s, QStringLiteral("JointSpace"), 8);
    JointVert = p.GetProfileInt(s, QStringLiteral("JointVert"), 0);
    Mbcs = p.GetProfileInt(s, QStringLiteral("Mbcs"), 0);
    KeepInRange();
}

void CBcdQrCodeData::SaveProfile() const
{
    LxProfile& p = LxProfile::Instance();
    const QString& s = kQrSection;
    p.WriteProfileInt(s, QStringLiteral("VersionByMouse"), VersionByMouse);
    p.WriteProfileInt(s, QStringLiteral("VersionAuto"), VersionAuto);
    p.WriteProfileInt(s, QStringLiteral("Version"), Version);
    p.WriteProfileInt(s, QStringLiteral("Model"), Model);
    p.WriteProfileInt(s, QStringLiteral("Level"), Level);
    p.WriteProfileInt(s, QStringLiteral("CellSize"), CellSize);
    p.WriteProfileInt(s, QStringLiteral("SeparateFlag"), SeparateFlag);
    p.WriteProfileInt(s, QStringLiteral("SeparateKind"), SeparateKind);
    WriteBcdProfileString(s, QStringLiteral("SeparateChar"), SeparateChar);
    p.WriteProfileInt(s, QStringLiteral("JointFlag"), JointFlag);
    p.WriteProfileInt(s, QStringLiteral("JointData"), JointData);
    p.WriteProfileInt(s, QStringLiteral("JointAuto"), JointAuto);
    p.WriteProfileInt(s, QStringLiteral("JointSpace"), JointSpace);
    p.WriteProfileInt(s, QStringLiteral("JointVert"), JointVert);
    p.WriteProfileInt(s, QStringLiteral("Mbcs"), Mbcs);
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
