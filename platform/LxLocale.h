// The user's locale for dates and times, and the C runtime's strftime with an explicit locale,
// as the date and time objects expect them: the Windows spelling of the directives (the "#"
// flag drops leading zeros, "%#x" is the long date), the "C" locale's English names, and the
// locale's own names and date and time formats from Qt's locale data, so that the result never
// depends on which C library locales a machine happens to have installed.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <ctime>

class LxLocale {
public:
    // The user's default locale: the one the environment names (LC_ALL, LC_TIME, LANG), or the
    // one a test set. An empty name goes back to the environment.
    static QLocale User();
    static void SetUserLocaleName(const QString& name);

    // True when the ANSI code page is a multi-byte one (a character may take two bytes).
    static bool IsMultiByteAnsiCodePage();
    // True when the user's language is Arabic, Hebrew or Persian.
    static bool IsUserLanguageArabicHebrewPersian();

    // wcsftime into a buffer of `capacity` characters: an empty text when the result (with its
    // terminator) does not fit or the pattern holds a directive the runtime rejects. `cLocale`
    // picks the "C" locale, otherwise the user's.
    static QString Strftime(const QString& pattern, const std::tm& t, bool cLocale, int capacity);

    // The platform's date and time formatting in the user's locale.
    static QString ShortDate(const QDate& date);
    static QString LongDate(const QDate& date);
    static QString TimeWithoutSeconds(const QTime& time);
    // The decimals of the locale's currency (two for most, none for the yen).
    static int CurrencyDigits(const QLocale& locale);
    static QString AmDesignator();
    static QString PmDesignator();
};
