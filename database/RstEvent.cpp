/*
 * Passes a recordset's events on to the owner, after comparing the sender by address with the
 * control's current recordset.
 */
#include "database/RstEvent.h"

#include "database/DBCtl.h"
#include "database/DBCtlOwner.h"
#include "platform/db/LxRecordset.h"

bool CRstEvent::IsOwnRecordset(const LxRecordset& recordset) const
{
    return m_owner && m_ctl && m_ctl->GetRecordset() == &recordset;
}

void CRstEvent::WillChangeField(LxRecordset& recordset, const std::vector<int>& fields)
{
    // Only the first field of a change is named to the undo record; the empty test guards that
    // access.
    if (!IsOwnRecordset(recordset) || fields.empty())
        return;
    m_owner->RecordUndo(recordset.FieldInfo(fields[0]).name);
}

void CRstEvent::FieldChangeComplete(LxRecordset& recordset, const std::vector<int>& fields, const LxDbError*)
{
    // The column notice needs only the control, so it goes out without an owner too.
    if (m_ctl && m_ctl->GetRecordset() == &recordset) {
        for (int field : fields)
            m_ctl->ColumnChanged(field);
    }
    if (IsOwnRecordset(recordset))
        m_owner->PostUpdate(int(fields.size()));
}

void CRstEvent::WillMove(LxRecordset& recordset, int)
{
    if (IsOwnRecordset(recordset))
        m_owner->CommitFormEdits();
}

void CRstEvent::MoveComplete(LxRecordset& recordset, int, const LxDbError*)
{
    if (IsOwnRecordset(recordset))
        m_owner->RefreshViews();
}
