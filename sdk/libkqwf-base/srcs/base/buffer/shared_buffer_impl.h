/*
 * Declares the buffer behind create_shared_buffer(): a pointer, size and capacity over storage
 * from a borrowed allocator.
 */
#pragma once

#include "base/buffer/shared_buffer.h"

namespace kqwf {

class SharedBufferImpl : public SharedObjectT<ISharedBuffer, std_deleter<ISharedBuffer>> {
public:
    // The allocator is used at once when capacity is above 0, and again by the destructor.
    SharedBufferImpl(uint32_t capacity, ISharedBufferAllocator* allocator);
    ~SharedBufferImpl() override;

    uint32_t assign(const char* data, uint32_t n) override;
    uint32_t append(const char* data, uint32_t n) override;
    // Null until storage has been obtained; replaced when the buffer regrows.
    char* data() override { return m_data; }
    uint32_t size() const override { return m_size; }
    uint32_t length() const override { return m_size; }
    uint32_t capacity() const override { return m_capacity; }
    void erase(uint32_t n) override;
    void resize(uint32_t n) override;
    bool reserve(uint32_t n) override;
    int32_t counter() const override { return m_counter; }
    void increase_counter() override { ++m_counter; }
    void terminate() override;

private:
    // New storage for `bytes` bytes of data; keep copies the contents.
    bool regrow(uint64_t bytes, bool keep);

    // Counts increase_counter() calls; the buffer operations do not use it.
    int32_t m_counter = 0;
    char* m_data = nullptr;
    uint32_t m_size = 0;
    // At least m_size; the block itself is one byte larger.
    uint32_t m_capacity = 0;
    ISharedBufferAllocator* m_allocator;
};

} // namespace kqwf
