// The chat frame parser under arbitrary bytes: the whole-buffer answer and the
// one that hands on leading frames agree (except that the latter decodes, and
// may refuse, the frames ahead of an unfinished one), the frames handed on add
// up to the bytes taken, and every message framed again parses as one message
// (texts that are no valid UTF-8 are written escaped, so not always the same).
// Then the bytes after the first arrive through the connection's read buffer
// in pieces whose sizes the first byte chooses: the stream is refused exactly
// when the whole buffer is, and otherwise the messages handed on are the ones
// the whole buffer gives, in order.

#include "networking/connection/read_buffer.h"
#include "sdk/litework/chat/chat_frames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using ov::litework::ChatPacket;

namespace {

const uint32_t kLimit = 1u << 20;

void checkWholeBuffer(const char* bytes, size_t size)
{
    std::vector<ChatPacket> whole;
    const int result = ov::litework::parse_chat_packets(bytes, size, whole, kLimit);
    std::vector<ChatPacket> leading;
    std::size_t complete = 0;
    const int split = ov::litework::parse_chat_packets(bytes, size, leading, kLimit, &complete);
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
}

// What the handler is handed when the stream arrives in pieces of `piece`
// bytes, each read at most the buffer's room; false once it refused the stream.
bool readInPieces(const char* stream, size_t size, size_t piece, std::vector<ChatPacket>& messages)
{
    using kqwf::ReadBuffer;
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(ReadBuffer::kReadRoom);
    size_t offset = 0;
    while (offset < size) {
        ReadBuffer into(buffer);
        const size_t read = std::min({piece, size - offset, size_t(into.room())});
        std::memcpy(into.target(), stream + offset, read);
        into.commit(uint32_t(read));
        offset += read;
        switch (ov::litework::take_chat_packets(*buffer, messages, kLimit)) {
        case -1:
            return false;
        case 0:
            buffer = kqwf::create_shared_buffer(ReadBuffer::kReadRoom);
            break;
        default:
            ReadBuffer::make_room(*buffer, ReadBuffer::kReadRoom);
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    checkWholeBuffer(bytes, size);
    if (size < 1)
        return 0;
    const size_t piece = size_t(1) << (data[0] % 17);
    std::vector<ChatPacket> pieces;
    const bool taken = readInPieces(bytes + 1, size - 1, piece, pieces);
    std::vector<ChatPacket> whole;
    std::size_t complete = 0;
    const int result = ov::litework::parse_chat_packets(bytes + 1, size - 1, whole, kLimit, &complete);
    if (taken != (result >= 0) || (taken && pieces.size() != whole.size()))
        __builtin_trap();
    for (size_t i = 0; taken && i < pieces.size(); ++i) {
        if (pieces[i].length != whole[i].length || !(pieces[i].value == whole[i].value))
            __builtin_trap();
    }
    return 0;
}
