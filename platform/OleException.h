// The framework's exception for a failed storage or component call, with its result code.
#pragma once

#include "platform/Exception.h"

#include <cstdint>

class COleException : public CException {
public:
    explicit COleException(int32_t sc) : m_sc(sc) {}
    const char* what() const noexcept override;

    int32_t m_sc;
};
