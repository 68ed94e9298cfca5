// The observer a recordset tells, synchronously, about field changes and moves of its own
// rows. Clones never tell one.
#pragma once

#include <vector>

class LxDbError;
class LxRecordset;

// EventReasonEnum values.
enum : int {
    adRsnAddNew = 1,
    adRsnDelete = 2,
    adRsnUpdate = 3,
    adRsnUndoUpdate = 4,
    adRsnUndoAddNew = 5,
    adRsnRequery = 7,
    adRsnClose = 9,
    adRsnMove = 10,
    adRsnMoveFirst = 12,
    adRsnMoveNext = 13,
    adRsnMovePrevious = 14,
    adRsnMoveLast = 15,
};

class LxRecordsetEvents {
public:
    virtual ~LxRecordsetEvents() = default;
    // Before the fields' values change; the fields still read their old values.
    virtual void WillChangeField(LxRecordset& recordset, const std::vector<int>& fields) = 0;
    virtual void FieldChangeComplete(LxRecordset& recordset, const std::vector<int>& fields, const LxDbError* error) = 0;
    virtual void WillMove(LxRecordset& recordset, int reason) = 0;
    virtual void MoveComplete(LxRecordset& recordset, int reason, const LxDbError* error) = 0;
};
