/*
 * Prepares the network side of a creation: the public address, a listener and a registered relay
 * connection. init_local_net first lets detect_wan ask the STUN server how this host is seen, then
 * listens on the very local port that connection used, and last connects to the relay and
 * exchanges a REGISTER packet. The order matters, because the listener needs the port that
 * detect_wan has released. The probe and relay sockets are watched under the transaction, so a
 * cancel can reach them during a wait.
 */
#include "sdk/p2ptunnel/local_net.h"

#include "base/shared/shared_ptr.h"
#include "base/socket/socket_helpers.h"
#include "sdk/p2ptunnel/p2p_log.h"
#include "sdk/p2ptunnel/packet_io.h"
#include "sdk/p2ptunnel/transactions.h"
#include "sdk/p2ptunnel/tunnel_creation.h"
#include "sdk/p2ptunnel/tunnel_socket.h"

#include <chrono>
#include <sys/socket.h>
#include <thread>

namespace ov {
namespace p2ptunnel {
namespace {

const size_t kReplyMax = 1000;
const int kReplyTimeoutS = 5;
const int kRegisterTimeoutS = 10;

// Parses into locals first, so the outputs keep their old values when the reply is malformed. The
// reply holds the public address, then the relay address, and the two relay outputs may be null.
bool scanReply(const char* reply, std::string& wan_ip, uint16_t& wan_port, std::string* turn_ip,
               uint16_t* turn_port)
{
    std::string wan;
    std::string turn;
    unsigned short wanPort = 0;
    unsigned short turnPort = 0;
    if (!scan_address_pair(reply, wan, wanPort, turn, turnPort))
        return false;
    wan_ip = wan;
    wan_port = wanPort;
    if (turn_ip)
        *turn_ip = turn;
    if (turn_port)
        *turn_port = turnPort;
    return true;
}

int listenOnMappedPort(LocalNet& net)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int fd = kqwf::bind_tcp_socket("0.0.0.0", net.lan_port);
    if (!is_open_socket(fd)) {
        // Read at once, before another call can overwrite the error code.
        const int code = socket_error_code();
        // The public port belonged to the old local port, so it can no longer be announced. With
        // lan_port 40000 and wan_port 51234 both become 40001, which assumes an unchanged port
        // number on the outside.
        net.lan_port = uint16_t(net.lan_port + 1);
        net.wan_port = net.lan_port;
        p2p_log("listen failed ( reuse hole punching port, try use new) errno(%d)(%s)", code,
                socket_error_text(code).c_str());
        fd = kqwf::bind_tcp_socket("0.0.0.0", net.lan_port);
    }
    if (is_open_socket(fd))
        kqwf::set_nonblocking(fd, true);
    return fd;
}

// Closes both sockets and passes the code through, so an error exit after the listener step leaves
// nothing open in net.
int failed(LocalNet& net, int code)
{
    close_tunnel_socket(net.listen_fd);
    close_tunnel_socket(net.relay_fd);
    return code;
}

} // namespace

// State 1 means still connecting, 0 connected, and other values failure. A budget of 0 or less
// sets no limit. The limit is checked after a wait: with steps of 100 and a budget of 300 it gives
// up after the fourth. On a timeout the socket stays open and remains the caller's to close.
bool connect_with_timeout(int& fd, const char* host, uint16_t port, int budget_ms)
{
    const int started = kqwf::connect_nonblocking(fd, host, port);
    if (started < 0) {
        fd = -1; // closed by connect_nonblocking
        return false;
    }
    int spent = 0;
    int state = started;
    while (state == 1) {
        state = kqwf::wait_connected(fd, kWaitStepMs);
        spent += kWaitStepMs;
        if (state == 1 && budget_ms > 0 && spent > budget_ms)
            return false;
    }
    return state == 0;
}

bool detect_wan(const char* host, uint16_t port, std::string& wan_ip, uint16_t& wan_port, uint16_t& lan_port,
                std::string* turn_ip, uint16_t* turn_port, const char* transid, char side)
{
    int fd = kqwf::create_socket(SOCK_STREAM);
    if (!is_open_socket(fd))
        return false;
    // The connect below has no time limit of its own, so watching the socket is how a cancel can
    // end it early.
    watch_socket(transid, side, fd);
    kqwf::set_nonblocking(fd, true);
    kqwf::set_reuse_addr(fd, true);
    kqwf::set_linger(fd, true, 1); // closing resets the connection and frees the port
    bool found = false;
    if (connect_with_timeout(fd, host, port, 0)) {
        // The extra byte keeps the text terminated even when the full kReplyMax bytes arrive.
        char reply[kReplyMax + 1] = {0};
        bool closed = false;
        if (kqwf::recv_with_timeout(fd, reply, kReplyMax, &closed, kReplyTimeoutS) > 0)
            found = scanReply(reply, wan_ip, wan_port, turn_ip, turn_port);
    }
    // The port can only be asked for while the socket is open. Unwatching also comes before
    // closing, so that a cancel cannot hit a descriptor number the system has since reused.
    lan_port = local_port(fd);
    // Closed for good now: the port is free again for the listener.
    unwatch_socket(transid, side, fd);
    shutdown_close(fd);
    return found;
}

// Returns 0 on success, -1 when an address or connection could not be had, and -2 when the relay
// did not answer the registration. Only with 0 does the caller receive sockets to own.
int init_local_net(const endpoint_type& stun, char side, const char* transid, LocalNet& net,
                   endpoint_type* turn, const endpoint_type* relay_override)
{
    net = LocalNet();
    std::string turnIp;
    uint16_t turnPort = 0;
    if (!detect_wan(stun.ip, stun.port, net.wan_ip, net.wan_port, net.lan_port, &turnIp, &turnPort, transid,
                    side)) {
        p2p_log("detect wan ip failed, stun server:: %s:%hu \r\n", stun.ip, stun.port);
        return -1;
    }
    if (turn)
        *turn = make_endpoint(turnIp, turnPort);
    p2p_log("detected wan (%s:%d), turn(%s:%d)", net.wan_ip.c_str(), net.wan_port, turnIp.c_str(), turnPort);
    // A listener that cannot be opened is not an error here: the relay path still works without
    // it.
    net.listen_fd = listenOnMappedPort(net);

    endpoint_type relay{};
    if (relay_override)
        relay = *relay_override;
    else
        relay = make_endpoint(turnIp, turnPort);
    relay.ip[sizeof(relay.ip) - 1] = '\0';
    net.relay_fd = kqwf::create_socket(SOCK_STREAM);
    watch_socket(transid, side, net.relay_fd);
    if (!is_open_socket(net.relay_fd) || !connect_with_timeout(net.relay_fd, relay.ip, relay.port, 0)) {
        p2p_log("cant connect to relay server (%s:%hu)", relay.ip, relay.port);
        return failed(net, -1);
    }
    kqwf::SharedPtr<Packet> packet(new_packet(side, transid, REGISTER));
    if (!write_packet(net.relay_fd, kRegisterTimeoutS, packet, nullptr)) {
        p2p_log("register to relay server (%s:%hu) error write", relay.ip, relay.port);
        return failed(net, -1);
    }
    if (!read_packet(net.relay_fd, kRegisterTimeoutS, packet, nullptr) || packet->param1() != REGISTER) {
        p2p_log("register to relay server (%s:%hu) error read rep", relay.ip, relay.port);
        return failed(net, -2);
    }
    return 0;
}

} // namespace p2ptunnel
} // namespace ov
