#pragma once
// What the sending and the receiving side of a direct transfer share: the
// link, the transfer id, the packets in and out, the progress count and the
// error that ends a transfer.
#include "core/filetransfer/P2PFileProtocol.h"
#include "core/filetransfer/P2PProgress.h"

namespace p2pfile {

class P2PFileSide {
public:
    CancelCheck cancelled;
    ProgressSink progress;

protected:
    // Sets the link's time-out; every packet sent carries direction and transId.
    P2PFileSide(P2PLink& link, const std::string& transId, int64_t totalSize, uint8_t direction);
    ~P2PFileSide() = default;
    P2PFileSide(const P2PFileSide&) = delete;
    P2PFileSide& operator=(const P2PFileSide&) = delete;

    // Sends a packet; a failed send ends the transfer with error.
    void send(uint16_t step, uint16_t result, const void* bytes, size_t count, const char* error);
    // The next packet of this transfer into m_in; a failed receive ends the transfer with error.
    void recv(const char* error);
    [[noreturn]] void fail(const char* what, int myError);

    P2PLink& m_link;
    P2PProgressCounter m_counter;
    P2PPacket m_out;
    P2PPacket m_in;

private:
    std::string m_transId;
};

} // namespace p2pfile
