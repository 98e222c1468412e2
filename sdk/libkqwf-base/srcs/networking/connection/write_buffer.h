#pragma once

#include "base/buffer/shared_buffer.h"

#include <cstdint>

namespace kqwf {

// A buffer being written: the bytes from offset on are still to go.
class ConstWriteBuffer {
public:
    explicit ConstWriteBuffer(SharedPtr<ISharedBuffer> buffer) : m_buffer(buffer) {}
    virtual ~ConstWriteBuffer() = default;

    const SharedPtr<ISharedBuffer>& buffer() const { return m_buffer; }
    uint32_t offset() const { return m_offset; }
    uint32_t remaining() const { return m_buffer ? m_buffer->size() - m_offset : 0; }
    const char* next() const { return m_buffer->data() + m_offset; }
    bool complete() const { return remaining() == 0; }
    void consume(uint32_t n) { m_offset += n; }

private:
    SharedPtr<ISharedBuffer> m_buffer;
    uint32_t m_offset = 0;
};

} // namespace kqwf
