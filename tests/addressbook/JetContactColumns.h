// The columns of an address book in the older engine's file: the contact columns of the
// running language with their types, then INDEX and Temporary.
#pragma once

#include "../database/JetFileWriter.h"
#include "addressbook/ContactDatabase.h"

#include <vector>

inline std::vector<JetFileWriter::Column> JetContactColumns()
{
    std::vector<JetFileWriter::Column> columns;
    std::vector<int32_t> types;
    GetContactColumnTypes(types);
    QStringList names;
    GetContactColumnNames(names);
    for (int i = 0; i < names.size(); ++i) {
        const JetFileWriter::Type type = types[i] == 3     ? JetFileWriter::Long
                                         : types[i] == 7   ? JetFileWriter::DateTime
                                         : types[i] == 205 ? JetFileWriter::Ole
                                                           : JetFileWriter::Memo;
        columns.push_back({names[i], type});
    }
    columns.push_back({QStringLiteral("INDEX"), JetFileWriter::Long});
    columns.push_back({QStringLiteral("Temporary"), JetFileWriter::Long});
    return columns;
}
