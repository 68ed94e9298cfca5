// The archive exception with the framework's causes, and the message a document shows for it.
#pragma once

#include "platform/Exception.h"

#include <QString>

class CArchiveException : public CException {
public:
    enum {
        none = 0,
        genericException = 1,  // also allocation and device failures
        readOnly = 2,          // a store into a loading archive
        endOfFile = 3,
        writeOnly = 4,         // a load from a storing archive
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(int cause = none, const QString& fileName = QString())
        : m_cause(cause), m_strFileName(fileName) {}

    const char* what() const noexcept override;

    // Shows the load or save message for causes 5 (61877 "%1 has a bad format.") and 6 or 7
    // (61878 "%1 contained an unexpected object."), with `documentName` for %1, and answers
    // true; answers false without showing anything for every other cause, which the caller
    // reports with its default message.
    bool ReportError(const QString& documentName) const;

    int m_cause;
    QString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, const QString& fileName = QString());
