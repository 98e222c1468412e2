#pragma once
// Where direct transfers get their tunnels: the launching side for an offer
// this client sends, the accepting side for an offer it takes. Both report
// on the caller's thread and return after their final report; a connected
// link is valid during the report with code 0 only.
#include "core/filetransfer/P2PFileProtocol.h"

#include <cstdint>
#include <functional>
#include <string>

struct P2PEndpoint {
    std::string ip;
    uint16_t port = 0;
};

class P2PTunnels {
public:
    virtual ~P2PTunnels() = default;
    // code 1 started, 2 the own relay, public and local endpoints are known,
    // 3 waiting for the peer, 0 connected (link given), negative: failed.
    using LaunchReport = std::function<void(int code, const P2PEndpoint& relay, const P2PEndpoint& wan,
                                            const P2PEndpoint& lan, p2pfile::P2PLink* link)>;
    using AcceptReport = std::function<void(int code, p2pfile::P2PLink* link)>;

    // A new transfer id: 16 upper-case hexadecimal characters.
    virtual std::string createTransId() = 0;
    virtual void launch(const std::string& transId, const P2PEndpoint& stun, const LaunchReport& report) = 0;
    virtual void accept(const std::string& transId, const P2PEndpoint& stun, const P2PEndpoint& relay,
                        const P2PEndpoint& wan, const P2PEndpoint& lan, const AcceptReport& report) = 0;
    // Ends a creation that waits for its peer (side 0 launching, 1 accepting).
    virtual void cancel(int side, const std::string& transId) = 0;
};
