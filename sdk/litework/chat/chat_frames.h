#pragma once

#include "base/buffer/shared_buffer.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

// Largest total length a frame may declare.
constexpr uint32_t kChatFrameLimit = 1073741824u;

// One received frame: its JSON value, total length and header bytes 4 to 6.
struct ChatPacket {
    Json::Value value;
    uint32_t length = 0;
    uint8_t reserved = 0;
    uint8_t zip = 0;
    uint8_t reserved2 = 0;
};

// The value as compact JSON text with a final line feed, framed.
kqwf::SharedPtr<kqwf::ISharedBuffer> make_chat_frame(const Json::Value& value);

// Splits bytes into frames: 0 when they are whole frames (appended to packets
// in order), 1 when they end inside a frame or hold fewer than 8 bytes, -1
// when a declared length is below 8 or above max_frame, or a body does not
// decode (a gzip body may inflate to max_frame bytes, JSON stays within the
// reader's limits). Nothing is appended unless the result is 0, except with complete:
// then a result of 1 also appends the whole frames before the unfinished one
// and sets *complete to their byte count (0 otherwise).
int parse_chat_packets(const char* bytes, std::size_t length, std::vector<ChatPacket>& packets,
                       uint32_t max_frame = kChatFrameLimit, std::size_t* complete = nullptr);

// The frames a receive buffer holds, as the connection's read result: 0 when
// it held whole frames only, 1 when an unfinished frame stays in it (the
// whole ones before it are taken out and handed on), -1 when the stream is
// malformed (nothing handed on).
int take_chat_packets(kqwf::ISharedBuffer& data, std::vector<ChatPacket>& packets, uint32_t max_frame);

} // namespace litework
} // namespace ov
