// Base of the framework-style exceptions (archive, file, storage errors). They are thrown by
// value and caught by reference.
#pragma once

#include <exception>

class CException : public std::exception {
public:
    const char* what() const noexcept override;
};
