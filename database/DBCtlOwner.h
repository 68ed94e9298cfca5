// What a data-source connection asks of the document that owns it: the name of the table or
// query it shows, and the hooks around changes and moves of its recordset.
#pragma once

#include <QString>

class CDBCtlOwner {
public:
    virtual ~CDBCtlOwner() = default;
    // The current table, worksheet, range or query name.
    virtual QString GetCurrentTable() const = 0;
    // Before a field of the owner's recordset changes.
    virtual void RecordUndo(const QString& field) = 0;
    // After a field changed.
    virtual void PostUpdate(int count) = 0;
    // Before the recordset moves.
    virtual void CommitFormEdits() = 0;
    // After the recordset moved.
    virtual void RefreshViews() = 0;
};
