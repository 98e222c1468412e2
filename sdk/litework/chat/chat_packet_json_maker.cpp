/*
 * Turns JSON text into one chat frame: an 8-byte header followed by the body, plain or
 * gzip-compressed. The flags are set while the body is chosen, the length last, once the final
 * body size is known.
 */
#include "sdk/litework/chat/chat_packet_json_maker.h"

#include "base/gzip/gzip.h"

#include <cstdio>
#include <memory>

namespace ov {
namespace litework {

namespace {

constexpr int kZipFlag = 5;

void write_length(uint8_t* header, uint32_t length)
{
    // Most significant byte first: 158 is written as 0, 0, 0, 158.
    header[0] = uint8_t(length >> 24);
    header[1] = uint8_t(length >> 16);
    header[2] = uint8_t(length >> 8);
    header[3] = uint8_t(length);
}

} // namespace

kqwf::SharedPtr<kqwf::ISharedBuffer> ChatPacketJsonMaker::make(const char* text, uint32_t length)
{
    m_header[4] = 0;
    m_header[kZipFlag] = 0;
    m_header[6] = 0;
    const char* body = text;
    std::size_t body_length = length;
    std::unique_ptr<char[]> scratch;
    // A text of 150 bytes still goes plain, as a 158-byte frame; 151 bytes are compressed.
    if (length > kPlainLimit) {
        std::size_t room = kqwf::gzip_compress_bound(length);
        scratch.reset(new char[room]());
        if (kqwf::gzip_compress(text, length, scratch.get(), room) == 0) {
            body = scratch.get();
            // After the call room holds the compressed size, no longer the capacity.
            body_length = room;
            m_header[kZipFlag] = 1;
        } else {
            std::fputs("ChatPacketJsonMaker::make() zip json data failed", stdout);
        }
    }
    // Keeps the sum below from wrapping around 32 bits.
    if (body_length > UINT32_MAX - kHeaderSize) {
        return {};
    }
    const uint32_t frame_length = uint32_t(body_length) + kHeaderSize;
    write_length(m_header, frame_length);
    kqwf::SharedPtr<kqwf::ISharedBuffer> frame = kqwf::create_shared_buffer(frame_length);
    frame->assign(reinterpret_cast<const char*>(m_header), kHeaderSize);
    frame->append(body, uint32_t(body_length));
    return frame;
}

} // namespace litework
} // namespace ov
