#pragma once
// Direct transfers' tunnels from the SDK: launching and accepting creations
// that report on the caller's thread, with the connected tunnel carrying the
// transfer's packets.
#include "core/filetransfer/P2PTunnels.h"

class SdkP2PTunnels : public P2PTunnels {
public:
    std::string createTransId() override;
    void launch(const std::string& transId, const P2PEndpoint& stun, const LaunchReport& report) override;
    void accept(const std::string& transId, const P2PEndpoint& stun, const P2PEndpoint& relay,
                const P2PEndpoint& wan, const P2PEndpoint& lan, const AcceptReport& report) override;
    void cancel(int side, const std::string& transId) override;
};
