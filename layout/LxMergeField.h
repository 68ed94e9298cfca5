// A merge field of a document's merge link, as the layout objects see it. The merge link and
// its fields live in the database layer above this one; its field class implements this
// interface so that objects can hold and name their field without knowing that layer.
#pragma once

#include <QString>

class LxMergeField {
public:
    virtual ~LxMergeField() = default;
    // The template text of a joined field, else the column name (the INI "FieldName").
    virtual QString GetSourceText() const = 0;
    // The text shown when field names are displayed.
    virtual QString GetDisplayText() const = 0;
    // The name the package writer stores ("dbMergeFieldStyleName"); may be empty.
    virtual QString GetStyleName() const = 0;
    virtual void SetStyleName(const QString& name) = 0;
};
