/*
 * Maps storage result codes to CFileException causes; what() answers the same text whatever the
 * cause.
 */
#include "platform/FileException.h"

#include "platform/LxStorage.h"

const char* CFileException::what() const noexcept { return "file exception"; }

int CFileException::StorageErrorToCause(int32_t code)
{
    switch (code) {
    case LxStorage::OK: return none;
    case LxStorage::E_FILENOTFOUND: return fileNotFound;
    case LxStorage::E_PATHNOTFOUND: return badPath;
    case LxStorage::E_ACCESSDENIED: return accessDenied;
    case LxStorage::E_WRITEFAULT:
    case LxStorage::E_READFAULT: return hardIO;
    case LxStorage::E_INVALIDHEADER:
    case LxStorage::E_INVALIDNAME: return invalidFile;
    // Every other code counts as a failure, never as none.
    default: return genericException;
    }
}
