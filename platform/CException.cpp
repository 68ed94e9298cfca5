/*
 * Supplies the general text that exceptions derived from CException may override.
 */
#include "platform/CException.h"

const char* CException::what() const noexcept
{
    return "framework exception";
}
