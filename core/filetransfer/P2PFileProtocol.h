#pragma once
// The lock-step packets of a direct file or folder transfer: step codes,
// acknowledgement payloads, the per-file record, the folder list and the
// error that ends a transfer. Packets travel over a P2PLink.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace p2pfile {

enum P2PFileStep : uint16_t {
    folder_list = 16,
    files_count = 17,
    single_file_info = 18,
    single_file = 19,
    cancel = 20,
    complete = 21,
};

// Direction byte: every packet of the sender carries 0, of the receiver 1.
constexpr uint8_t kFromSender = 0;
constexpr uint8_t kFromReceiver = 1;
constexpr size_t kHeaderSize = 26;
constexpr size_t kTransIdSize = 16;
constexpr int kTimeoutSeconds = 240;
constexpr size_t kWirePathSize = 260;

// Acknowledgement and control payloads, each with its terminating NUL.
extern const char kFolderListAck[12]; // "FD_LST_ACK."
extern const char kFilesCountAck[12]; // "FL_CNT_ACK."
extern const char kFileInfoAck[17];   // "SGL_FL_INFO_ACK."
extern const char kFileAck[12];       // "SGL_FL_ACK."
extern const char kCancel[8];         // "CANCEL."
extern const char kComplete[10];      // "COMPLETE."
extern const char kCompleteAck[14];   // "COMPLETE_ACK."

// One file's record, sent as raw memory (little-endian integers).
struct P2PSingleFileInfo {
    char path[kWirePathSize];
    char pad0[4];
    int64_t size;
    int64_t time;
    int32_t hidden;
    char pad1[4];
};
static_assert(sizeof(P2PSingleFileInfo) == 288, "the record is 288 bytes on the wire");

// The record's path as text: at most 260 bytes, stopping at the first NUL.
std::string recordPath(const P2PSingleFileInfo& info);
// A zeroed record with that wire path (cut to 260 bytes, then unterminated).
P2PSingleFileInfo makeRecord(const std::string& wirePath, int64_t size, int64_t time, bool hidden);

// A sub-folder of an offered folder: relative wire path, last-write time, hidden bit.
struct P2PFolderEntry {
    std::string pth;
    int64_t ltm = 0;
    int hid = 0;
};

// The largest folder list a receiver reads, and the JSON values it may hold
// as the SDK's JSON reader counts them (seven per folder: the entry, its
// three names and three values).
constexpr size_t kFolderListMax = 4 * 1024 * 1024;
constexpr size_t kFolderListValuesMax = size_t(1) << 18;

// The folder list payload: styled JSON ("null" when empty) and a NUL.
std::vector<char> encodeFolderList(const std::vector<P2PFolderEntry>& folders);
// False when the payload is not null or an array of entries with a text
// "pth", is empty, or is beyond the size and value limits above.
bool decodeFolderList(const std::vector<char>& payload, std::vector<P2PFolderEntry>& out);

// Buffer size for the tunnel's path kind (0 LAN, 1 WAN, 2 relay); another kind
// gets the relay's size.
size_t chunkSize(int pathKind);

// One packet: header fields and payload.
struct P2PPacket {
    uint16_t step = 0;
    uint16_t result = 0;
    uint8_t direction = 0;
    std::string transId;
    std::vector<char> payload;

    void setPayload(const void* bytes, size_t count);
};

// The 26-byte header (big-endian integers) followed by the payload.
std::vector<char> encodePacket(const P2PPacket& packet);
// Reads a header; false when the length is below 26. bodyLength receives the
// payload length.
bool decodeHeader(const char* header, P2PPacket& packet, uint32_t& bodyLength);

// A connected tunnel that carries whole packets.
class P2PLink {
public:
    virtual ~P2PLink() = default;
    virtual bool send(const P2PPacket& packet) = 0;
    virtual bool recv(P2PPacket& packet) = 0;
    virtual int lastError() = 0;
    // 0 LAN, 1 WAN, 2 relay.
    virtual int pathKind() = 0;
    virtual void setTimeout(int seconds) = 0;
    // From any thread while the link lives: a send or recv blocked on it,
    // and every later one, fails at once.
    virtual void shutdown() = 0;
};

// Ends a transfer: description, the tunnel's last error, the transfer's error.
class P2pNetException : public std::runtime_error {
public:
    P2pNetException(const std::string& what, int lastError, int myError)
        : std::runtime_error(what), last_error(lastError), my_error(myError)
    {}
    int last_error;
    int my_error;
};

enum P2PError {
    kPeerCancelled = -100,
    kFileInUse = -101,
    kFolderFailed = -102,
    kNetError = -103,
    kNetInitFailed = -104,
    kSizeMismatch = -105,
    kTimedOut = -106,
    kCreateFailed = -107,
    kLocalCancel = -108,
};

// Receives one packet of this transfer; a packet with another transfer id
// counts as a failed receive.
bool recvOwn(P2PLink& link, const std::string& transId, P2PPacket& packet);

} // namespace p2pfile
