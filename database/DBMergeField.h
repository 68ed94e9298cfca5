// One merge field of a layout's field list: the column it reads (or, for a joined field, the
// template it stands for) and what the source said of that column when the list was made.
#pragma once

#include "layout/LxMergeField.h"
#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QString>

#include <array>
#include <cstdint>

class CArchive;
class CDBJointFld;

class CDBMergeField : public LxMergeField {
public:
    CDBMergeField() = default;
    // Copies what a field carries to another list; reserved values 1 to 4 and the flags
    // stay this record's own.
    void CopyFrom(const CDBMergeField& other);

    // The template of a joined field that has one, else the column name.
    QString GetSourceText() const override;
    // The source text, a joined template with its "\n" shown as line breaks.
    QString GetDisplayText() const override;
    QString GetStyleName() const override { return name; }
    void SetStyleName(const QString& styleName) override { name = styleName; }
    // The archive record (name, size and template are not part of it).
    void Serialize(CArchive& ar);
    // A "database:dbMergeFieldStyle": "name" (the column name when empty), "fieldName",
    // "joinedField"; reading also takes the type, attributes, position and size.
    void ExchangeXml(LxXmlElement element, BOOL store);

    // The text a layout shows for the field; empty for none.
    static QString GetDisplayText(const CDBMergeField* field);

    QString name;
    int32_t joined = 0;  // 1: the field is a joined field
    int32_t useCount = 0;
    // Carried unread, so that lists written elsewhere read back unchanged.
    int32_t reserved1 = 0;
    int16_t reserved2 = 0;
    int16_t reserved3 = 0;
    std::array<char, 8> flags{'0', '0', '0', '0', '0', '0', '0', '\0'};
    QString fieldName;
    uint16_t fieldType = 0;  // ADO data type
    int32_t fieldSize = 0;   // defined size
    int32_t fieldAttributes = 0;
    int16_t fieldPosition = 0;  // index in the recordset
    int32_t reserved4 = 0;
    int32_t reserved5 = 0;
    int32_t reserved6 = 0;
    std::array<QString, 6> texts;
    CDBJointFld* jointField = nullptr;  // not owned
};
