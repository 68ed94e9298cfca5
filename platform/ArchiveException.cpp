/*
 * Turns an archive cause code into a fixed English text or into a warning box that names a
 * document, and throws the exception carrying the code and a file name.
 */
#include "platform/ArchiveException.h"

#include "platform/LxMessageBox.h"
#include "resources/CnStringIds.h"

const char* CArchiveException::what() const noexcept
{
    switch (m_cause) {
    case genericException: return "archive: generic error";
    case readOnly: return "archive: store into a loading archive";
    case endOfFile: return "archive: unexpected end of file";
    case writeOnly: return "archive: load from a storing archive";
    case badIndex: return "archive: bad index";
    case badClass: return "archive: unexpected class";
    case badSchema: return "archive: unexpected schema";
    // m_cause is a plain int, so a number outside the enum ends up here together with none.
    default: return "archive: no error";
    }
}

bool CArchiveException::ReportError(const QString& documentName) const
{
    UINT id = 0;
    switch (m_cause) {
    case badIndex: id = CnStr::BadFormat; break;
    case badClass:
    case badSchema: id = 61878; break;
    default: return false;
    }
    LxMessageBox::ShowFormat(id, {documentName}, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void AfxThrowArchiveException(int cause, const QString& fileName)
{
    throw CArchiveException(cause, fileName);
}
