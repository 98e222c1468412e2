/*
 * Holds the settings and status flags that the connection classes read while they run. Most fields
 * are atomic, so they can be changed or queried from other threads while the I/O context uses
 * them. The connection type is fixed at compile time and also decides the client or server side.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace kqwf {

// The option fields of an asynchronous connection, their accessors and the
// handler. N is the connection type (0 TCP connector, 1 session, 2 TLS).
template <class Base, class Handler, int N> class AsyncConnectionBasicOptions : public Base {
public:
    bool is_connected() const override { return m_connected; }
    int connection_type() const override { return N; }
    bool is_server_side() const override { return N == 1; }
    bool is_client_side() const override { return N != 1; }
    int node_type() const override { return m_nodeType; }
    void set_node_type(int type) override { m_nodeType = type; }
    void set_user_data(uint32_t value) override { m_userData = value; }
    uint32_t user_data() const override { return m_userData; }
    int64_t last_active_time() const override { return m_lastActive; }
    int set_idle_timeout(int seconds) override
    {
        // Values below 4, negative ones included, become 4, and the value in force is returned: 2
        // gives 4, 60 gives 60.
        m_idleTimeout = seconds < 4 ? 4u : static_cast<uint32_t>(seconds);
        return static_cast<int>(m_idleTimeout);
    }
    int idle_timeout() const override { return static_cast<int>(m_idleTimeout); }
    bool set_persistent(bool on) override { return m_persistent = on; }
    bool persistent() const override { return m_persistent; }
    bool keep_timer() const override { return m_keepTimer; }

    // The handler pointer is not atomic, so set it before the connection starts.
    void set_handler(std::shared_ptr<Handler> handler) { m_handler = std::move(handler); }

protected:
    std::atomic<int32_t> m_nodeType{-1};
    std::atomic<uint32_t> m_userData{0};
    std::atomic<bool> m_connected{false};
    // Stays 0 until the first touch().
    std::atomic<int64_t> m_lastActive{0};
    std::atomic<bool> m_persistent{false};
    std::atomic<bool> m_keepTimer{false};
    std::atomic<uint32_t> m_idleTimeout{30};
    std::shared_ptr<Handler> m_handler;
};

} // namespace kqwf
