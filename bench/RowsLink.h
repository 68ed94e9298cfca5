// A merge link of the benchmarks over generated records: row r, column c holds a name-like
// value of varying length, no two alike. ColumnField picks the column; `current` is the record
// shown.
#pragma once

#include "ColumnField.h"

#include "layout/LxMergeLink.h"

#include <QString>
#include <QStringList>

#include <vector>

class RowsLink : public LxMergeLink {
public:
    RowsLink(int rows, int columns)
    {
        static const char* const words[] = {"Anne", "Bartholomew", "Kim",       "Smythe-Jones", "22 High Street",
                                            "Oslo", "Lima",        "Kimberley", "Rome",         "1 Main St"};
        for (int r = 0; r < rows; ++r) {
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row << QString::fromLatin1(words[(r * 7 + c * 3) % 10]) + QLatin1Char(' ') +
                           QString::number(r * columns + c);
            data.push_back(row);
        }
    }
    LxMergeField* GetMergeField(int) override { return nullptr; }
    int IndexOfMergeField(const LxMergeField*) override { return 0; }
    LxMergeField* FindMergeField(const QString&) override { return nullptr; }
    QString GetMergeFieldText(LxMergeField* field, int recordOffset) override
    {
        const auto* f = static_cast<ColumnField*>(field);
        return data[size_t(current + recordOffset) % data.size()].value(f->column);
    }
    QString GetFieldName(int index) override { return QStringLiteral("Column%1").arg(index); }
    int GetLinkCount() const override { return 1; }
    int GetRecordCount() override { return int(data.size()); }
    int GetPosition() override { return current + 1; }

    std::vector<QStringList> data;
    int current = 0;
};
