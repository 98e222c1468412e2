// One end of a tunnel, or the address and relay servers, as a program of its
// own for the network-namespace suite (p2p_netns.sh):
//   p2ptunnel_peer servers <bind-address> <turn-address>
//   p2ptunnel_peer launch <transid> <stun-ip> <stun-port> <offer-file>
//   p2ptunnel_peer accept <transid> <stun-ip> <stun-port> <offer-file>
// The launching side writes its turn, wan and lan endpoints to the offer file;
// the accepting side reads them there. Both print "RESULT <code> <net-type>"
// and, once a 1000-byte packet went there and back unchanged, "DATA ok".
#include "sdk/p2ptunnel/p2ptunnel.h"

#include "base/shared/shared_ptr.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/FakeStunServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace ov::p2ptunnel;

const int kPayload = 1000;

endpoint_type endpoint(const std::string& ip, int port)
{
    endpoint_type e;
    std::memset(&e, 0, sizeof(e));
    std::snprintf(e.ip, sizeof(e.ip), "%s", ip.c_str());
    e.port = uint16_t(port);
    return e;
}

struct Outcome {
    int code = 1;
    kqwf::SharedPtr<Tunnel> tunnel;
    std::string offerFile;
};

void onLaunch(const char*, int code, const endpoint_type& turn, const endpoint_type& wan,
              const endpoint_type& lan, Tunnel* tunnel, void* user1, void*)
{
    Outcome* o = static_cast<Outcome*>(user1);
    o->code = code;
    o->tunnel = tunnel;
    if (code != TUNNEL_ADDRESSES_READY)
        return;
    const std::string temp = o->offerFile + ".tmp";
    std::ofstream(temp) << turn.ip << ' ' << turn.port << ' ' << wan.ip << ' ' << wan.port << ' ' << lan.ip
                        << ' ' << lan.port << '\n';
    std::rename(temp.c_str(), o->offerFile.c_str());
}

void onAccept(const char*, int code, Tunnel* tunnel, void* user1, void*)
{
    Outcome* o = static_cast<Outcome*>(user1);
    o->code = code;
    o->tunnel = tunnel;
}

std::string pattern()
{
    std::string bytes(kPayload, '\0');
    for (int i = 0; i < kPayload; ++i)
        bytes[size_t(i)] = char(i * 13 + 1);
    return bytes;
}

// The launching side sends, the accepting side echoes.
bool exchange(Tunnel& tunnel, bool first, const char* transid)
{
    kqwf::SharedPtr<Packet> packet(new_packet(char(tunnel.kind()), transid, 5));
    if (first) {
        const std::string bytes = pattern();
        packet->append(bytes.data(), kPayload);
        if (!tunnel.send(packet) || !tunnel.recv(packet))
            return false;
    } else if (!tunnel.recv(packet) || !tunnel.send(packet)) {
        return false;
    }
    return packet->payload_size() == kPayload && std::string(packet->payload(), kPayload) == pattern();
}

int finish(Outcome& o, bool first, const char* transid)
{
    std::printf("RESULT %d %d\n", o.code, o.tunnel ? o.tunnel->net_type() : -1);
    if (o.code != TUNNEL_OK || !o.tunnel)
        return 1;
    const bool ok = exchange(*o.tunnel, first, transid);
    std::printf("DATA %s\n", ok ? "ok" : "bad");
    return ok ? 0 : 1;
}

int servers(const std::string& address, const std::string& turn)
{
    ovtest::FakeRelayServer relay(address);
    ovtest::FakeStunServer stun(address);
    stun.setTurn(turn, relay.port());
    std::printf("PORTS %d %d\n", stun.port(), relay.port());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(120)); // ended by the script before
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "servers" && argc == 4)
        return servers(argv[2], argv[3]);
    if ((mode != "launch" && mode != "accept") || argc != 6) {
        std::fprintf(stderr, "usage: see the comment at the top of TunnelPeer.cpp\n");
        return 2;
    }
    const char* transid = argv[2];
    const endpoint_type stun = endpoint(argv[3], std::atoi(argv[4]));
    Outcome o;
    o.offerFile = argv[5];
    if (mode == "launch") {
        create_launch_tunnel(transid, stun, onLaunch, &o, nullptr);
        return finish(o, true, transid);
    }
    std::ifstream offer(o.offerFile);
    std::string ip[3];
    int port[3] = {0, 0, 0};
    if (!(offer >> ip[0] >> port[0] >> ip[1] >> port[1] >> ip[2] >> port[2]))
        return 2;
    create_accept_tunnel(transid, stun, endpoint(ip[0], port[0]), endpoint(ip[1], port[1]),
                         endpoint(ip[2], port[2]), onAccept, &o, nullptr);
    return finish(o, false, transid);
}
