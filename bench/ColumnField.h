// A merge field of the benchmarks: one column of RowsLink's generated records, by index.
#pragma once

#include "layout/LxMergeField.h"

#include <QString>

class ColumnField : public LxMergeField {
public:
    explicit ColumnField(int column) : column(column) {}
    QString GetSourceText() const override { return QStringLiteral("Column%1").arg(column); }
    QString GetDisplayText() const override { return QStringLiteral("[Column%1]").arg(column); }
    QString GetStyleName() const override { return {}; }
    void SetStyleName(const QString&) override {}
    int column;
};
