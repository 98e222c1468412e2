/*
 * Builds the launching end of a tunnel and decides which path both sides use. create_launch_tunnel
 * gives a Launch to run_creation, which calls its report, run and closeRest. run gathers the local
 * addresses and reports them, waits for the peer's net info, tries direct connections, picks the
 * best open socket and tells the peer its index over the relay. The relay connection carries all
 * of this signalling, so it has to stay open until the choice is answered.
 */
#include "sdk/p2ptunnel/p2ptunnel.h"

#include "base/socket/local_address.h"
#include "sdk/p2ptunnel/creation_runner.h"
#include "sdk/p2ptunnel/local_net.h"
#include "sdk/p2ptunnel/p2p_log.h"
#include "sdk/p2ptunnel/packet_io.h"
#include "sdk/p2ptunnel/rendezvous.h"
#include "sdk/p2ptunnel/transactions.h"
#include "sdk/p2ptunnel/tunnel_creation.h"
#include "sdk/p2ptunnel/tunnel_impl.h"
#include "sdk/p2ptunnel/tunnel_socket.h"

#include <cstring>

namespace ov {
namespace p2ptunnel {
namespace {

const char kLaunchSide = 0;
// A NET_INFO payload holds two short address texts.
const uint32_t kNetInfoMax = 100;

// One creation on the launching side; run() gives the final code.
class Launch {
public:
    Launch(const char* transid, const endpoint_type& stun, launch_callback cb, void* user1, void* user2)
        : m_transid(transid), m_stun(stun), m_cb(cb), m_user1(user1), m_user2(user2)
    {
        // The first reports go out before any address is known, so the callback then sees empty
        // endpoints instead of random bytes.
        std::memset(&m_turn, 0, sizeof(m_turn));
        std::memset(&m_wan, 0, sizeof(m_wan));
        std::memset(&m_lan, 0, sizeof(m_lan));
    }

    void report(int code, Tunnel* tunnel = nullptr)
    {
        if (m_cb)
            m_cb(m_transid, code, m_turn, m_wan, m_lan, tunnel, m_user1, m_user2);
    }
    int run(const std::string& lanIp, Tunnel*& tunnel);
    // Closes every socket that did not become the tunnel.
    void closeRest() { m_sockets.close_all(); }

private:
    int readNetInfo();
    void dropUnannounced();
    void connectOut();
    int choose();
    bool sendChoice(int index);

