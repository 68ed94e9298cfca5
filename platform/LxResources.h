// Access to the user interface's resources by number. The resources live in a separate
// library loaded at start-up; this class is the one door every subsystem goes through.
#pragma once

#include "platform/LxTypes.h"

#include <QImage>
#include <QString>
#include <QStringList>

// What a resource library offers. The program installs one source at start-up; tests may
// install their own.
class LxResourceSource {
public:
    virtual ~LxResourceSource() = default;
    // False when the string table has no entry for the number.
    virtual bool String(UINT id, QString* out) const = 0;
    // A null image when the bitmap is absent.
    virtual QImage Bitmap(UINT id) const { return QImage(); }
};

class LxResources {
public:
    // Not owned; pass nullptr to remove. Returns the previous source.
    static const LxResourceSource* SetSource(const LxResourceSource* source);
    static const LxResourceSource* Source();

    // The string's text; absent numbers give an empty string and false.
    static bool LoadString(UINT id, QString& out);
    static QString LoadString(UINT id);
    // A list packed into one string and split at the separator. Empty items are kept.
    static QStringList LoadStringList(UINT id, QChar separator);
    // Splits text packed with a separator, the way the packed resource lists are read.
    static QStringList SplitList(const QString& text, QChar separator);
    static QImage LoadBitmap(UINT id);
};
