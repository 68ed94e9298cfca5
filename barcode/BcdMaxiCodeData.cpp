#include "barcode/BcdMaxiCodeData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"

namespace {

const QString kMaxiCodeSection = QStringLiteral("Objects\\Barcode\\Maxicode");
const QString kMaxiCodeModelNames = QStringLiteral("2,3,4,5");

// The profile values in the order they are read and written.
const BcdProfileEntry<CBcdMaxiCodeData> kMaxiCodeProfile[] = {
    {"Model", &CBcdMaxiCodeData::Model, nullptr, 2},         {"JointFlag", &CBcdMaxiCodeData::JointFlag, nullptr, 0},
    {"JointData", &CBcdMaxiCodeData::JointData, nullptr, 8}, {"JointSpace", &CBcdMaxiCodeData::JointSpace, nullptr, 8},
    {"JointVert", &CBcdMaxiCodeData::JointVert, nullptr, 0},
};

}  // namespace

void CBcdMaxiCodeData::KeepInRange()
{
    Model = BcdValueOrDefault(Model, 0, 3, 2);
    JointData = BcdValueOrDefault(JointData, 2, 8, 8);
    JointSpace = BcdValueOrDefault(JointSpace, 1, 99, 8);
}

void CBcdMaxiCodeData::LoadProfile()
{
    LoadBcdProfile<CBcdMaxiCodeData>(*this, kMaxiCodeSection, kMaxiCodeProfile);
    KeepInRange();
}

void CBcdMaxiCodeData::SaveProfile() const
{
    SaveBcdProfile<CBcdMaxiCodeData>(*this, kMaxiCodeSection, kMaxiCodeProfile);
}

void CBcdMaxiCodeData::Serialize(CArchive& ar)
{
    SerializeBcdInts(ar, {&reserved, &Model, &JointVert, &JointSpace, &JointFlag, &JointData});
    if (ar.IsLoading())
        KeepInRange();
}

void CBcdMaxiCodeData::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:maxicodeStyle");
    if (storing) {
        const LxXmlElement e = package->CreateElement(name, parent);
        SetEnumAttribute(QStringLiteral("model"), Model, e, kMaxiCodeModelNames);
        WriteBcdJointAttributes(e, JointFlag, nullptr, JointData, JointSpace, JointVert);
        return;
    }
    const LxXmlElement e = GetChildElement(name, parent, 0);
    reserved = 0;
    Model = GetEnumAttribute(QStringLiteral("model"), e, kMaxiCodeModelNames, 2);
    ReadBcdJointAttributes(e, JointFlag, nullptr, JointData, 8, JointSpace, JointVert);
    KeepInRange();
}
