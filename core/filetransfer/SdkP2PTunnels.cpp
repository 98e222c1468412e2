/*
 * Carries direct transfers over the SDK's tunnels by translating packets, endpoints and callbacks
 * between the two sides. launch and accept hand the caller's report to the SDK as a user pointer;
 * onLaunch and onAccept turn it back and call it. On success they wrap the tunnel in a TunnelLink
 * that lives just for that report.
 */
#include "core/filetransfer/SdkP2PTunnels.h"

#include "base/shared/shared_ptr.h"
#include "sdk/p2ptunnel/p2ptunnel.h"

#include <cstdio>
#include <cstring>

namespace {

using ov::p2ptunnel::endpoint_type;
using ov::p2ptunnel::Packet;
using ov::p2ptunnel::Tunnel;

// The transfer's packets over a connected SDK tunnel: the step goes to
// param1, the result to param2 and the direction to the type byte.
class TunnelLink : public p2pfile::P2PLink {
public:
    explicit TunnelLink(Tunnel* tunnel) : m_tunnel(tunnel) {}

    bool send(const p2pfile::P2PPacket& packet) override
    {
        const std::string id = packet.transId.substr(0, p2pfile::kTransIdSize);
        kqwf::SharedPtr<Packet> out(
            ov::p2ptunnel::new_packet(static_cast<char>(packet.direction), id.c_str(), packet.step));
        out->set_param2(packet.result);
        if (!packet.payload.empty())
            out->append(packet.payload.data(), static_cast<uint32_t>(packet.payload.size()));
        return m_tunnel->send(out);
    }
    bool recv(p2pfile::P2PPacket& packet) override
    {
        // A blank packet for the tunnel to fill; when recv fails, the caller's packet is left as
        // it was.
        kqwf::SharedPtr<Packet> in(ov::p2ptunnel::new_packet(0, "", 0));
        if (!m_tunnel->recv(in))
            return false;
        packet.step = in->param1();
        packet.result = in->param2();
        packet.direction = static_cast<uint8_t>(in->type());
        const char* id = in->transid();
        // The length is bounded because an id that fills all kTransIdSize characters need not end
        // in a NUL.
        packet.transId.assign(id, strnlen(id, p2pfile::kTransIdSize));
        const char* body = in->payload();
        // A null body makes an empty range, so a payload left from an earlier packet is still
        // cleared.
        packet.payload.assign(body, body ? body + in->payload_size() : body);
        return true;
    }
    int lastError() override { return m_tunnel->last_error(); }
    int pathKind() override { return m_tunnel->net_type(); }
    void setTimeout(int seconds) override { m_tunnel->set_timeout(seconds); }
    void shutdown() override { m_tunnel->shutdown(); }

private:
    kqwf::SharedPtr<Tunnel> m_tunnel;
};

endpoint_type toEndpoint(const P2PEndpoint& e)
{
    endpoint_type out;
    std::memset(&out, 0, sizeof(out));
    // snprintf cuts an address that is too long and still ends it with a NUL.
    std::snprintf(out.ip, sizeof(out.ip), "%s", e.ip.c_str());
    out.port = e.port;
    return out;
}

P2PEndpoint fromEndpoint(const endpoint_type& e)
{
    return P2PEndpoint{std::string(e.ip, strnlen(e.ip, sizeof(e.ip))), e.port};
}

void onLaunch(const char*, int code, const endpoint_type& turn, const endpoint_type& wan,
              const endpoint_type& lan, Tunnel* tunnel, void* user1, void*)
{
    const auto& report = *static_cast<const P2PTunnels::LaunchReport*>(user1);
    if (code == ov::p2ptunnel::TUNNEL_OK && tunnel) {
        // The link is a local of this callback, so a report that kept its address would hold a
        // dangling pointer.
        TunnelLink link(tunnel);
        report(code, fromEndpoint(turn), fromEndpoint(wan), fromEndpoint(lan), &link);
    } else {
        // Success without a tunnel is reported as a broken network, so that code 0 always comes
        // with a link.
        report(code == ov::p2ptunnel::TUNNEL_OK ? ov::p2ptunnel::TUNNEL_NET_BROKEN : code, fromEndpoint(turn),
               fromEndpoint(wan), fromEndpoint(lan), nullptr);
    }
}

void onAccept(const char*, int code, Tunnel* tunnel, void* user1, void*)
{
    const auto& report = *static_cast<const P2PTunnels::AcceptReport*>(user1);
    if (code == ov::p2ptunnel::TUNNEL_OK && tunnel) {
        TunnelLink link(tunnel);
        report(code, &link);
    } else {
        report(code == ov::p2ptunnel::TUNNEL_OK ? ov::p2ptunnel::TUNNEL_NET_BROKEN : code, nullptr);
    }
}

} // namespace

std::string SdkP2PTunnels::createTransId()
{
    char buffer[p2pfile::kTransIdSize + 1] = {0};
    // The id is read by length; the extra zeroed byte leaves room for a terminator.
    return std::string(ov::p2ptunnel::create_transid(buffer), p2pfile::kTransIdSize);
}

void SdkP2PTunnels::launch(const std::string& transId, const P2PEndpoint& stun, const LaunchReport& report)
{
    // The SDK gets the address of the caller's report, which works because the creation reports
    // before it returns. The const_cast only fits the void pointer; the callback reads it as const
    // again.
    ov::p2ptunnel::create_launch_tunnel(transId.c_str(), toEndpoint(stun), onLaunch,
                                        const_cast<LaunchReport*>(&report), nullptr);
}

void SdkP2PTunnels::accept(const std::string& transId, const P2PEndpoint& stun, const P2PEndpoint& relay,
                           const P2PEndpoint& wan, const P2PEndpoint& lan, const AcceptReport& report)
{
    ov::p2ptunnel::create_accept_tunnel(transId.c_str(), toEndpoint(stun), toEndpoint(relay), toEndpoint(wan),
                                        toEndpoint(lan), onAccept, const_cast<AcceptReport*>(&report),
                                        nullptr);
}

void SdkP2PTunnels::cancel(int side, const std::string& transId)
{
    ov::p2ptunnel::cancel_create_tunnel(static_cast<char>(side), transId.c_str());
}
