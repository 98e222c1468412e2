/*
 * Serves buffers from the C heap through one shared instance, built on first use.
 */
#include "base/buffer/stand_allocator.h"

#include <cstdlib>
#include <cstring>

namespace kqwf {

StandAllocator* StandAllocator::instance()
{
    static StandAllocator allocator;
    return &allocator;
}

void* StandAllocator::allocate(std::size_t n)
{
    return std::malloc(n);
}

void StandAllocator::deallocate(void* p)
{
    std::free(p);
}

// memcpy requires that the two regions do not overlap.
void StandAllocator::copy(void* destination, const void* source, std::size_t n)
{
    std::memcpy(destination, source, n);
}

} // namespace kqwf
