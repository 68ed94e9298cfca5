// The file exception of the framework: a cause, the system's error code and the file name.
#pragma once

#include "platform/Exception.h"

#include <QString>

#include <cstdint>

class CFileException : public CException {
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, int32_t osError = -1, const QString& fileName = QString())
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    const char* what() const noexcept override;

    // The cause that a storage result code stands for.
    static int StorageErrorToCause(int32_t code);

    int m_cause;
    int32_t m_lOsError;
    QString m_strFileName;
};
