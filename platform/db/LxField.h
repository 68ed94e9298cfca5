// One field of a recordset's current row, addressed by index: its description, its value
// and its provider properties. A handle: it stays valid as long as its recordset.
#pragma once

#include "platform/db/LxVariant.h"

#include <QString>

#include <cstdint>

class LxRecordset;

class LxField {
public:
    LxField(LxRecordset* recordset, int index) : m_recordset(recordset), m_index(index) {}

    int Index() const { return m_index; }
    QString Name() const;
    int Type() const;
    int32_t DefinedSize() const;
    int32_t Attributes() const;
    // The value of the current row, or the pending value of an edit; throws LxDbError.
    LxVariant Value() const;
    // Keeps the value for Update, after the type check; throws LxDbError.
    void SetValue(const LxVariant& value);
    // "BASETABLENAME", "BASECOLUMNNAME", "ISAUTOINCREMENT" (case-insensitive); another
    // name throws the item-not-found error.
    LxVariant Property(const QString& name) const;

private:
    LxRecordset* m_recordset;
    int m_index;
};
