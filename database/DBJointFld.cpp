/*
 * Moves one template to and from two stored forms, a binary record and XML attributes, with a
 * single method per form serving both directions.
 */
#include "database/DBJointFld.h"

#include "database/DBArchive.h"
#include "layout/files/LayoutXml.h"

IMPLEMENT_DYNCREATE(CDBJointFld, CObject)

void CDBJointFld::Serialize(CArchive& ar)
{
    const bool unicode = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    if (ar.IsStoring()) {
        WriteVersionedString(ar, templateText);
        if (unicode)
            ar << DWORD(removeEmptyLine);
        // The order and widths here must match the reads below, since the record carries no field
        // names or sizes.
        ar << WORD(joined) << DWORD(0);
        return;
    }
    templateText = ar.ReadString();
    DWORD remove = 0;
    // An older record has no such value, so the flag loads as 0 from it, whereas a missing XML
    // attribute reads as TRUE.
    if (unicode)
        ar >> remove;
    WORD flag = 0;
    DWORD reserved = 0;
    ar >> flag >> reserved;
    removeEmptyLine = int32_t(remove);
    joined = int16_t(flag);
}

void CDBJointFld::ExchangeXml(LxXmlElement element, BOOL store)
{
    if (store) {
        SetStringAttribute(QStringLiteral("fieldName"), templateText, element);
        SetBoolAttribute(QStringLiteral("joinedField"), joined != 0, element);
        SetBoolAttribute(QStringLiteral("removeEmptyLine"), removeEmptyLine != 0, element);
        return;
    }
    templateText = GetStringAttribute(QStringLiteral("fieldName"), element, QString());
    joined = GetBoolAttribute(QStringLiteral("joinedField"), element, FALSE) ? 1 : 0;
    removeEmptyLine = GetBoolAttribute(QStringLiteral("removeEmptyLine"), element, TRUE) ? 1 : 0;
}
