// The work service's replies under arbitrary bytes: the body is parsed as the
// round trip parses it, then read by the response of every action and pull,
// as each executor reads its reply.

#include "sdk/litework/actions/lw_reply_delete.h"
#include "sdk/litework/actions/lw_reply_read.h"
#include "sdk/litework/actions/lw_reply_update.h"
#include "sdk/litework/actions/lw_work_delete.h"
#include "sdk/litework/actions/lw_work_hide.h"
#include "sdk/litework/actions/lw_work_like.h"
#include "sdk/litework/actions/lw_work_post.h"
#include "sdk/litework/actions/lw_work_read_detail.h"
#include "sdk/litework/actions/lw_work_reply.h"
#include "sdk/litework/actions/lw_work_set_member.h"
#include "sdk/litework/actions/lw_work_update.h"
#include "sdk/litework/chat/lw_work_chat_online_count.h"
#include "sdk/litework/chat/lw_work_task2chat.h"
#include "sdk/litework/lenient_json.h"
#include "sdk/litework/pulls/lw_reply_pull.h"
#include "sdk/litework/pulls/lw_work_log_templates.h"
#include "sdk/litework/pulls/lw_work_pull.h"
#include "sdk/litework/pulls/lw_work_user_logs.h"

#include <cstddef>
#include <cstdint>

using namespace ov::litework;

namespace {

template <class... Responses> void readAll(const Json::Value& reply)
{
    (kqwf::SharedPtr<Responses>(new Responses())->unserialize_root(reply), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    Json::Value reply;
    if (!parse_json(text, text + size, reply))
        return 0;
    readAll<CLWResponseReplyDelete, CLWResponseReplyRead, CLWResponseReplyUpdate, CLWResponseWorkDelete,
            CLWResponseWorkHide, CLWResponseWorkLike, CLWResponseWorkPost, CLWResponseWorkReadDetail,
            CLWResponseWorkReply, CLWResponseWorkSetMember, CLWResponseWorkUpdate,
            CLWResponseWorkChatOnlineCount, CLWResponseWorkTask2Chat, CLWResponseReplyPull,
            CLWResponseWorkLogTemplates, CLWResponseWorkPull, CLWResponseWorkUserLogs>(reply);
    return 0;
}
