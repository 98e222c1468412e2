#pragma once
// Ends a running transfer's link when its cancel is not taken up in time. A
// cancel leaves the protocol its own cancel step at its next packet; a link
// still in use when the grace has passed is shut down, so that a send or a
// receive blocked on a peer that stopped answering returns at once.
#include "core/filetransfer/P2PFileProtocol.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace p2pfile {

class P2PLinkWatch {
public:
    P2PLinkWatch(P2PLink& link, std::chrono::milliseconds grace);
    // The link is no longer touched once this returns.
    ~P2PLinkWatch();
    P2PLinkWatch(const P2PLinkWatch&) = delete;
    P2PLinkWatch& operator=(const P2PLinkWatch&) = delete;

    // Starts the grace (once); any thread.
    void cancelled();
    // Shuts the link down now; any thread.
    void shutDownNow();

private:
    P2PLink& m_link;
    const std::chrono::milliseconds m_grace;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ending = false; // under m_mutex
    bool m_shut = false;   // under m_mutex
    std::thread m_timer;
};

} // namespace p2pfile
