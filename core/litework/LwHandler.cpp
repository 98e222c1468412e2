/*
 * Receives the work module's callbacks and passes them on to the business object. Responses are
 * dispatched by the action name of their request to one handler method each, which updates the
 * business object where needed and ends in Raise; chat events go to the business object directly.
 * The instance and its business pointer are atomics, and a mutex guards making and deleting the
 * instance. Until SetBusiness has supplied an object, events are freed and chat events ignored.
 */
#include "core/litework/LwHandler.h"

#include "core/client/LwBusiness.h"
#include "core/litework/LwPostReplyEvent.h"
#include "core/litework/LwPullLogTplResultEvent.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <cstring>
#include <mutex>

namespace {

std::atomic<LwHandler*> g_instance{nullptr};
std::mutex g_instanceMutex;

const int kChatTunnelUp = 15000;
const int kChatTunnelFailed = 15002;
const int kChatTunnelClosed = 15003;
// The server refused a reply.
const int kReplyRefused = 14006;

} // namespace

// The first load avoids the lock once the handler exists. The second check, under the lock, keeps
// two threads that both saw null from making two handlers.
LwHandler* LwHandler::Instance()
{
    if (LwHandler* handler = g_instance.load())
        return handler;
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance.load())
        g_instance.store(new LwHandler());
    return g_instance.load();
}

// The pointer is cleared under the lock that Instance takes for creation. Pointers obtained from
// Instance before this call must not be used afterwards.
void LwHandler::Release()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance.exchange(nullptr);
}

// The handler does not own the object: it must outlive its use here, or be replaced by null first.
void LwHandler::SetBusiness(LwBusiness* business)
{
    m_business.store(business);
}

void LwHandler::on_response(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response)
{
    if (!request || !response)
        return;
    const char* action = request->action();
    // A null name must stop here, since strcmp needs valid strings.
    if (!action)
        return;
    // Actions without a result for the GUI (deletes, updates, likes, hides,
    // members, task closes, chat rooms) raise nothing.
    if (std::strcmp(action, "work.log_templates") == 0)
        HandleLogTemplatesResult(response);
    else if (std::strcmp(action, "work.post") == 0)
        HandlePostResult(request, response);
    else if (std::strcmp(action, "work.reply") == 0)
        HandleReplyResult(response);
    else if (std::strcmp(action, "work.pull") == 0)
        HandlePullResult(response);
    else if (std::strcmp(action, "reply.pull") == 0)
        HandleReplyPullResult(request, response);
    else if (std::strcmp(action, "reply.read") == 0)
        HandleReplyReadResult(request, response);
    else if (std::strcmp(action, "work.read_detail") == 0)
        HandleReadDetailResult(response);
}

void LwHandler::on_chat_event(int code, int64_t workid, int, const char*, ov::litework::IChatTunnel* tunnel,
                              ov::litework::IChatServerMessage*)
{
    LwBusiness* business = m_business.load();
    if (!business)
        return;
    // An opened tunnel is added under its work's id, and a failed or closed one is reported with
    // the same id. Other codes have no effect.
    if (code == kChatTunnelUp)
        business->AddChatRoom(workid, kqwf::SharedPtr<ov::litework::IChatTunnel>(tunnel));
    else if (code == kChatTunnelFailed || code == kChatTunnelClosed)
        business->ChatRoomClosed(workid, tunnel);
}

void LwHandler::HandleLogTemplatesResult(ov::litework::ILWResponse* response)
{
    if (response->error_code() == 0)
        Raise(new LwPullLogTplResultEvent());
}

void LwHandler::HandleReplyResult(ov::litework::ILWResponse* response)
{
    // Success and other errors stay silent; only the refusal code 14006 reaches the GUI.
    if (response->error_code() != kReplyRefused)
        return;
    auto* event = new LwPostReplyEvent();
    event->result = kReplyRefused;
    Raise(event);
}

// Takes over the event, so callers must not touch it afterwards. The business pointer is loaded
// once, so the check and the call see the same object.
void LwHandler::Raise(OrvanEvent* event)
{
    if (LwBusiness* business = m_business.load())
        business->NotifyEvent(event);
    else
        event->Delete();
}
