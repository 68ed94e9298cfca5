// One joined-field template: literal text with "\n" for line breaks and column names in
// square brackets, such as "[First] [Last]\n[City]".
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"
#include "platform/Object.h"

#include <QString>

#include <cstdint>

class CDBJointFld : public CObject {
    DECLARE_DYNCREATE(CDBJointFld)
public:
    CDBJointFld() = default;
    CDBJointFld(const QString& text, int16_t joinedFlag, int32_t removeEmpty)
        : templateText(text), joined(joinedFlag), removeEmptyLine(removeEmpty)
    {
    }

    QString templateText;
    // The record: template, remove-empty-line (format version 80 on), joined flag, a
    // reserved DWORD.
    void Serialize(CArchive& ar) override;
    // "fieldName", "joinedField" and "removeEmptyLine" of a "database:dbField".
    void ExchangeXml(LxXmlElement element, BOOL store);

    int16_t joined = 0;           // nonzero: offered and exported as a joined field
    int32_t removeEmptyLine = 1;  // carried; the merge text removes empty lines whatever it says
};
