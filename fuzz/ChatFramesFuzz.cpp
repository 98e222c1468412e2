// The chat frame parser under arbitrary bytes: the whole-buffer answer and the
// one that hands on leading frames agree (except that the latter decodes, and
// may refuse, the frames ahead of an unfinished one), the frames handed on add
// up to the bytes taken, and every message framed again parses as one message
// (texts that are no valid UTF-8 are written escaped, so not always the same).

#include "sdk/litework/chat/chat_frames.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using ov::litework::ChatPacket;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const uint32_t limit = 1u << 20;
    std::vector<ChatPacket> whole;
    const int result = ov::litework::parse_chat_packets(bytes, size, whole, limit);
    std::vector<ChatPacket> leading;
    std::size_t complete = 0;
    const int split = ov::litework::parse_chat_packets(bytes, size, leading, limit, &complete);
    const bool agree = split == result || (result == 1 && split == -1);
    if (!agree || (result != 0 && !whole.empty()) || (split == -1 && !leading.empty()))
        __builtin_trap();
    std::size_t taken = 0;
    for (const ChatPacket& packet : leading)
        taken += packet.length;
    if (taken != complete || complete > size || (result == 0 && complete != size))
        __builtin_trap();
    for (const ChatPacket& packet : leading) {
        const kqwf::SharedPtr<kqwf::ISharedBuffer> frame = ov::litework::make_chat_frame(packet.value);
        std::vector<ChatPacket> again;
        if (!frame || ov::litework::parse_chat_packets(frame->data(), frame->size(), again) != 0 ||
            again.size() != 1 || again[0].value.type() != packet.value.type())
            __builtin_trap();
    }
    return 0;
}
