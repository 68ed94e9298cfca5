// Storage for large arrays, in huge pages where the system gives them: filling a fresh array
// of many megabytes otherwise spends much of its time faulting in 4 KiB pages one by one.
#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

template <typename T>
struct LxHugePages {
    using value_type = T;
    static constexpr size_t kHuge = size_t(2) << 20;

    LxHugePages() = default;
    template <typename U>
    LxHugePages(const LxHugePages<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHuge)
            return std::allocator<T>().allocate(n);
        const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
        T* p = static_cast<T*>(::operator new(rounded, std::align_val_t(kHuge)));
        madvise(p, rounded, MADV_HUGEPAGE);
        return p;
    }
    void deallocate(T* p, size_t n)
    {
        if (n * sizeof(T) < kHuge)
            std::allocator<T>().deallocate(p, n);
        else
            ::operator delete(p, std::align_val_t(kHuge));
    }
    template <typename U>
    bool operator==(const LxHugePages<U>&) const noexcept
    {
        return true;
    }

    // Asks for huge pages for the whole 2 MiB blocks within a block of memory nothing has
    // touched yet (memory allocated elsewhere, such as a byte array's).
    static void Advise(void* at, size_t bytes)
    {
        char* const p = static_cast<char*>(at);
        const size_t skip = (kHuge - reinterpret_cast<uintptr_t>(p) % kHuge) % kHuge;
        const size_t whole = bytes > skip ? (bytes - skip) / kHuge * kHuge : 0;
        if (whole > 0)
            madvise(p + skip, whole, MADV_HUGEPAGE);
    }
};
template <typename T>
using LxHugeVector = std::vector<T, LxHugePages<T>>;
