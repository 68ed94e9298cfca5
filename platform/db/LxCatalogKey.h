// One key of a table: primary, unique or foreign, with its columns.
#pragma once

#include <QString>
#include <QStringList>

// KeyTypeEnum values.
enum : int {
    adKeyPrimary = 1,
    adKeyForeign = 2,
    adKeyUnique = 3,
};

struct LxCatalogKey {
    QString name;
    int type = adKeyPrimary;
    QStringList columns;
    QString relatedTable;
    QStringList relatedColumns;
};
