#pragma once

#include "base/buffer/shared_buffer.h"

namespace kqwf {

// The C runtime's malloc, free and memcpy.
class StandAllocator : public ISharedBufferAllocator {
public:
    static StandAllocator* instance();

    void* allocate(std::size_t n) override;
    void deallocate(void* p) override;
    void copy(void* destination, const void* source, std::size_t n) override;
};

} // namespace kqwf
