#include "barcode/BcdPdf417Data.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxNumber.h"
#include "platform/LxProfile.h"

#include <climits>

namespace {

const QString kPdf417Section = QStringLiteral("Objects\\Barcode\\PDF417");
const QString kPdf417ModelNames = QStringLiteral("standard,truncate,micro");
const QString kPdf417EcclNames = QStringLiteral("auto,0,1,2,3,4,5,6,7,8");

// "auto", or a number for a fixed count; text without a number gives the default count.
void ReadPdf417Count(LxXmlElement e, const QString& name, int& value, int& automatic, int def)
{
    const QString text = GetStringAttribute(name, e, QStringLiteral("auto"));
    if (text == u"auto") {
        automatic = 1;
        value = def;
        return;
    }
    automatic = 0;
    int used = 0;
    const long v = LxNumber::StrToL(text, &used);
    value = used > 0 && v >= INT_MIN && v <= INT_MAX ? int(v) : def;
}

}  // namespace

void CBcdPdf417Data::KeepInRange()
{
    Eccl = BcdValueOrDefault(Eccl, 0, 9, 1);
    Truncate = BcdValueOrDefault(Truncate, 0, 2, 0);
    Width = BcdValueOrDefault(Width, 6, 16, 12);
    Aspect = BcdValueOrDefault(Aspect, 1, 4, 3);
    JointData = BcdValueOrDefault(JointData, 2, 99, 2);
    JointSpace = BcdValueOrDefault(JointSpace, 1, 99, 8);
}

void CBcdPdf417Data::LoadProfile()
{
    const LxProfile& p = LxProfile::Instance();
    const QString& s = kPdf417Section;
    Col = p.GetProfileInt(s, QStringLiteral("Col"), 4);
    Row = p.GetProfileInt(s, QStringLiteral("Row"), 90);
    Eccl = p.GetProfileInt(s, QStringLiteral("Eccl"), 1);
    ColAuto = p.GetProfileInt(s, QStringLiteral("ColAuto"), 1);
    RowAuto = p.GetProfileInt(s, QStringLiteral("RowAuto"), 1);
    Truncate = p.GetProfileInt(s, QStringLiteral("Truncate"), 0);
    Width = p.GetProfileInt(s, QStringLiteral("Width"), 12);
    Aspect = p.GetProfileInt(s, QStringLiteral("Aspect"), 3);
    JointFlag = p.GetProfileInt(s, QStringLiteral("JointFlag"), 0);
    JointData = p.GetProfileInt(s, QStringLiteral("JointData"), 2);
    JointSpace = p.GetProfileInt(s, QStringLiteral("JointSpace"), 8);
    JointVert = p.GetProfileInt(s, QStringLiteral("JointVert"), 0);
    KeepInRange();
}

void CBcdPdf417Data::SaveProfile() const
{
    LxProfile& p = LxProfile::Instance();
    const QString& s = kPdf417Section;
    p.WriteProfileInt(s, QStringLiteral("Col"), Col);
    p.WriteProfileInt(s, QStringLiteral("Row"), Row);
    p.WriteProfileInt(s, QStringLiteral("Eccl"), Eccl);
    p.WriteProfileInt(s, QStringLiteral("ColAuto"), ColAuto);
    p.WriteProfileInt(s, QStringLiteral("RowAuto"), RowAuto);
    p.WriteProfileInt(s, QStringLiteral("Truncate"), Truncate);
    p.WriteProfileInt(s, QStringLiteral("Width"), Width);
    p.WriteProfileInt(s, QStringLiteral("Aspect"), Aspect);
    p.WriteProfileInt(s, QStringLiteral("JointFlag"), JointFlag);
    p.WriteProfileInt(s, QStringLiteral("JointData"), JointData);
    p.WriteProfileInt(s, QStringLiteral("JointSpace"), JointSpace);
    p.WriteProfileInt(s, QStringLiteral("JointVert"), JointVert);
}

void CBcdPdf417Data::Serialize(CArchive& ar)
{
    int* const fields[] = {&Col,         &Row,       &Eccl,        &ColAuto,     &RowAuto,     &Truncate,
                           &Width,       &Aspect,    &reserved[0], &reserved[1], &reserved[2], &reserved[3],
                           &reserved[4], &JointData, &JointSpace,  &JointFlag,   &JointVert};
    if (ar.IsStoring()) {
        for (const int* v : fields)
            ar << LONG(*v);
        return;
    }
    for (int* v : fields)
        ar >> *v;
    KeepInRange();
}

void CBcdPdf417Data::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    const QString name = QStringLiteral("barcode:pdf417Style");
    if (storing) {
        const LxXmlElement e = package->CreateElement(name, parent);
        SetEnumAttribute(QStringLiteral("model"), Truncate, e, kPdf417ModelNames);
        SetStringAttribute(QStringLiteral("width"), FormatLength(Width), e);
        SetIntAttribute(QStringLiteral("aspect"), Aspect, e);
        SetStringAttribute(QStringLiteral("row"), RowAuto ? QStringLiteral("auto") : QString::number(Row), e);
        SetStringAttribute(QStringLiteral("column"), ColAuto ? QStringLiteral("auto") : QString::number(Col), e);
        SetEnumAttribute(QStringLiteral("eccLevel"), Eccl, e, kPdf417EcclNames);
        WriteBcdJointAttributes(e, JointFlag, nullptr, JointData, JointSpace, JointVert);
        return;
    }
    const LxXmlElement e = GetChildElement(name, parent, 0);
    Truncate = GetEnumAttribute(QStringLiteral("model"), e, kPdf417ModelNames, 0);
    Width = ParseLength(GetStringAttribute(QStringLiteral("width"), e, QStringLiteral("1.2pt")));
    Aspect = GetIntAttribute(QStringLiteral("aspect"), e, 3);
    ReadPdf417Count(e, QStringLiteral("row"), Row, RowAuto, 90);
    ReadPdf417Count(e, QStringLiteral("column"), Col, ColAuto, 4);
    Eccl = GetEnumAttribute(QStringLiteral("eccLevel"), e, kPdf417EcclNames, 0);
    ReadBcdJointAttributes(e, JointFlag, nullptr, JointData, 99, JointSpace, JointVert);
    for (int& r : reserved)
        r = 0;
    KeepInRange();
}

BOOL CheckPdf417Data(const QByteArray& data, QByteArray& output, BOOL check)
{
    return CheckBcdDataLength(data, output, check, 5000);
}
