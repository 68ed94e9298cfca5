#include "barcode/BcdPdf417Data.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxNumber.h"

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

// The profile values in the order they are read and written.
const BcdProfileEntry<CBcdPdf417Data> kPdf417Profile[] = {
    {"Col", &CBcdPdf417Data::Col, nullptr, 4},
    {"Row", &CBcdPdf417Data::Row, nullptr, 90},
    {"Eccl", &CBcdPdf417Data::Eccl, nullptr, 1},
    {"ColAuto", &CBcdPdf417Data::ColAuto, nullptr, 1},
    {"RowAuto", &CBcdPdf417Data::RowAuto, nullptr, 1},
    {"Truncate", &CBcdPdf417Data::Truncate, nullptr, 0},
    {"Width", &CBcdPdf417Data::Width, nullptr, 12},
    {"Aspect", &CBcdPdf417Data::Aspect, nullptr, 3},
    {"JointFlag", &CBcdPdf417Data::JointFlag, nullptr, 0},
    {"JointData", &CBcdPdf417Data::JointData, nullptr, 2},
    {"JointSpace", &CBcdPdf417Data::JointSpace, nullptr, 8},
    {"JointVert", &CBcdPdf417Data::JointVert, nullptr, 0},
};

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
    LoadBcdProfile<CBcdPdf417Data>(*this, kPdf417Section, kPdf417Profile);
    KeepInRange();
}

void CBcdPdf417Data::SaveProfile() const
{
    SaveBcdProfile<CBcdPdf417Data>(*this, kPdf417Section, kPdf417Profile);
}

void CBcdPdf417Data::Serialize(CArchive& ar)
{
    SerializeBcdInts(ar, {&Col, &Row, &Eccl, &ColAuto, &RowAuto, &Truncate, &Width, &Aspect, &reserved[0], &reserved[1],
                          &reserved[2], &reserved[3], &reserved[4], &JointData, &JointSpace, &JointFlag, &JointVert});
    if (ar.IsLoading())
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
