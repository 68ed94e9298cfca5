/*
 * Roots cable records' profile sections under one path and creates or finds their package
 * elements.
 */
#include "table/CableData.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"

QString ICableData::ProfileSection(const char* subKey)
{
    return QStringLiteral("Objects\\CableLabeling\\") + QString::fromLatin1(subKey);
}

LxXmlElement ICableData::FieldElement(CLayoutPackage* package, LxXmlElement parent, bool storing, const QString& name)
{
    // Without a package this returns a null element, so XmlFields stores no attributes.
    if (storing)
        return package ? package->CreateElement(name, parent) : LxXmlElement();
    return GetChildElement(name, parent, 0);
}
