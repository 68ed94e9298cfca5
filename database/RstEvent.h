// The observer of a data-source connection's main recordset: tells the owning document
// before and after a field of the row changes and before and after the row moves, so that
// its undo record, form and views keep in step. Other recordsets (clones, the print copy,
// the scan copy) are not its business.
#pragma once

#include "platform/db/LxRecordsetEvents.h"

class CDBCtl;
class CDBCtlOwner;

class CRstEvent : public LxRecordsetEvents {
public:
    CRstEvent(CDBCtl* ctl, CDBCtlOwner* owner) : m_ctl(ctl), m_owner(owner) {}

    void WillChangeField(LxRecordset& recordset, const std::vector<int>& fields) override;
    void FieldChangeComplete(LxRecordset& recordset, const std::vector<int>& fields, const LxDbError* error) override;
    void WillMove(LxRecordset& recordset, int reason) override;
    void MoveComplete(LxRecordset& recordset, int reason, const LxDbError* error) override;

private:
    bool IsOwnRecordset(const LxRecordset& recordset) const;

    CDBCtl* m_ctl;
    CDBCtlOwner* m_owner;
};
