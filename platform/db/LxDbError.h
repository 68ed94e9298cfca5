// The error of a data-layer call: the result code the callers test, the provider's
// description and the source that raised it. Thrown by value, caught by reference.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>

using HRESULT = int32_t;

// Result codes that callers test.
constexpr HRESULT LX_E_FAIL = HRESULT(0x80004005);
constexpr HRESULT DISP_E_TYPEMISMATCH = HRESULT(0x80020005);
constexpr HRESULT DISP_E_OVERFLOW = HRESULT(0x8002000A);
constexpr HRESULT DB_E_BADBOOKMARK = HRESULT(0x80040E0E);
constexpr HRESULT DB_E_CANTCONVERTVALUE = HRESULT(0x80040E07);
constexpr HRESULT DB_E_PARAMNOTOPTIONAL = HRESULT(0x80040E10);   // unknown name in a query
constexpr HRESULT DB_E_ERRORSINCOMMAND = HRESULT(0x80040E14);    // text outside the accepted SQL
constexpr HRESULT DB_E_DELETEDROW = HRESULT(0x80040E23);
constexpr HRESULT DB_E_INTEGRITYVIOLATION = HRESULT(0x80040E2F);
constexpr HRESULT DB_E_NOTABLE = HRESULT(0x80040E37);
constexpr HRESULT DB_SEC_E_AUTH_FAILED = HRESULT(0x80040E4D);
constexpr HRESULT adErrInvalidArgument = HRESULT(0x800A0BB9);
constexpr HRESULT adErrNoCurrentRecord = HRESULT(0x800A0BCD);
constexpr HRESULT adErrIllegalOperation = HRESULT(0x800A0C93);
constexpr HRESULT adErrObjectClosed = HRESULT(0x800A0E78);
constexpr HRESULT adErrItemNotFound = HRESULT(0x800A0CC1);
constexpr HRESULT adErrFeatureNotAvailable = HRESULT(0x800A0CB3);

class LxDbError : public std::exception {
public:
    LxDbError(HRESULT hr, QString description, QString source = QString());

    HRESULT Error() const { return m_hr; }
    const QString& Description() const { return m_description; }
    const QString& Source() const { return m_source; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    HRESULT m_hr;
    QString m_description;
    QString m_source;
    QByteArray m_what;
};
