#pragma once

#include "base/shared/shared_ptr.h"

#include <cstddef>
#include <cstdint>

namespace kqwf {

// Where a shared buffer's storage comes from.
class ISharedBufferAllocator {
public:
    virtual ~ISharedBufferAllocator() = default;
    virtual void* allocate(std::size_t n) = 0;
    virtual void deallocate(void* p) = 0;
    virtual void copy(void* destination, const void* source, std::size_t n) = 0;
};

// A reference-counted byte buffer; its data is always followed by a 0 byte.
class ISharedBuffer : public ISharedObject {
public:
    virtual uint32_t assign(const char* data, uint32_t n) = 0;
    virtual uint32_t append(const char* data, uint32_t n) = 0;
    virtual char* data() = 0;
    virtual uint32_t size() const = 0;
    virtual uint32_t length() const = 0;
    virtual uint32_t capacity() const = 0;
    // Removes the first n bytes.
    virtual void erase(uint32_t n) = 0;
    virtual void resize(uint32_t n) = 0;
    // Room for n more bytes, contents kept.
    virtual bool reserve(uint32_t n) = 0;
    virtual int32_t counter() const = 0;
    virtual void increase_counter() = 0;
    virtual void terminate() = 0;
};

// A buffer holding one reference; a capacity above 0 gets one byte more. The
// allocator must outlive the buffer; without one, StandAllocator serves it.
SharedPtr<ISharedBuffer> create_shared_buffer(uint32_t capacity, ISharedBufferAllocator* allocator);
SharedPtr<ISharedBuffer> create_shared_buffer(uint32_t capacity);

} // namespace kqwf
