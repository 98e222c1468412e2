#pragma once

#include <cstddef>
#include <cstdlib>
#include <string.h>
#include <string>

namespace kqwf {

// Heap storage that is overwritten with zeros before it goes back to the heap.
template <class C> struct SecureAllocator {
    static C* allocate(std::size_t count) { return static_cast<C*>(std::malloc(count * sizeof(C))); }
    static void deallocate(C* data, std::size_t count)
    {
        if (data) {
            explicit_bzero(data, count * sizeof(C));
            std::free(data);
        }
    }
};

// No locking.
struct NullLock {
    void lock() {}
    void unlock() {}
};

// Storage policy of a buffer: its lock and its allocator.
template <class Lock, class Alloc> struct storage_base {
    using lock_type = Lock;
    using allocator_type = Alloc;
};

template <class C> struct char_traits : std::char_traits<C> {};

} // namespace kqwf
