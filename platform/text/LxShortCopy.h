// Copies of the short arrays text layout moves about: a run's glyphs, positions and metrics,
// mostly a few dozen bytes each, copied several times per run laid out. They are copied inline,
// a word at a time. Through the C library each is a call into its widest vector routine, which on
// arrays this short costs several times the copy itself: a page of 200 merged text objects lays
// out about 15 % faster with these copies inline. Longer arrays go to the library.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace lxshortcopy {

inline constexpr size_t kLongBytes = 256;
// Beyond this a vector is assigned its elements whole rather than resized and copied into.
inline constexpr size_t kWholeBytes = 4096;

inline void CopyBytes(unsigned char* to, const unsigned char* from, size_t bytes)
{
    if (bytes > kLongBytes) {
        std::memcpy(to, from, bytes);
        return;
    }
    if (bytes >= 8) {
        size_t i = 0;
        for (; i + 8 <= bytes; i += 8)
            __builtin_memcpy(to + i, from + i, 8);
        // The last word, overlapping what is done.
        if (i < bytes)
            __builtin_memcpy(to + bytes - 8, from + bytes - 8, 8);
        return;
    }
    if (bytes >= 4) {
        __builtin_memcpy(to, from, 4);
        __builtin_memcpy(to + bytes - 4, from + bytes - 4, 4);
        return;
    }
    for (size_t i = 0; i < bytes; ++i)
        to[i] = from[i];
}

}  // namespace lxshortcopy

// `to` becomes the `count` elements from `from`, which must not lie in `to`.
template <typename T>
void LxAssignShort(std::vector<T>& to, const T* from, size_t count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    // A long array is copied into place whole: resizing first would construct every new
    // element only for the copy to overwrite it.
    if (count * sizeof(T) > lxshortcopy::kWholeBytes) {
        to.assign(from, from + count);
        return;
    }
    to.resize(count);
    if (count > 0)
        lxshortcopy::CopyBytes(reinterpret_cast<unsigned char*>(to.data()),
                               reinterpret_cast<const unsigned char*>(from), count * sizeof(T));
}

template <typename T>
void LxAssignShort(std::vector<T>& to, const std::vector<T>& from)
{
    if (&to != &from)
        LxAssignShort(to, from.data(), from.size());
}
