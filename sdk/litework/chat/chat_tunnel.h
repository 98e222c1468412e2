#pragma once

#include "base/shared/shared_object.h"
#include "networking/connection/client_connector.h"
#include "sdk/litework/chat/ichat_tunnel.h"

#include <json/value.h>

#include <memory>
#include <mutex>
#include <string>

namespace ov {
namespace litework {

namespace Client2ServerMessage {
class CChatClientReplyMessage;
}

class CChatTunnel : public kqwf::SharedObjectT<IChatTunnel> {
public:
    CChatTunnel(kqwf::SharedPtr<kqwf::ITLSConnector> connection, int64_t workid, const std::string& tunnel_id);
    ~CChatTunnel() override;

    int reserved() override { return -1; }
    const char* tunnel_id() override { return m_tunnelId.c_str(); }
    int send_reply(IChatClientReplyMessage* message) override;
    IChatClientReplyMessage* reply_message() override;
    int64_t workid() override { return m_workid; }
    void stop() override;
    int timeout() override;
    int set_timeout(int seconds) override;

    // Frames the message and hands it to the connection: 0, or -1 when the
    // connection is gone or down.
    int send(const Json::Value& message);
    // Drops the connection once it has closed.
    void detach();

private:
    const std::string m_tunnelId;
    std::unique_ptr<Client2ServerMessage::CChatClientReplyMessage> m_replyMessage;
    kqwf::SharedPtr<kqwf::ITLSConnector> m_connection;
    const int64_t m_workid;
    std::recursive_mutex m_mutex;
};

} // namespace litework
} // namespace ov