    // Borrowed, not copied: the caller's text must stay valid until the final report.
    const char* m_transid;
    endpoint_type m_stun;
    launch_callback m_cb;
    void* m_user1;
    void* m_user2;
    endpoint_type m_turn;
    endpoint_type m_wan;
    endpoint_type m_lan;
    CreationSockets m_sockets;
    kqwf::SharedPtr<Packet> m_packet;
    // Filled by readNetInfo; dropUnannounced and connectOut depend on these four fields and must
    // run after it.
    std::string m_peerWanIp;
    std::string m_peerLanIp;
    unsigned short m_peerWanPort = 0;
    unsigned short m_peerLanPort = 0;
};

int Launch::run(const std::string& lanIp, Tunnel*& tunnel)
{
    LocalNet net;
    // Every negative result becomes the same code here, while the accepting side treats -2
    // separately.
    if (init_local_net(m_stun, kLaunchSide, m_transid, net, &m_turn, nullptr) < 0) {
        p2p_log("send::initializ local net error.");
        return TUNNEL_LOCAL_NET_FAILED;
    }
    // From here on closeRest covers both sockets, whichever way run ends.
    m_sockets.listen_fd = net.listen_fd;
    m_sockets.relay_fd = net.relay_fd;
    m_wan = make_endpoint(net.wan_ip, net.wan_port);
    m_lan = make_endpoint(lanIp, net.lan_port);
    p2p_log("net>> wan(%s:%hu)lan(%s:%hu)", m_wan.ip, m_wan.port, m_lan.ip, m_lan.port);
    // Must follow the assignments above: this report hands the caller the turn, wan and lan
    // endpoints that create_accept_tunnel takes on the other side.
    report(TUNNEL_ADDRESSES_READY);
    report(TUNNEL_WAITING);

    p2p_log(">>wait connect...");
    m_packet = new_packet(kLaunchSide, m_transid, 0);
    // Slots 1 and 3 take the peer's LAN and WAN dials. No address list is passed, because the
    // peer's addresses are not known until its net info is read; dropUnannounced applies them
    // afterwards.
    if (!wait_connect(m_transid, m_sockets.relay_fd, m_sockets.listen_fd, m_sockets.slot[1],
                      m_sockets.slot[3], m_packet, kLaunchSide, kCreationBudget))
        return transaction_cancelled(m_transid, kLaunchSide) ? TUNNEL_CANCELLED : TUNNEL_TIMED_OUT;
    const int read = readNetInfo();
    if (read != TUNNEL_OK)
        return read;
    // Has to run before the test of slot 1, or a connection about to be dropped would suppress the
    // dialling.
    dropUnannounced();
    // An open slot 1 is a LAN path already, so dialling is skipped. A WAN connection in slot 3
    // does not stop it, as slots 0 and 2 rank ahead of that one.
    if (!is_open_socket(m_sockets.slot[1]))
        connectOut();
    const int index = choose();
    if (!sendChoice(index))
        return TUNNEL_HANDSHAKE_FAILED;
    // The choice and its answer travel over the relay, so it is closed only after sendChoice. If
    // the relay was chosen, it becomes the tunnel instead.
    if (index != kRelayIndex)
        shutdown_close(m_sockets.relay_fd);
    const int fd = m_sockets.take(index);
    p2p_log("best_funnel_fd=%d", fd);
    tunnel = new TunnelImpl(kLaunchSide, net_type_of_index(index), m_transid, fd);
    return TUNNEL_OK;
}

// The peer's NET_INFO, passed back unchanged, and its addresses.
int Launch::readNetInfo()
{
    if (m_packet->param1() != NET_INFO) {
        p2p_log("wait connect:: read remote packet type error, message packet type(%hd)",
                static_cast<short>(m_packet->param1()));
        return TUNNEL_NET_BROKEN;
    }
    // The echo goes out before the text is parsed, since the accepting side waits for it before
    // going on.
    if (!write_packet(m_sockets.relay_fd, kSignalTimeoutS, m_packet, nullptr)) {
        p2p_log("wait connect::write packet error, message packet type(%hd)",
                static_cast<short>(m_packet->param1()));
        return TUNNEL_NET_BROKEN;
    }
    // Longer than the address buffer: refused instead of overrunning it.
    char text[kNetInfoMax] = {0};
    const uint32_t size = m_packet->payload_size();
    // The largest accepted size is 99, which leaves one zero of the 100-byte buffer as terminator.
    // A payload of 100 bytes is not copied and fails the check below; an empty one leaves an empty
    // text.
    if (size < kNetInfoMax && size > 0)
        std::memcpy(text, m_packet->payload(), size);
    p2p_log("send::wait connect... ok ... read remote_netinfo %s", text);
    if (size >= kNetInfoMax ||
        !scan_address_pair(text, m_peerWanIp, m_peerWanPort, m_peerLanIp, m_peerLanPort)) {
        p2p_log("send::get remote net info error");
        return TUNNEL_HANDSHAKE_FAILED;
    }
    return TUNNEL_OK;
}

// Accepted connections count only from an address the peer announced.
void Launch::dropUnannounced()
{
    for (int index : {1, 3}) {
        int& fd = m_sockets.slot[index];
        if (!is_open_socket(fd))
            continue;
        const std::string from = peer_address(fd);
        if (from != m_peerWanIp && from != m_peerLanIp) {
            p2p_log("close connection from unannounced peer (%s), index=%d", from.c_str(), index);
            shutdown_close(fd);
        }
    }
}

void Launch::connectOut()
{
    CandidateSet candidates;
    // Even slots hold the connections dialled from this side: 0 for the peer's LAN address, 2 for
    // its WAN address. An address of the wrong kind or with port 0 is left out.
    if (kqwf::is_lan_ipv4(m_peerLanIp) && m_peerLanPort != 0)
        candidates[&m_sockets.slot[0]] = make_endpoint(m_peerLanIp, m_peerLanPort);
    if (kqwf::is_wan_ipv4(m_peerWanIp.c_str()) && m_peerWanPort != 0)
        candidates[&m_sockets.slot[2]] = make_endpoint(m_peerWanIp, m_peerWanPort);
    connect_candidates(candidates, kConnectBudgetMs,
                       [this] { return transaction_cancelled(m_transid, kLaunchSide); });
}

// The slot order is the ranking, so the first open slot wins, LAN paths before WAN paths. With
// slots 1 and 2 open, best becomes 1 and slot 2 is closed. With none open, or with force_relay,
// the relay index is returned and no direct socket is kept.
int Launch::choose()
{
    int best = kRelayIndex;
    for (int index = 0; index < kRelayIndex; ++index) {
        int& fd = m_sockets.slot[index];
        if (best == kRelayIndex && is_open_socket(fd) && !force_relay())
            best = index;
        else
            shutdown_close(fd);
    }
    p2p_log("i chose, best tunnel index=%d, net_type=%d, fd(%d)", best, net_type_of_index(best),
            m_sockets.at(best));
    return best;
}

bool Launch::sendChoice(int index)
{
    kqwf::SharedPtr<Packet> choice(new_packet(kLaunchSide, m_transid, BEST_TUNNEL));
    const unsigned char byte = static_cast<unsigned char>(index);
    choice->append(&byte, 1);
    // The same packet object takes the peer's answer; without one the tunnel is not used, as the
    // peer may not know the choice.
    if (write_packet(m_sockets.relay_fd, kSignalTimeoutS, choice, nullptr) &&
        read_packet(m_sockets.relay_fd, kSignalTimeoutS, choice, nullptr))
        return true;
    p2p_log("send::select tunnel failed.");
    return false;
}

} // namespace

void create_launch_tunnel(const char* transid, endpoint_type stun, launch_callback cb, void* user1,
                          void* user2)
{
    p2p_log("\r\n ====== create_launch_tunnel, transid=%s \r\n", transid ? transid : "");
    const std::string lanIp = local_lan_address();
    // stun is a by-value copy, so forcing the terminator does not alter the caller's data.
    stun.ip[sizeof(stun.ip) - 1] = '\0';
    Launch launch(transid, stun, cb, user1, user2);
    run_creation(launch, transid, kLaunchSide, "send::initializ local net error.", lanIp);
}

} // namespace p2ptunnel
} // namespace ov
