/*
 * Builds the accepting end of a tunnel from the addresses the launching side offered.
 * create_accept_tunnel gives an Accept to run_creation, which calls its report, run and closeRest
 * around the transaction entry. run opens the listener and the relay connection, dials the offered
 * addresses, trades net info over the relay, then waits for the launcher's choice and acknowledges
 * it. The candidate sockets share m_sockets, and a slot index means the same path on both sides,
 * so one byte is enough to name the chosen tunnel.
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

#include <vector>

namespace ov {
namespace p2ptunnel {
namespace {

const char kAcceptSide = 1;

// The launching side's addresses as its offer gave them.
struct Offer {
    endpoint_type turn;
    endpoint_type wan;
    endpoint_type lan;
};

// One creation on the accepting side; run() gives the final code.
class Accept {
public:
    Accept(const char* transid, const endpoint_type& stun, const Offer& offer, accept_callback cb,
           void* user1, void* user2)
        : m_transid(transid), m_stun(stun), m_offer(offer), m_cb(cb), m_user1(user1), m_user2(user2)
    {}

    void report(int code, Tunnel* tunnel = nullptr)
    {
        if (m_cb)
            m_cb(m_transid, code, tunnel, m_user1, m_user2);
    }
    int run(const std::string& lanIp, Tunnel*& tunnel);
    // Closes every socket that did not become the tunnel.
    void closeRest() { m_sockets.close_all(); }

private:
    int initNet(const std::string& lanIp);
    void connectOut();
    int readChoice(const kqwf::SharedPtr<Packet>& packet);

    // Borrowed, not copied: the caller's text must stay valid until the final report.
    const char* m_transid;
    endpoint_type m_stun;
    Offer m_offer;
    accept_callback m_cb;
    void* m_user1;
    void* m_user2;
    CreationSockets m_sockets;
    std::string m_netInfo;
};

int Accept::run(const std::string& lanIp, Tunnel*& tunnel)
{
    const int local = initNet(lanIp);
    if (local != TUNNEL_OK)
        return local;
    p2p_log("init local net ok, try connect launcher");
    report(TUNNEL_WAITING);
    // Dialling comes before the net info is sent. The launcher starts its own dialling only after
    // it has read that info, and skips it when a LAN connection from here already sits in slot 1.
    connectOut();

    kqwf::SharedPtr<Packet> info(new_packet(kAcceptSide, m_transid, NET_INFO));
    info->append(m_netInfo.data(), uint32_t(m_netInfo.size()));
    // The launcher sends the same packet back, so the read confirms that the info arrived.
    if (!write_packet(m_sockets.relay_fd, kSignalTimeoutS, info, nullptr) ||
        !read_packet(m_sockets.relay_fd, kSignalTimeoutS, info, nullptr)) {
        p2p_log("recv::send net info to remote error");
        return TUNNEL_HANDSHAKE_FAILED;
    }

    kqwf::SharedPtr<Packet> packet(new_packet(kAcceptSide, m_transid, 0));
    // Direct connections count only from the addresses of the offer.
    const std::vector<std::string> announced{m_offer.lan.ip, m_offer.wan.ip};
    // Slots 0 and 2 take connections accepted on the listener, which are the launcher's dials to
    // the LAN and WAN address; slots 1 and 3 hold the ones dialled from here. A false result
    // covers both timeout and cancel, so the transaction table decides which code to return.
    if (!wait_connect(m_transid, m_sockets.relay_fd, m_sockets.listen_fd, m_sockets.slot[0],
                      m_sockets.slot[2], packet, kAcceptSide, kCreationBudget, &announced))
        return transaction_cancelled(m_transid, kAcceptSide) ? TUNNEL_CANCELLED : TUNNEL_TIMED_OUT;
    const int index = readChoice(packet);
    if (index < 0)
        return index;

    // The launcher waits for this answer before it closes the relay socket or uses it as the
    // tunnel.
    kqwf::SharedPtr<Packet> ack(new_packet(kAcceptSide, m_transid, BEST_TUNNEL_ACK));
    if (!write_packet(m_sockets.relay_fd, kSignalTimeoutS, ack, nullptr)) {
        p2p_log("recv:: write read response error,relay_fd(%d) ", m_sockets.relay_fd);
        return TUNNEL_HANDSHAKE_FAILED;
    }
    // The chosen socket has to leave the set first, otherwise close_all would close the tunnel as
    // well.
    const int fd = m_sockets.take(index);
    m_sockets.close_all();
    p2p_log("best_funnel_fd=%d", fd);
    tunnel = new TunnelImpl(kAcceptSide, net_type_of_index(index), m_transid, fd);
    return TUNNEL_OK;
}

int Accept::initNet(const std::string& lanIp)
{
    LocalNet net;
    endpoint_type relay = m_offer.turn;
    relay.ip[sizeof(relay.ip) - 1] = '\0';
    // Passing the offered relay address overrides the one from the STUN server's reply, so both
    // sides meet at the same relay. A result of -2 means the registration got no proper answer,
    // which is reported here as the launcher having cancelled.
    const int local = init_local_net(m_stun, kAcceptSide, m_transid, net, nullptr, &relay);
    if (local == -2) {
        p2p_log("accepter:: launcher had cancel the transaction.");
        return TUNNEL_PEER_CANCELLED;
    }
    if (local < 0) {
        p2p_log("accepter::initializ local net error.");
        return TUNNEL_LOCAL_NET_FAILED;
    }
    m_sockets.listen_fd = net.listen_fd;
    m_sockets.relay_fd = net.relay_fd;
    // The ports are read after the listener was set up, since a failed bind can have changed both
    // of them.
    m_netInfo = address_pair(net.wan_ip, net.wan_port, lanIp, net.lan_port);
    return TUNNEL_OK;
}

void Accept::connectOut()
{
    CandidateSet candidates;
    // An address is dialled only if it is of the expected kind and has a port; otherwise its slot
    // stays empty and the other paths remain.
    if (kqwf::is_lan_ipv4(m_offer.lan.ip) && m_offer.lan.port != 0)
        candidates[&m_sockets.slot[1]] = m_offer.lan;
    if (kqwf::is_wan_ipv4(m_offer.wan.ip) && m_offer.wan.port != 0)
        candidates[&m_sockets.slot[3]] = m_offer.wan;
    connect_candidates(candidates, kConnectBudgetMs,
                       [this] { return transaction_cancelled(m_transid, kAcceptSide); });
    p2p_log("connect launcher finished.");
}

// The index the launching side chose, or a negative final code.
int Accept::readChoice(const kqwf::SharedPtr<Packet>& packet)
{
    if (packet->param1() != BEST_TUNNEL) {
        p2p_log("recv::read from relay error, i should get remote address, message packet type(%hd)",
                static_cast<short>(packet->param1()));
        return TUNNEL_NET_BROKEN;
    }
    // The cast keeps a byte such as 0xFF at 255, so it fails the upper bound; only an empty
    // payload gives -1. The relay index itself is a valid choice.
    const int index = packet->payload_size() ? static_cast<unsigned char>(packet->payload()[0]) : -1;
    if (index < 0 || index > kRelayIndex) {
        p2p_log("recv:: adapter fd index error ");
        return TUNNEL_HANDSHAKE_FAILED;
    }
    // The launcher judged the path from its own end, so the socket must also be open at this end.
    const int fd = m_sockets.at(index);
    if (!is_open_socket(fd)) {
        p2p_log("recv:: best runnel fd=%d ", fd);
        return TUNNEL_HANDSHAKE_FAILED;
    }
    p2p_log("remote told me, best tunnel index=%d, fd(%d)", index, fd);
    return index;
}

} // namespace

void create_accept_tunnel(const char* transid, endpoint_type stun, endpoint_type turn, endpoint_type wan,
                          endpoint_type lan, accept_callback cb, void* user1, void* user2)
{
    const std::string lanIp = local_lan_address();
    p2p_log("local ip = %s", lanIp.c_str());
    // A text that fills all 50 bytes has no terminator, so the last byte is forced to zero,
    // leaving at most 49 characters. This must happen before Accept copies the endpoints.
    for (endpoint_type* e : {&stun, &turn, &wan, &lan})
        e->ip[sizeof(e->ip) - 1] = '\0';
    Accept accept(transid, stun, Offer{turn, wan, lan}, cb, user1, user2);
    run_creation(accept, transid, kAcceptSide, "accept::initializ local net error.", lanIp);
}

} // namespace p2ptunnel
} // namespace ov
