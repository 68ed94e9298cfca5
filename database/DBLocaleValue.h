// Values typed by the user in the user's locale (QLocale's default), read the way the
// filter and find dialogs accept them, and written raw for a query: numbers and currency
// with a "." decimal point and no grouping or symbol, dates as M/d/yyyy.
#pragma once

#include <QDateTime>
#include <QString>

class CDBLocaleValue {
public:
    // A plain number in the locale's form (grouping allowed); its exact decimal text raw.
    static bool ParseNumber(const QString& text, QString& raw);
    // An amount with or without the locale's currency symbol; its exact decimal text raw.
    static bool ParseCurrency(const QString& text, QString& raw);
    // A date, or a date and time, in the locale's short forms (two- or four-digit year).
    static bool ParseDate(const QString& text, QDateTime& when);
    // M/d/yyyy, followed by a blank and h:mm:ss AP when the time is not midnight.
    static QString DateLiteral(const QDateTime& when);
};
