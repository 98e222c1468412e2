#pragma once

#include "base/buffer/shared_buffer.h"

#include <cstdint>

namespace kqwf {

// A buffer being read into: reads append after its current bytes.
class ReadBuffer {
public:
    explicit ReadBuffer(SharedPtr<ISharedBuffer> buffer) : m_buffer(buffer) {}

    const SharedPtr<ISharedBuffer>& buffer() const { return m_buffer; }
    char* target() const { return m_buffer->data() + m_buffer->size(); }
    uint32_t room() const { return m_buffer->capacity() - m_buffer->size(); }
    void commit(uint32_t n) { m_buffer->resize(m_buffer->size() + n); }

private:
    SharedPtr<ISharedBuffer> m_buffer;
};

} // namespace kqwf
