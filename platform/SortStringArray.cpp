/*
 * Sorts in place; being stable, it leaves "b" and "B" as they stood.
 */
#include "platform/SortStringArray.h"

#include <algorithm>

void SortStringArrayNoCase(QStringList& array)
{
    std::stable_sort(array.begin(), array.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}
