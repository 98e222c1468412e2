/*
 * Asks the server where a work item's chat room is hosted and then opens the tunnel to it. The
 * work item's kind is looked up in the cache before the round trip, kept in the request, and
 * passed on afterwards with the work id and tunnel id, whether the outcome is an opened tunnel or
 * an error event.
 */
#include "sdk/litework/chat/lw_work_task2chat.h"

#include "base/log/logger.h"
#include "base/random/random_id.h"
#include "sdk/core/json/json_read.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/chat/chat_events.h"
#include "sdk/litework/chat/chat_service_handler.h"

#include <mutex>

namespace ov {
namespace litework {

CLWRequestWorkTask2Chat::CLWRequestWorkTask2Chat()
    : CLWRequestBaseT<ILWRequestWorkTask2Chat>(kAction), m_tunnelId(kqwf::random_hex_id())
{}

Json::Value CLWRequestWorkTask2Chat::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    rawdata["workid"] = Json::Int64(m_workid);
    return rawdata;
}

void CLWResponseWorkTask2Chat::unserialize_rawdata(const Json::Value& rawdata)
{
    const Json::Value* server = json_member(rawdata, "ChatServer");
    if (!server || !server->isObject()) {
        return;
    }
    m_address = member_text(*server, "address", "0.0.0.0");
    m_port = member_int32(*server, "port", 10021);
}

bool CLWWorkTask2ChatExecutor::before_request()
{
    CLWDatabase& cache = CLWDatabase::instance();
    // Held for the lookup only and released on return, so the cache is not locked during the round
    // trip that follows.
    std::lock_guard<std::mutex> lock(cache.mutex());
    request()->set_work_kind(cache.work_type(request()->workid()));
    return true;
}

void CLWWorkTask2ChatExecutor::after_request(bool ok)
{
    CLWRequestWorkTask2Chat* req = request();
    if (!ok) {
        // No tunnel exists yet, so both object arguments are null; the tunnel id tells the handler
        // which attempt failed.
        notify_chat_event(response()->error_code(), req->workid(), req->work_kind(), req->tunnel_id(), nullptr,
                          nullptr);
        return;
    }
    kqwf::log::get_logger("litework")->log(kqwf::log::LV_DEBUG, "%s", "Now to enter to chat mode....");
    ChatServiceHandler::open(response()->address().c_str(), response()->port(), req->workid(),
                             req->work_kind(), req->tunnel_id());
}

} // namespace litework
} // namespace ov
