/*
 * Sends a reply's custom attributes and, once the server accepts them, writes those same
 * attributes to the cache. The answer supplies just the ids and the mtime, so the attribute values
 * come from the request.
 */
#include "sdk/litework/actions/lw_reply_update.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/actions/lw_action_support_p.h"
#include "sdk/litework/cache/lw_database.h"

#include <mutex>

namespace ov {
namespace litework {

Json::Value CLWRequestReplyUpdate::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    rawdata["workid"] = Json::Int64(m_workid);
    rawdata["replyid"] = Json::Int64(m_replyid);
    rawdata["attributes"]["custom_unique"] = attributes().custom_unique_json();
    return rawdata;
}

void CLWResponseReplyUpdate::unserialize_rawdata(const Json::Value& rawdata)
{
    m_workid = member_int64(rawdata, "workid", 0);
    m_replyid = member_int64(rawdata, "replyid", 0);
    m_mtime = member_int64(rawdata, "mtime", 0);
}

void CLWReplyUpdateExecutor::after_request(bool ok)
{
    if (!ok) {
        return;
    }
    const CLWResponseReplyUpdate& answer = *response();
    const std::vector<AttributePtr> custom = request()->custom_attributes();
    // Stamping precedes saving, so that the attributes carry the work as cateid and the reply as
    // masterid. The answer's mtime becomes their ctime.
    stamp_created(custom, answer.workid(), answer.replyid(), answer.mtime());

    CLWDatabase& db = CLWDatabase::instance();
    // One lock spans both calls, so no other holder of this mutex sees the new attributes beside
    // the reply's old mtime.
    std::lock_guard<std::mutex> lock(db.mutex());
    db.save_attributes(custom);
    db.touch_reply(answer.workid(), answer.replyid(), answer.mtime());
}

} // namespace litework
} // namespace ov
