/*
 * Answers one fixed literal for a storage failure, whatever its cause.
 */
#include "platform/COleException.h"

const char* COleException::what() const noexcept { return "storage exception"; }
