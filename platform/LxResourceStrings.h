// The string table of the user interface, by number: the part of the resources that most of
// the program needs, without the pictures, menus and dialogs of LxResources.h.
#pragma once

#include "platform/LxTypes.h"

#include <QString>
#include <QStringList>

class LxResourceStrings {
public:
    // The string's text; absent numbers give an empty string and false.
    static bool LoadString(UINT id, QString& out);
    static QString LoadString(UINT id);
    // A list packed into one string and split at the separator. Empty items are kept.
    static QStringList LoadStringList(UINT id, QChar separator);
    // Splits text packed with a separator, the way the packed resource lists are read.
    static QStringList SplitList(const QString& text, QChar separator);
};
