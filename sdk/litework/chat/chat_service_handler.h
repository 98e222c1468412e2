#pragma once

#include "networking/connection/client_connector.h"
#include "networking/connection/connection_handler.h"
#include "sdk/litework/module_settings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kqwf {
class ContextPool;
}

namespace ov {
namespace litework {

class CChatServerMessage;
class CChatTunnel;
class IChatServerMessage;
class IChatTunnel;
struct ChatPacket;

// Owns one chat connection with its own I/O thread and the tunnel handed to
// the event handler. It owns itself: once the connection is destroyed, a
// clean-up thread stops the I/O thread and drops the last reference.
class ChatServiceHandler : public kqwf::IConnectionHandler {
public:
    enum : int {
        kUp = 15000,
        kConnectFailed = 15001,
        kBroken = 15002,
        kClosed = 15003,
        kServerMessage = 15004,
    };
    // Frames larger than the module's setting close the connection; by default this.
    static constexpr uint32_t kReceiveLimit = kDefaultChatFrameLimit;

    // Makes a handler for the work item's room and starts connecting; the
    // handler owns itself from then on.
    static void open(const char* host, int port, const int64_t& workid, int work_kind,
                     const std::string& tunnel_id);

    ~ChatServiceHandler() override;

    void on_connect(kqwf::IBaseConnection* connection) override;
    int on_data(int error, unsigned bytes, kqwf::IBaseConnection* connection,
                kqwf::SharedPtr<kqwf::ISharedBuffer> data) override;
    void on_write(int error, unsigned bytes, kqwf::IBaseConnection* connection,
                  kqwf::SharedPtr<kqwf::ISharedBuffer> data) override;
    void on_timer(kqwf::IBaseConnection* connection, const int64_t& now) override;
    void on_close(kqwf::IBaseConnection* connection) override;
    void on_destroy(kqwf::IBaseConnection* connection) override;

private:
    class ChatServiceHandlerSafeCleaner;

    ChatServiceHandler(const char* host, int port, const int64_t& workid, int work_kind,
                       const std::string& tunnel_id);
    void start();
    void raise(int code, IChatTunnel* tunnel, IChatServerMessage* message = nullptr);
    void dispatch(const ChatPacket& packet);

    std::string m_tunnelId;
    kqwf::SharedPtr<kqwf::ITLSConnector> m_connection;
    std::shared_ptr<kqwf::ContextPool> m_pool;
    kqwf::SharedPtr<CChatTunnel> m_tunnel;
    std::shared_ptr<ChatServiceHandler> m_self;
    std::unique_ptr<CChatServerMessage> m_serverMessage;
    const int64_t m_workid;
    const int m_workKind;
    const int64_t m_created;
    const uint32_t m_frameLimit;
    bool m_up = false;
};

} // namespace litework
} // namespace ov
