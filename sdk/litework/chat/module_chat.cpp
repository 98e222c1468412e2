// The module's chat-room actions.
#include "sdk/litework/chat/lw_work_chat_online_count.h"
#include "sdk/litework/chat/lw_work_task2chat.h"
#include "sdk/litework/module_impl.h"

namespace ov {
namespace litework {

ILWRequestWorkChatOnlineCount* ModuleImpl::create_work_chatroom_online_count()
{
    return new CLWRequestWorkChatOnlineCount();
}

namespace {

// Without a tunnel id the request keeps the one it made itself.
void open_room(const int64_t& workid, const char* tunnel_id)
{
    kqwf::SharedPtr<CLWRequestWorkTask2Chat> request(new CLWRequestWorkTask2Chat());
    request->set_workid(workid);
    if (tunnel_id) {
        request->set_tunnel_id(tunnel_id);
    }
    ModuleImpl::instance()->execute(request.get());
}

} // namespace

void ModuleImpl::task2chat(const int64_t& workid)
{
    open_room(workid, nullptr);
}

void ModuleImpl::task2chat(const int64_t& workid, const char* tunnel_id)
{
    open_room(workid, tunnel_id ? tunnel_id : "");
}

} // namespace litework
} // namespace ov
