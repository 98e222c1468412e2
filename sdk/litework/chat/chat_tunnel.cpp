/*
 * Gives the event handler the sending side of one chat connection: a reply is turned into a
 * request for the tunnel's work item, framed and written. Callers may hold the tunnel longer than
 * the connection lasts, so m_mutex guards the connection pointer, and the methods that use it
 * check it for null, as it is after detach().
 */
#include "sdk/litework/chat/chat_tunnel.h"

#include "base/log/logger.h"
#include "sdk/litework/chat/chat_client_reply_message.h"
#include "sdk/litework/chat/chat_frames.h"

#include <cstdio>

namespace ov {
namespace litework {

CChatTunnel::CChatTunnel(kqwf::SharedPtr<kqwf::ITLSConnector> connection, int64_t workid,
                         const std::string& tunnel_id)
    : m_tunnelId(tunnel_id),
      m_replyMessage(std::make_unique<Client2ServerMessage::CChatClientReplyMessage>()),
      m_connection(std::move(connection)), m_workid(workid)
{}

CChatTunnel::~CChatTunnel()
{
    std::fputs("~CChatTunnel()\r\n", stdout);
}

int CChatTunnel::send_reply(IChatClientReplyMessage* message)
{
    // Only the concrete class has to_request(), so null or another implementation of the interface
    // gives -1.
    auto* reply = dynamic_cast<Client2ServerMessage::CChatClientReplyMessage*>(message);
    if (!reply) {
        return -1;
    }
    return send(reply->to_request(m_workid));
}

IChatClientReplyMessage* CChatTunnel::reply_message()
{
    return m_replyMessage.get();
}

int CChatTunnel::send(const Json::Value& message)
{
    // Framed before the lock is taken, so compressing a long message does not hold up other
    // callers. The frame is null when the message does not fit its length field.
    kqwf::SharedPtr<kqwf::ISharedBuffer> frame = make_chat_frame(message);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!frame || !m_connection || !m_connection->is_connected()) {
        return -1;
    }
    kqwf::log::get_logger("common")->log(kqwf::log::LV_INFO, "Chat:: now to send_message, len = %d",
                                         int(frame->size()));
    m_connection->write(frame);
    return 0;
}

void CChatTunnel::stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    kqwf::log::get_logger("common")->log(kqwf::log::LV_INFO, "CChatTunnel.stop()  %p",
                                         static_cast<void*>(m_connection.get()));
    if (m_connection && m_connection->is_connected()) {
        // The lock is still held here. The mutex is recursive, so a detach() reached from this
        // call on the same thread does not block.
        m_connection->stop();
    }
}

int CChatTunnel::timeout()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_connection ? m_connection->idle_timeout() : 0;
}

int CChatTunnel::set_timeout(int seconds)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_connection) {
        return -1;
    }
    m_connection->set_idle_timeout(seconds);
    return 0;
}

void CChatTunnel::detach()
{
    // Released after the lock: the last reference runs the connection's destructor.
    kqwf::SharedPtr<kqwf::ITLSConnector> connection;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    connection = m_connection;
    m_connection = kqwf::SharedPtr<kqwf::ITLSConnector>();
}

} // namespace litework
} // namespace ov
