#include "sdk/litework/chat/chat_frames.h"

#include "base/gzip/gzip.h"
#include "base/log/logger.h"
#include "http/sync_requester/secret_mask.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/chat/chat_packet_json_maker.h"

#include <json/writer.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace ov {
namespace litework {

namespace {

constexpr uint32_t kHeader = ChatPacketJsonMaker::kHeaderSize;

uint32_t read_length(const char* at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// Frames carry other users' messages: a log file gets them at DEBUG with
// secrets masked; the console never does.
void log_frame(const Json::Value& value)
{
    kqwf::log::ILogAppender* log = kqwf::log::get_logger("litework");
    if (!log->is_file() || !kqwf::log::accepts("litework", kqwf::log::LV_DEBUG)) {
        return;
    }
    const std::string text = Json::FastWriter().write(kqwf::http::mask_secrets(value));
    log->log(kqwf::log::LV_DEBUG, "chat frame << %s", text.c_str());
}

// A zipped body inflates to at most what a plain frame may carry, and never
// beyond gzip's own cap.
bool decode_frame(const char* frame, uint32_t length, uint32_t max_frame, ChatPacket& packet)
{
    packet.length = length;
    packet.reserved = uint8_t(frame[4]);
    packet.zip = uint8_t(frame[5]);
    packet.reserved2 = uint8_t(frame[6]);
    const char* body = frame + kHeader;
    const std::size_t body_length = length - kHeader;
    if (packet.zip != 1) {
        return parse_json(body, body + body_length, packet.value);
    }
    char* raw = nullptr;
    std::size_t text_length = 0;
    const std::size_t max_text = std::min<std::size_t>(max_frame, kqwf::kGzipMaxOutput);
    if (body_length == 0 || kqwf::gzip_uncompress(body, body_length, &raw, text_length, max_text) != 0) {
        return false;
    }
    std::unique_ptr<char, FreeDeleter> text(raw);
    if (text_length == 0) {
        return false;
    }
    if (!parse_json(text.get(), text.get() + text_length, packet.value)) {
        return false;
    }
    log_frame(packet.value);
    return true;
}

} // namespace

kqwf::SharedPtr<kqwf::ISharedBuffer> make_chat_frame(const Json::Value& value)
{
    const std::string text = Json::FastWriter().write(value);
    if (text.size() > UINT32_MAX) {
        return {};
    }
    return ChatPacketJsonMaker().make(text.data(), uint32_t(text.size()));
}

int parse_chat_packets(const char* bytes, std::size_t length, std::vector<ChatPacket>& packets,
                       uint32_t max_frame, std::size_t* complete)
{
    if (complete) {
        *complete = 0;
    }
    // Every header is checked before any body is decoded, so a buffer that
    // still waits for the end of its last frame costs no decoding.
    std::vector<uint32_t> lengths;
    std::size_t whole = 0;
    int result = 0;
    while (whole < length) {
        const std::size_t remaining = length - whole;
        const uint32_t frame_length = remaining < kHeader ? 0 : read_length(bytes + whole);
        if (remaining >= kHeader && (frame_length > max_frame || frame_length < kHeader)) {
            return -1;
        }
        if (remaining < kHeader || frame_length > remaining) {
            result = 1;
            break;
        }
        lengths.push_back(frame_length);
        whole += frame_length;
    }
    if (length == 0 || (result == 1 && !complete)) {
        return 1;
    }
    std::vector<ChatPacket> decoded(lengths.size());
    std::size_t position = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (!decode_frame(bytes + position, lengths[i], max_frame, decoded[i])) {
            return -1;
        }
        position += lengths[i];
    }
    for (ChatPacket& packet : decoded) {
        packets.push_back(std::move(packet));
    }
    if (complete) {
        *complete = whole;
    }
    return result;
}

int take_chat_packets(kqwf::ISharedBuffer& data, std::vector<ChatPacket>& packets, uint32_t max_frame)
{
    std::size_t complete = 0;
    const int result = parse_chat_packets(data.data(), data.size(), packets, max_frame, &complete);
    // Only the unfinished frame stays; the next bytes are appended to it.
    if (result == 1 && complete > 0) {
        data.erase(uint32_t(complete));
    }
    return result;
}

} // namespace litework
} // namespace ov
