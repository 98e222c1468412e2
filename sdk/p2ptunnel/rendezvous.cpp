/*
 * Collects direct connections for a tunnel creation, outward with connect_candidates and inward
 * with wait_connect. The first starts all connects, then polls the unfinished ones in turn until
 * none is left. The second alternates between the listener and the relay connection until the
 * peer's packet arrives, the budget runs out or the creation is cancelled. Both deliver sockets
 * through slots owned by the caller, where -1 means no connection.
 */
#include "sdk/p2ptunnel/rendezvous.h"

#include "base/socket/local_address.h"
#include "base/socket/socket_helpers.h"
#include "sdk/p2ptunnel/p2p_log.h"
#include "sdk/p2ptunnel/packet_io.h"
#include "sdk/p2ptunnel/transactions.h"
#include "sdk/p2ptunnel/tunnel_creation.h"
#include "sdk/p2ptunnel/tunnel_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ov {
namespace p2ptunnel {
namespace {

const int kAcceptWaitMs = 100;
// Charged per pass without relay data, whatever time the pass took, so a wait_connect budget does
// not count milliseconds.
const int kIdlePassCost = 20;
const int kRelayReadTimeoutS = 10;

// Thins out the "connecting" line over the whole process.
std::atomic<unsigned> g_connectingVisits{0};

struct Pending {
    int* slot;
    endpoint_type target;
};

// One visit of a pending connect: true when it is done (either way).
bool visit(const Pending& p, int& spent, int budget_ms)
{
    const int state = kqwf::wait_connected(*p.slot, kWaitStepMs);
    spent += kWaitStepMs;
    // spent is shared by all candidates: with five pending and a budget of 100, two rounds of 10
    // ms polls use it up and the next visit goes over. This test comes before the state, so a
    // connect finishing on that very poll is closed as well.
    if (budget_ms > 0 && spent > budget_ms) {
        p2p_log("connect time out %s:%d", p.target.ip, p.target.port);
        p2p_log("connect failed %s:%d", p.target.ip, p.target.port);
        close_tunnel_socket(*p.slot);
        return true;
    }
    if (state < 0) {
        p2p_log("connect failed %s:%d", p.target.ip, p.target.port);
        close_tunnel_socket(*p.slot);
        return true;
    }
    // 0 means connected; the socket stays in its slot for the caller.
    if (state == 0) {
        p2p_log("connect ok %s:%d", p.target.ip, p.target.port);
        return true;
    }
    if (g_connectingVisits.fetch_add(1) % 100 == 0)
        p2p_log("connecting %s:%d", p.target.ip, p.target.port);
    return false;
}

// Holds references to the caller's descriptors, so storing or closing one here changes the
// caller's variable directly.
struct Waiter {
    int& listen_fd;
    int& lan_slot;
    int& wan_slot;
    const std::vector<std::string>* allowed;
    int accepted = 0;

    bool allowedPeer(const std::string& address) const
    {
        return !allowed || std::find(allowed->begin(), allowed->end(), address) != allowed->end();
    }

