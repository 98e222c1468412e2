#pragma once

#include "base/buffer/shared_buffer.h"

#include <algorithm>
#include <cstdint>

namespace kqwf {

// A buffer being read into: reads append after its current bytes.
class ReadBuffer {
public:
    // The room of a fresh read buffer, and the least room of every read.
    static constexpr uint32_t kReadRoom = 8092;

    explicit ReadBuffer(SharedPtr<ISharedBuffer> buffer) : m_buffer(buffer) {}

    const SharedPtr<ISharedBuffer>& buffer() const { return m_buffer; }
    char* target() const { return m_buffer->data() + m_buffer->size(); }
    uint32_t room() const { return m_buffer->capacity() - m_buffer->size(); }
    void commit(uint32_t n) { m_buffer->resize(m_buffer->size() + n); }

    // Room for the next read of at least `least` bytes. Once short of it the
    // room grows to twice that, or to the contents' size when larger (the
    // buffer doubles), so a message that arrives in many pieces, however
    // small, is copied a few times, not once per piece.
    static void make_room(ISharedBuffer& buffer, uint32_t least)
    {
        if (buffer.capacity() - buffer.size() >= least) {
            return;
        }
        if (!buffer.reserve(std::max(2 * least, buffer.size()))) {
            buffer.reserve(least);
        }
    }

private:
    SharedPtr<ISharedBuffer> m_buffer;
};

} // namespace kqwf
