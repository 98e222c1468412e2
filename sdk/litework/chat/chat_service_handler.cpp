/*
 * Runs one chat connection on an I/O thread of its own: it connects, registers for the work item's
 * room, cuts the received bytes into frames and reports what happens as events 15000 to 15004.
 * Reply notices start a reply pull instead of an event. The handler keeps itself alive through
 * m_self. on_close() lets go of the tunnel and the connection; the connection's end then leads to
 * on_destroy(), whose clean-up thread ends the I/O thread and drops m_self.
 */
#include "sdk/litework/chat/chat_service_handler.h"

#include "base/buffer/stand_allocator.h"
#include "base/log/logger.h"
#include "base/random/random_id.h"
#include "networking/async_tls_connector/async_tls_connector.h"
#include "networking/connection/connection_timing.h"
#include "networking/context_pool/context_pool.h"
#include "networking/tls_settings/tls_settings.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/chat/chat_events.h"
#include "sdk/litework/chat/chat_frames.h"
#include "sdk/litework/chat/chat_messages.h"
#include "sdk/litework/chat/chat_server_message.h"
#include "sdk/litework/chat/chat_tunnel.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/pulls/ilw_reply_pull.h"

#include <atomic>
#include <thread>
#include <vector>

namespace ov {
namespace litework {

namespace {

// Idle limit in seconds that the connection starts with. kPingAfter has to stay below it, or a
// ping would come after the limit.
constexpr int kIdleLimit = 300;
// A silent connection of a task room pings once it has been idle this long.
constexpr int64_t kPingAfter = 280;
constexpr int kTaskKind = 3;

// Numbers the handlers for the constructor's log line; atomic because open() may be called from
// several threads.
std::atomic<int> g_handlerIndex{1};

kqwf::log::ILogAppender* common_log()
{
    return kqwf::log::get_logger("common");
}

// New replies of the work item reach the event handler through a reply pull.
void pull_replies(int64_t workid)
{
    ModuleImpl* module = ModuleImpl::instance();
    kqwf::SharedPtr<ILWRequestReplyPull> request(module->create_reply_pull());
    request->set_workid(workid);
    request->set_pull_type(reply_pull_opened);
    module->execute(request.get());
}

} // namespace

// Stops the handler's I/O thread and drops its self reference, from a thread
// of its own: the connection's destructor, which starts it, may run on the
// very thread that is to be joined.
class ChatServiceHandler::ChatServiceHandlerSafeCleaner {
public:
    static void start(ChatServiceHandler* handler)
    {
        std::thread([handler] {
            // The I/O thread has ended before the reference is dropped, so no callback on it can
            // still be using the handler.
            handler->m_pool->stop();
            handler->m_pool->join();
            // Swapped into a local, so m_self is already empty if releasing the local deletes the
            // handler.
            std::shared_ptr<ChatServiceHandler> last;
            last.swap(handler->m_self);
        }).detach();
    }
};

void ChatServiceHandler::open(const char* host, int port, const int64_t& workid, int work_kind,
                              const std::string& tunnel_id)
{
    (new ChatServiceHandler(host, port, workid, work_kind, tunnel_id))->start();
}

// m_self takes ownership of this, so the object must come from new, as in open(). The frame limit
// is read once here; a later change of the setting affects new handlers only.
ChatServiceHandler::ChatServiceHandler(const char* host, int port, const int64_t& workid, int work_kind,
                                       const std::string& tunnel_id)
    : m_tunnelId(tunnel_id.empty() ? kqwf::random_hex_id() : tunnel_id),
      m_pool(std::make_shared<kqwf::ContextPool>(1)), m_self(this), m_workid(workid), m_workKind(work_kind),
      m_created(kqwf::ConnectionTiming::now()), m_frameLimit(module_settings().current().max_chat_frame)
{
    // Peers are checked as every TLS client of the SDK checks them.
    m_connection = kqwf::create_async_tls_connector(m_pool->get_one_context(), m_self, 0, 0, host, port,
                                                    kqwf::tls_verify_settings().verify_peer, true, false,
                                                    kIdleLimit, kqwf::StandAllocator::instance());
    // One connection per handler: m_up stays set once connected, so on_connect() would ignore a
    // second one.
    m_connection->set_reconnect(false);
    // The tunnel shares the connection, so both references have to go before it can be destroyed;
    // on_close() sees to that.
    m_tunnel = new CChatTunnel(m_connection, m_workid, m_tunnelId);
    const int index = g_handlerIndex.fetch_add(1);
    common_log()->log(kqwf::log::LV_INFO, "************* new ChatServiceHandler() tunnel=%p index=%d conn=%p",
                      static_cast<void*>(m_tunnel.get()), index, static_cast<void*>(m_connection.get()));
}

ChatServiceHandler::~ChatServiceHandler()
{
    common_log()->log(kqwf::log::LV_INFO, "************* ~ChatServiceHandler() %p, live %d seconds",
                      static_cast<void*>(this), int(kqwf::ConnectionTiming::now() - m_created));
}

void ChatServiceHandler::start()
{
    m_pool->run();
    m_connection->start();
}

void ChatServiceHandler::raise(int code, IChatTunnel* tunnel, IChatServerMessage* message)
{
    notify_chat_event(code, m_workid, m_workKind, m_tunnelId.c_str(), tunnel, message);
}

void ChatServiceHandler::on_connect(kqwf::IBaseConnection*)
{
    if (m_up) {
        return;
    }
    m_up = true;
    // Registered before the tunnel is handed on: a reply sent the moment it
    // is filed must not reach the server ahead of the registration.
    if (m_tunnel) {
        m_tunnel->send(make_chat_register(m_tunnel->workid()));
    }
    raise(kUp, m_tunnel.get());
}

int ChatServiceHandler::on_data(int error, unsigned bytes, kqwf::IBaseConnection* connection,
                                kqwf::SharedPtr<kqwf::ISharedBuffer> data)
{
    if (error != 0 || bytes == 0 || !data) {
        // Once on_close() has cleared m_connection nothing more is reported, which keeps 15003
        // last. Until then m_up picks the code: 15001 when the connection never came up, 15002
        // when it broke later.
        if (m_connection) {
            raise(m_up ? kBroken : kConnectFailed, m_tunnel.get());
        }
        return -1;
    }
    std::vector<ChatPacket> packets;
    // A 158-byte frame followed by the first 40 bytes of another gives 1: one packet is dispatched
    // now, and the 40 bytes stay in the buffer for the next read.
    const int result = take_chat_packets(*data, packets, m_frameLimit);
    if (result < 0) {
        // packets is still empty here, so good frames that arrived in the same read as a malformed
        // one are dropped too.
        connection->close();
        return -1;
    }
    for (const ChatPacket& packet : packets) {
        dispatch(packet);
    }
    return result;
}

void ChatServiceHandler::dispatch(const ChatPacket& packet)
{
    common_log()->log(kqwf::log::LV_INFO, "%s", "recved message from server  \r\n");
    const Json::Value& message = packet.value;
    const std::string action = member_text(message, "action", "");
    if (action == "work.chat_reply" || action == "work.new_reply_notify") {
        common_log()->log(kqwf::log::LV_INFO, "%s", " MESSAGE is work.chat_reply   \r\n");
        // The work item is the one named in the message, not m_workid.
        pull_replies(member_int64(message, "workid", 0));
        return;
    }
    // Checked before the message is stored, so no text is written when nobody listens. The reply
    // pulls above do not depend on a handler.
    if (!chat_event_handler_set()) {
        return;
    }
    // Made for the first message and reused, so the text a handler was given is overwritten by the
    // next one.
    if (!m_serverMessage) {
        m_serverMessage = std::make_unique<CChatServerMessage>();
    }
    m_serverMessage->store(message);
    raise(kServerMessage, m_tunnel.get(), m_serverMessage.get());
}

void ChatServiceHandler::on_write(int error, unsigned bytes, kqwf::IBaseConnection*,
                                  kqwf::SharedPtr<kqwf::ISharedBuffer>)
{
    // A write that fails after the close is not reported: 15003 comes last.
    if ((error == 0 && bytes > 0) || !m_connection) {
        // A write of 0 bytes counts as broken even without an error.
        return;
    }
    raise(kBroken, m_tunnel.get());
}

void ChatServiceHandler::on_timer(kqwf::IBaseConnection* connection, const int64_t& now)
{
    if (m_workKind != kTaskKind || !connection->is_connected()) {
        return;
    }
    const int64_t idle = now - connection->last_active_time();
    // An idle time of 280 sends nothing, 281 sends a ping. A negative one means that now lies
    // before the last activity.
    if (idle < 0 || idle <= kPingAfter) {
        return;
    }
    kqwf::log::root_logger()->log(kqwf::log::LV_DEBUG, ">> conn(%p) - ping", static_cast<void*>(connection));
    kqwf::SharedPtr<kqwf::ISharedBuffer> frame = make_chat_frame(make_chat_ping());
    if (frame) {
        connection->write(frame);
    }
}

void ChatServiceHandler::on_close(kqwf::IBaseConnection*)
{
    // Detached first, so that whoever hears of the close finds the tunnel closed.
    if (m_tunnel) {
        m_tunnel->detach();
    }
    raise(kClosed, m_tunnel.get());
    // Released only after the event, which still passes the detached tunnel. With m_connection
    // empty as well, on_data() and on_write() raise nothing more.
    m_tunnel = kqwf::SharedPtr<CChatTunnel>();
    m_connection = kqwf::SharedPtr<kqwf::ITLSConnector>();
}

void ChatServiceHandler::on_destroy(kqwf::IBaseConnection* connection)
{
    common_log()->log(kqwf::log::LV_INFO, "ChatServiceHandler:: on_destroy -- conn=%p\r\n",
                      static_cast<void*>(connection));
    // Has to stay the last step: unless this is the I/O thread, which the cleaner joins first, the
    // handler may be deleted at once.
    ChatServiceHandlerSafeCleaner::start(this);
}

} // namespace litework
} // namespace ov
