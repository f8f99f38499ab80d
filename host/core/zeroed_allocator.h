// An allocator whose memory comes zeroed from the system (calloc), so that
// a large buffer costs address space, not memory, until it is written: a
// file that claims a large size and fails at its first row touches little.
// For a vector made once at its size: elements made without a value are
// not written, so a vector shrunk and grown again would keep old values.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace fx {

template <typename T>
struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n == 0) n = 1;
        void* memory = std::calloc(n, sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // Elements made without a value are left as the memory has them: zero,
    // as calloc gave them, which is what a value would write. Anything else
    // is constructed as usual.
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace fx
