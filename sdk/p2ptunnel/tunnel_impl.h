#pragma once

#include "base/shared/shared_object.h"
#include "sdk/p2ptunnel/tunnel.h"

#include <atomic>
#include <string>

namespace ov {
namespace p2ptunnel {

// A tunnel that owns its connected, non-blocking socket.
class TunnelImpl : public kqwf::SharedObjectT<Tunnel> {
public:
    // kind 0 launching side, 1 accepting side; net_type a NetType.
    TunnelImpl(char kind, int net_type, const char* transid, int fd);
    ~TunnelImpl() override;

    void set_user_data(int value) override;
    int user_data() override;
    int net_type() override;
    int kind() override;
    int timeout() override;
    void set_timeout(int seconds) override;
    bool is_closed() override;
    int close() override;
    int last_error() override;
    bool send(kqwf::SharedPtr<Packet> packet) override;
    bool recv(kqwf::SharedPtr<Packet> packet) override;
    void shutdown() override;

    const std::string& transid() const { return m_transid; }

private:
    signed char m_kind;
    int m_netType;
    std::string m_transid;
    // Read by shutdown from another thread.
    std::atomic<int> m_fd;
    int m_timeout = 30;
    int m_userData = 0;
    int m_lastError = TUNNEL_ERROR_NONE;
};

} // namespace p2ptunnel
} // namespace ov
