/*
 * Supplies the fixed exception texts and one throw point for invalid arguments, catchable as
 * CException.
 */
#include "platform/Exception.h"

const char* CException::what() const noexcept
{
    return "framework exception";
}

const char* CInvalidArgException::what() const noexcept
{
    return "invalid argument";
}

void AfxThrowInvalidArgException()
{
    throw CInvalidArgException();
}
