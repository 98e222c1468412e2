#pragma once

#include "sdk/p2ptunnel/p2p_log.h"
#include "sdk/p2ptunnel/p2ptunnel.h"
#include "sdk/p2ptunnel/transactions.h"
#include "sdk/p2ptunnel/tunnel_creation.h"

#include <string>

namespace ov {
namespace p2ptunnel {

// The frame both creators share around their own steps: the first report,
// the transaction id check, the transaction table entry, and the final
// report after every socket that did not become the tunnel is closed.
// Creation has report(code, tunnel), run(lan_ip, tunnel&) and closeRest().
template <class Creation>
void run_creation(Creation& creation, const char* transid, char side, const char* bad_transid_line,
                  const std::string& lan_ip)
{
    creation.report(TUNNEL_STARTED, nullptr);
    if (!valid_transid(transid)) {
        p2p_log("%s", bad_transid_line);
        creation.report(TUNNEL_TRANSID_REQUIRED, nullptr);
        return;
    }
    add_transaction(transid, side);
    Tunnel* tunnel = nullptr;
    int code = creation.run(lan_ip, tunnel);
    // A cancel is final, also when it came while the tunnel was chosen, and
    // whatever step its shut-down sockets made fail.
    if (code != TUNNEL_CANCELLED && transaction_cancelled(transid, side)) {
        if (tunnel) {
            tunnel->add_ref();
            tunnel->release();
            tunnel = nullptr;
        }
        code = TUNNEL_CANCELLED;
    }
    creation.closeRest();
    remove_transaction(transid, side);
    creation.report(code, tunnel);
}

} // namespace p2ptunnel
} // namespace ov
