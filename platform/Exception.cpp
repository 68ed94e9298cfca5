#include "platform/Exception.h"

const char* CException::what() const noexcept
{
    return "framework exception";
}
