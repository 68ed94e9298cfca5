// Base of the framework-style exceptions (archive, file, storage errors). They are thrown by
// value and caught by reference.
#pragma once

#include <exception>

class CException : public std::exception {
public:
    const char* what() const noexcept override;
};

// An index or argument outside what the callee accepts (array bounds among them).
class CInvalidArgException : public CException {
public:
    const char* what() const noexcept override;
};

[[noreturn]] void AfxThrowInvalidArgException();
