/*
 * Converts the packets, file records and folder lists of a direct transfer to bytes and back. A
 * packet is a fixed header followed by its payload, with numbers in big-endian order; encodePacket
 * builds both parts, while decodeHeader reads the header alone and tells the caller how many body
 * bytes follow. Folder lists travel as JSON text inside a payload, and their decoder checks size
 * and value count before it builds entries.
 */
#include "core/filetransfer/P2PFileProtocol.h"

#include "base/json/json_limits.h"

#include <json/json.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace p2pfile {

// The array sizes count the ending zero: 11 characters here make 12.
const char kFolderListAck[12] = "FD_LST_ACK.";
const char kFilesCountAck[12] = "FL_CNT_ACK.";
const char kFileInfoAck[17] = "SGL_FL_INFO_ACK.";
const char kFileAck[12] = "SGL_FL_ACK.";
const char kCancel[8] = "CANCEL.";
const char kComplete[10] = "COMPLETE.";
const char kCompleteAck[14] = "COMPLETE_ACK.";

// A path that fills the whole field has no ending zero, so the length is capped at kWirePathSize.
std::string recordPath(const P2PSingleFileInfo& info)
{
    return std::string(info.path, strnlen(info.path, kWirePathSize));
}

P2PSingleFileInfo makeRecord(const std::string& wirePath, int64_t size, int64_t time, bool hidden)
{
    P2PSingleFileInfo info;
    // Clears the path's tail and any padding too; recordPath needs the zero after a short path.
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.path, wirePath.data(), std::min(wirePath.size(), kWirePathSize));
    info.size = size;
    info.time = time;
    info.hidden = hidden ? 2 : 0;
    return info;
}

std::vector<char> encodeFolderList(const std::vector<P2PFolderEntry>& folders)
{
    // Stays null when there are no folders, so the text is "null", which decodeFolderList accepts
    // as an empty list. The first append turns it into an array.
    Json::Value list(Json::nullValue);
    for (const P2PFolderEntry& folder : folders) {
        Json::Value entry(Json::objectValue);
        entry["pth"] = folder.pth;
        entry["ltm"] = Json::Int64(folder.ltm);
        entry["hid"] = folder.hid;
        list.append(entry);
    }
    const std::string text = list.toStyledString();
    std::vector<char> payload(text.begin(), text.end());
    payload.push_back('\0');
    return payload;
}

bool decodeFolderList(const std::vector<char>& payload, std::vector<P2PFolderEntry>& out)
{
    out.clear();
    if (payload.empty() || payload.size() > kFolderListMax)
        return false;
    // Stops at the zero encodeFolderList adds, or at the payload's end if there is none.
    const size_t length = strnlen(payload.data(), payload.size());
    // The reader spends about a hundred bytes on every value: their count,
    // not the text's size, bounds its memory. They are counted where the
    // reader reads them (comments skipped), before it starts.
    kqwf::JsonLimits limits;
    limits.values = kFolderListValuesMax;
    Json::Value root;
    if (!kqwf::parse_json(payload.data(), payload.data() + length, root, limits))
        return false;
    if (root.isNull())
        return true;
    if (!root.isArray())
        return false;
    for (const Json::Value& item : root) {
        // One bad entry refuses the whole list. Entries before it are already in out, so out
        // counts only when the result is true.
        if (!item.isObject() || !item["pth"].isString())
            return false;
        P2PFolderEntry entry;
        entry.pth = item["pth"].asString();
        entry.ltm = item["ltm"].isIntegral() ? item["ltm"].asInt64() : 0;
        entry.hid = item["hid"].isIntegral() ? item["hid"].asInt() : 0;
        out.push_back(entry);
    }
    return true;
}

size_t chunkSize(int pathKind)
{
    switch (pathKind) {
    case 0:
        return 3145728;
    case 1:
        return 512000;
    // Any other path kind gets the smallest chunk.
    default:
        return 51200;
    }
}

void P2PPacket::setPayload(const void* bytes, size_t count)
{
    const char* begin = static_cast<const char*>(bytes);
    payload.assign(begin, begin + count);
}

namespace {

// Fills from the last byte backwards: 0x0102 with width 2 is stored as 01 02. Bits above the width
// are dropped.
void putBE(char* at, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<char>(value & 0xff);
}

uint32_t getBE(const char* at, int width)
{
    uint32_t value = 0;
    // The cast to unsigned char keeps a byte such as 0x80 from being sign-extended and spoiling
    // the higher bits.
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

} // namespace

std::vector<char> encodePacket(const P2PPacket& packet)
{
    // Starts as zeros, so byte 9 and the rest of a short transfer id need no writing.
    std::vector<char> wire(kHeaderSize + packet.payload.size(), '\0');
    // The length covers the header as well: a payload of 5 bytes gives kHeaderSize + 5.
    putBE(&wire[0], static_cast<uint32_t>(wire.size()), 4);
    putBE(&wire[4], packet.step, 2);
    putBE(&wire[6], packet.result, 2);
    wire[8] = static_cast<char>(packet.direction);
    std::memcpy(&wire[10], packet.transId.data(), std::min(packet.transId.size(), kTransIdSize));
    if (!packet.payload.empty())
        std::memcpy(&wire[kHeaderSize], packet.payload.data(), packet.payload.size());
    return wire;
}

// The caller must supply kHeaderSize readable bytes.
bool decodeHeader(const char* header, P2PPacket& packet, uint32_t& bodyLength)
{
    const uint32_t length = getBE(header, 4);
    // A length below the header's own size would wrap around in the unsigned subtraction that
    // follows.
    if (length < kHeaderSize)
        return false;
    bodyLength = length - kHeaderSize;
    packet.step = static_cast<uint16_t>(getBE(header + 4, 2));
    packet.result = static_cast<uint16_t>(getBE(header + 6, 2));
    packet.direction = static_cast<uint8_t>(header[8]);
    packet.transId.assign(header + 10, strnlen(header + 10, kTransIdSize));
    return true;
}

// False means either that receiving failed or that the packet carries another transfer's id; in
// the second case the packet has still been taken off the link.
bool recvOwn(P2PLink& link, const std::string& transId, P2PPacket& packet)
{
    return link.recv(packet) && packet.transId == transId;
}

} // namespace p2pfile