    // One wait on the listener for a connection, and where it goes.
    void acceptOnce()
    {
        // Once a LAN peer has closed the listener this returns at once, and waitForPeer goes on
        // with the relay alone.
        if (!is_open_socket(listen_fd) || !kqwf::wait_readable(listen_fd, kAcceptWaitMs))
            return;
        sockaddr_in from{};
        socklen_t size = sizeof(from);
        int fd = ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
        if (!is_open_socket(fd))
            return;
        char text[INET_ADDRSTRLEN] = {0};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        const std::string address(text);
        if (!allowedPeer(address)) {
            p2p_log("refuse connection from unannounced peer (%s:%hu)", text, ntohs(from.sin_port));
            close_tunnel_socket(fd);
            return;
        }
        // Counts every admitted peer, including one whose socket is closed below because no slot
        // takes it.
        ++accepted;
        // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
        // set here to match the outgoing sockets.
        kqwf::set_nonblocking(fd, true);
        p2p_log("accept new fd(%d)(%s:%hu)", fd, text, ntohs(from.sin_port));
        if (kqwf::is_lan_ipv4(address) && !is_open_socket(lan_slot)) {
            lan_slot = fd;
            close_tunnel_socket(listen_fd);
        } else if (kqwf::is_wan_ipv4(text) && !is_open_socket(wan_slot)) {
            wan_slot = fd;
        } else {
            close_tunnel_socket(fd);
        }
        // Happens when the WAN peer came first and a LAN peer followed; the other order cannot
        // occur, as the LAN peer closes the listener.
        if (is_open_socket(lan_slot) && is_open_socket(wan_slot)) {
            p2p_log("send::auto close wan connection because lan connected");
            close_tunnel_socket(wan_slot);
        }
    }
};

bool waitForPeer(Waiter& w, const char* transid, int relay_fd, kqwf::SharedPtr<Packet>& packet, char side,
                 int budget)
{
    // Set once the peer's packet is read but nobody was accepted; the next pass then tries the
    // listener a last time and returns true whatever comes.
    bool hasRead = false;
    int spent = 0;
    for (;;) {
        // Looked at in every pass, not only in those without relay data.
        if (transaction_cancelled(transid, side))
            return false;
        if (hasRead)
            p2p_log("has read from relay, and connection=%d, try last accept, listenfd=%d", w.accepted,
                    w.listen_fd);
        w.acceptOnce();
        if (hasRead)
            return true;
        if (kqwf::wait_readable(relay_fd, kWaitStepMs)) {
            p2p_log("read data from relay after peer connect finished.");
            if (!read_packet(relay_fd, kRelayReadTimeoutS, packet, nullptr))
                return false;
            hasRead = true;
            if (w.accepted > 0)
                return true;
            p2p_log("we accept 0 connection, but read remote data from relay, so we need try accept one more "
                    "time");
            continue;
        }
        // With a budget of 100, five idle passes reach exactly 100 and the sixth gives up.
        if (budget > 0) {
            spent += kIdlePassCost;
            if (spent > budget)
                return false;
        }
    }
}

} // namespace

void connect_candidates(const CandidateSet& candidates, int budget_ms, const std::function<bool()>& stop)
{
    std::vector<Pending> pending;
    for (const auto& candidate : candidates) {
        int* slot = candidate.first;
        endpoint_type target = candidate.second;
        // Ends the text inside its array before it is used as a C string; target is a copy, so the
        // caller's candidate stays unchanged.
        target.ip[sizeof(target.ip) - 1] = '\0';
        *slot = kqwf::create_socket(SOCK_STREAM);
        if (!is_open_socket(*slot))
            continue;
        kqwf::set_nonblocking(*slot, true);
        // Three outcomes: negative is a failure, 1 is still in progress and is queued, and
        // otherwise the connection is already up and the slot is final.
        const int started = kqwf::connect_nonblocking(*slot, target.ip, target.port);
        if (started < 0)
            *slot = -1; // closed by connect_nonblocking
        else if (started == 1)
            pending.push_back(Pending{slot, target});
    }
    int spent = 0;
    while (!pending.empty()) {
        // Asked once per round; sockets that are already connected stay in their slots.
        if (stop && stop()) {
            for (const Pending& p : pending)
                close_tunnel_socket(*p.slot);
            return;
        }
        for (auto it = pending.begin(); it != pending.end();) {
            if (visit(*it, spent, budget_ms))
                it = pending.erase(it);
            else
                ++it;
        }
    }
}

bool wait_connect(const char* transid, int relay_fd, int& listen_fd, int& lan_slot, int& wan_slot,
                  kqwf::SharedPtr<Packet> packet, char side, int budget,
                  const std::vector<std::string>* allowed_peers)
{
    Waiter w{listen_fd, lan_slot, wan_slot, allowed_peers};
    const bool ok = waitForPeer(w, transid, relay_fd, packet, side, budget);
    // Runs on every outcome, so the listener never outlives the wait, even after a cancel or a
    // failed read.
    close_tunnel_socket(listen_fd);
    return ok;
}

} // namespace p2ptunnel
} // namespace ov
