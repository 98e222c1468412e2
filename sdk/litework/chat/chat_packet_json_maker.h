#pragma once

#include "base/buffer/shared_buffer.h"

#include <cstdint>

namespace ov {
namespace litework {

// The 8-byte header of a chat frame: total length (big-endian), a reserved
// byte, the zip flag, a reserved byte and padding.
class ChatPacketJsonMaker {
public:
    enum : uint32_t { kHeaderSize = 8 };
    // Texts longer than this go out gzip-compressed.
    enum : uint32_t { kPlainLimit = 150 };

    // Frames the JSON text: header and body in one buffer whose size is the
    // frame length. The body is compressed above kPlainLimit bytes, plain when
    // that fails. Null when the frame would not fit its length field.
    kqwf::SharedPtr<kqwf::ISharedBuffer> make(const char* text, uint32_t length);

    const uint8_t* header() const { return m_header; }

private:
    uint8_t m_header[kHeaderSize] = {};
};

} // namespace litework
} // namespace ov
