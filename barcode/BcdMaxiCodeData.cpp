#include "barcode/BcdMaxiCodeData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxProfile.h"

namespace {

const QString kMaxiCodeSection = QStringLiteral("Objects\\Barcode\\Maxicode");
const QString kMaxiCodeModelNames = QStringLiteral("2,3,4,5");

}  // namespace

void CBcdMaxiCodeData::KeepInRange()
{
    Model = BcdValueOrDefault(Model, 0, 3, 2);
    JointData = BcdValueOrDefault(JointData, 2, 8, 8);
    JointSpace = BcdValueOrDefault(JointSpace, 1, 99, 8);
}

void CBcdMaxiCodeData::LoadProfile()
{
    const LxProfile& p = LxProfile::Instance();
    const QString& s = kMaxiCodeSection;
    Model = p.GetProfileInt(s, QStringLiteral("Model"), 2);
    JointFlag = p.GetProfileInt(s, QStringLiteral("JointFlag"), 0);
    JointData = p.GetProfileInt(s, QStringLiteral("JointData"), 8);
    JointSpace = p.GetProfileInt(s, QStringLiteral("JointSpace"), 8);
    JointVert = p.GetProfileInt(s, QStringLiteral("JointVert"), 0);
    KeepInRange();
}

void CBcdMaxiCodeData::SaveProfile() const
{
    LxProfile& p = LxProfile::Instance();
    const QString& s = kMaxiCodeSection;
    p.WriteProfileInt(s, QStringLiteral("Model"), Model);
    p.WriteProfileInt(s, QStringLiteral("JointFlag"), JointFlag);
    p.WriteProfileInt(s, QStringLiteral("JointData"), JointData);
    p.WriteProfileInt(s, QStringLiteral("JointSpace"), JointSpace);
    p.WriteProfileInt(s, QStringLiteral("JointVert"), JointVert);
}

void CBcdMaxiCodeData::Serialize(CArchive& ar)
{
    int* const fields[] = {&reserved, &Model, &JointVert, &JointSpace, &JointFlag, &JointData};
    if (ar.IsStoring()) {
        for (const int* v : fields)
            ar << LONG(*v);
        return;
    }
    for (int* v : fields)
        ar >> *v;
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
