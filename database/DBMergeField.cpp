#include "database/DBMergeField.h"

#include "database/DBJointFld.h"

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
    if (!joined || !jointField)
        return GetSourceText();
    // Outside the brackets "\n" becomes a line break; the names keep their brackets. An
    // unmatched "[" ends the text.
    const QString& text = jointField->templateText;
    QString shown;
    qsizetype p = 0;
    while (p < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), p);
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
