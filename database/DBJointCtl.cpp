/*
 * Holds one table's fields and stores them in an archive or in XML, leaving the content of each
 * field to CDBJointFld. Both forms of loading add to the fields already there, so they are meant
 * for a newly made table, as CDBJoint passes in.
 */
#include "database/DBJointCtl.h"

#include "database/DBArchive.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"

IMPLEMENT_DYNCREATE(CDBJointCtl, CObject)

CDBJointFld* CDBJointCtl::AddField(const QString& text, int16_t joined, int32_t removeEmptyLine)
{
    fields.push_back(std::make_unique<CDBJointFld>(text, joined, removeEmptyLine));
    // The field has its own heap allocation, so this pointer stays good as the vector grows.
    return fields.back().get();
}

void CDBJointCtl::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteVersionedString(ar, filePath);
        WriteVersionedString(ar, tableName);
        ar << WORD(fields.size());
        for (const auto& field : fields)
            field->Serialize(ar);
        return;
    }
    filePath = ar.ReadString();
    tableName = ar.ReadString();
    WORD count = 0;
    ar >> count;
    CheckStoredCount(ar, count, 7);  // an empty ANSI template, WORD and DWORD
    for (WORD i = 0; i < count; ++i) {
        auto field = std::make_unique<CDBJointFld>();
        field->Serialize(ar);
        fields.push_back(std::move(field));
    }
}

void CDBJointCtl::ExchangeXml(CLayoutPackage* package, LxXmlElement element, BOOL store)
{
    const QString fieldName = QStringLiteral("database:dbField");
    if (store) {
        SetStringAttribute(QStringLiteral("name"), tableName, element);
        for (const auto& field : fields)
            field->ExchangeXml(package->CreateElement(fieldName, element), TRUE);
        return;
    }
    // The path is not written with the table. It is an attribute two levels up, above the element
    // that holds the tables, so tables read from the same place share it, and the element must
    // already stand in its tree.
    filePath = GetStringAttribute(QStringLiteral("filePath"), GetParentElement(GetParentElement(element)), QString());
    tableName = GetStringAttribute(QStringLiteral("name"), element, QString());
    for (LxXmlElement e = GetChildElement(fieldName, element, 0); e; e = e.NextOfSameName()) {
        auto field = std::make_unique<CDBJointFld>();
        field->ExchangeXml(e, FALSE);
        fields.push_back(std::move(field));
    }
}
