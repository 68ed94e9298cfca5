// The whole-number arguments of the developer tools: the text must be the number and nothing
// else.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

inline std::optional<int> ParseToolNumber(const char* text)
{
    int value = 0;
    const std::string_view s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}
