// What a data-source connection asks of the document that owns it: the name of the table or
// query it shows, and the hooks around changes and moves of its recordset.
#pragma once

#include <QString>

class CDBCtlOwner {
public:
    virtual ~CDBCtlOwner() = default;
    // The current table, worksheet, range or query name.
    virtual QString GetCurrentTable() const = 0;
    // The hooks do nothing unless the owner shows the rows (a tool or a scan does not).
    // Before a field of the owner's recordset changes.
    virtual void RecordUndo(const QString& field) { (void)field; }
    // After a field changed.
    virtual void PostUpdate(int count) { (void)count; }
    // Before the recordset moves.
    virtual void CommitFormEdits() {}
    // After the recordset moved.
    virtual void RefreshViews() {}
};
