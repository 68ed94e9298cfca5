// printf-style and "%1".."%9"-style formatting of resource strings. Stored texts use the C
// conventions; only the caller decides when a user-locale number is wanted.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <variant>

class LxFormatArg {
public:
    LxFormatArg(int v) : m_value(int64_t(v)) {}
    LxFormatArg(long v) : m_value(int64_t(v)) {}
    LxFormatArg(long long v) : m_value(int64_t(v)) {}
    LxFormatArg(unsigned v) : m_value(uint64_t(v)) {}
    LxFormatArg(unsigned long v) : m_value(uint64_t(v)) {}
    LxFormatArg(unsigned long long v) : m_value(uint64_t(v)) {}
    LxFormatArg(double v) : m_value(v) {}
    LxFormatArg(const QString& v) : m_value(v) {}
    LxFormatArg(const char16_t* v) : m_value(QString::fromUtf16(v)) {}
    LxFormatArg(const char* v) : m_value(QString::fromUtf8(v)) {}
    LxFormatArg(QChar v) : m_value(QString(v)) {}

    int64_t toInt() const;
    uint64_t toUInt() const;
    double toDouble() const;
    QString toString() const;

private:
    std::variant<int64_t, uint64_t, double, QString> m_value;
};

class LxFormat {
public:
    // Supports %d %i %u %x %X %o %c %s %S %ls %hs %f %e %g %p %% with flags (-+ 0#), width,
    // precision and "*"; length modifiers are accepted and ignored. Missing arguments format
    // as 0 or empty, never read past the list.
    static QString Sprintf(QStringView fmt, std::initializer_list<LxFormatArg> args);
    static QString Sprintf(QStringView fmt, const std::vector<LxFormatArg>& args);
    // "%1".."%9" replaced by the arguments (the framework's message formatting); "%%" stays.
    static QString Message(QStringView fmt, const QStringList& args);
};
