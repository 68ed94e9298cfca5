// Case-insensitive ordering of string arrays, as folder and category lists show them.
#pragma once

#include <QStringList>

// Sorts ascending ignoring case; strings equal but for case keep their order.
void SortStringArrayNoCase(QStringList& array);
