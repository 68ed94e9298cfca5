/*
 * Gives every COleException one fixed message, whatever its result code.
 */
#include "platform/OleException.h"

const char* COleException::what() const noexcept { return "storage exception"; }
