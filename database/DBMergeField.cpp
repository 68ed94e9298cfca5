/*
 * Carries one merge field between memory, a binary archive record and an XML element, and builds
 * the text shown for it. Each stored form holds a different part of the members. The joint field
 * pointer is in neither, so a joined field just read shows its column name until jointField is set
 * again.
 */
#include "database/DBMergeField.h"

#include "database/DBArchive.h"
#include "database/DBJointFld.h"
#include "layout/files/LayoutXml.h"

// Copies the jointField pointer, not the object behind it, so both fields then share one template.
// Members are listed by hand: a new one is lost in copies unless it is added here.
void CDBMergeField::CopyFrom(const CDBMergeField& other)
{
    fieldName = other.fieldName;
    fieldType = other.fieldType;
    fieldSize = other.fieldSize;
    fieldAttributes = other.fieldAttributes;
    fieldPosition = other.fieldPosition;
    reserved5 = other.reserved5;
    reserved6 = other.reserved6;
    texts = other.texts;
    joined = other.joined;
    useCount = other.useCount;
    jointField = other.jointField;
    name = other.name;
}

QString CDBMergeField::GetSourceText() const
{
    return joined && jointField ? jointField->templateText : fieldName;
}

QString CDBMergeField::GetDisplayText() const
{
    // A plain column name is returned unaltered, even if it contains a backslash and an "n".
    if (!joined || !jointField)
        return GetSourceText();
    // Outside the brackets "\n" becomes a line break; the names keep their brackets. An
    // unmatched "[" ends the text.
    const QString& text = jointField->templateText;
    QString shown;
    qsizetype p = 0;
    // Each pass handles one stretch of plain text and the bracketed name after it. For A\n[B\nC],
    // nine characters, open is 3 and close is 8: "A" and a line break are added, then "[B\nC]" as
    // it stands, and p becomes 9, which ends the loop.
    while (p < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), p);
        // A length of -1 takes the rest of the text when no bracket is left.
        QString literal = text.mid(p, open < 0 ? -1 : open - p);
        shown += literal.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        shown += text.mid(open, close - open + 1);
        p = close + 1;
    }
    return shown;
}

QString CDBMergeField::GetDisplayText(const CDBMergeField* field)
{
    return field ? field->GetDisplayText() : QString();
}

// Both branches must keep the same order and widths, since nothing in the record names its values.
// The numbers are read into unsigned locals of the stored width and cast back, so a position of
// -1, stored as 65535, returns as -1. They reach the members only after the last read; the strings
// are replaced as they arrive.
void CDBMergeField::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteVersionedString(ar, fieldName);
        ar << WORD(fieldType) << DWORD(fieldAttributes) << WORD(fieldPosition) << DWORD(reserved4)
           << DWORD(reserved5) << DWORD(reserved6);
        for (const QString& text : texts)
            WriteVersionedString(ar, text);
        ar << DWORD(joined) << DWORD(useCount) << DWORD(reserved1) << WORD(reserved2) << WORD(reserved3);
        ar.Write(flags.data(), UINT(flags.size()));
        return;
    }
    fieldName = ar.ReadString();
    WORD type = 0, position = 0, r2 = 0, r3 = 0;
    DWORD attributes = 0, r4 = 0, r5 = 0, r6 = 0, isJoined = 0, uses = 0, r1 = 0;
    ar >> type >> attributes >> position >> r4 >> r5 >> r6;
    for (QString& text : texts)
        text = ar.ReadString();
    ar >> isJoined >> uses >> r1 >> r2 >> r3;
    std::array<char, 8> stored{};
    ar.EnsureRead(stored.data(), UINT(stored.size()));
    fieldType = type;
    fieldAttributes = int32_t(attributes);
    fieldPosition = int16_t(position);
    reserved4 = int32_t(r4);
    reserved5 = int32_t(r5);
    reserved6 = int32_t(r6);
    joined = int32_t(isJoined);
    useCount = int32_t(uses);
    reserved1 = int32_t(r1);
    reserved2 = int16_t(r2);
    reserved3 = int16_t(r3);
    flags = stored;
}

// Storing can change the field: an empty name is filled from fieldName and stays so. Reading gives
// missing attributes their defaults, such as size 255, and leaves members without an attribute
// untouched, so it belongs on a fresh field.
void CDBMergeField::ExchangeXml(LxXmlElement element, BOOL store)
{
    if (store) {
        if (name.isEmpty())
            name = fieldName;
        SetStringAttribute(QStringLiteral("name"), name, element);
        SetStringAttribute(QStringLiteral("fieldName"), fieldName, element);
        SetBoolAttribute(QStringLiteral("joinedField"), joined != 0, element);
        return;
    }
    name = GetStringAttribute(QStringLiteral("name"), element, QString());
    fieldName = GetStringAttribute(QStringLiteral("fieldName"), element, QString());
    fieldType = uint16_t(GetIntAttribute(QStringLiteral("fieldType"), element, 0));
    fieldAttributes = GetIntAttribute(QStringLiteral("fieldAttributes"), element, 0);
    fieldPosition = int16_t(GetIntAttribute(QStringLiteral("fieldPosition"), element, 0));
    fieldSize = GetIntAttribute(QStringLiteral("fieldSize"), element, 255);
    joined = GetBoolAttribute(QStringLiteral("joinedField"), element, FALSE) ? 1 : 0;
    useCount = 1;
}
