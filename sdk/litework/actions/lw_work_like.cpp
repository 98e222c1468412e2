/*
 * Sends a like or its withdrawal for a work or a reply, and mirrors the outcome in the cache. On
 * success two attributes are saved under one lock: the signed-in user's own like and the total
 * count.
 */
#include "sdk/litework/actions/lw_work_like.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/actions/lw_action_support_p.h"
#include "sdk/litework/attribute_ids.h"
#include "sdk/litework/cache/lw_database.h"

#include <mutex>

namespace ov {
namespace litework {

Json::Value CLWRequestWorkLike::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    rawdata["workid"] = Json::Int64(m_workid);
    rawdata["replyid"] = Json::Int64(m_replyid);
    rawdata["like"] = m_like != 0;
    return rawdata;
}

void CLWResponseWorkLike::unserialize_rawdata(const Json::Value& rawdata)
{
    m_workid = member_int64(rawdata, "workid", 0);
    m_mtime = member_int64(rawdata, "mtime", 0);
    m_like = member_int32(rawdata, "like", 0);
    m_likeNum = member_int32(rawdata, "like_num", 0);
}

void CLWWorkLikeExecutor::after_request(bool ok)
{
    if (!ok) {
        return;
    }
    const CLWResponseWorkLike& answer = *response();
    const int64_t workid = answer.workid();
    const int64_t replyid = answer.replyid();
    const int64_t mtime = answer.mtime();
    const bool liked = answer.like() != 0;
    const bool ofReply = replyid != 0;
    // For work 50, replyid 0 gives masterid 50 and replyid 7 gives masterid 7; the first argument
    // of both saves stays 50.
    const int64_t masterid = ofReply ? replyid : workid;

    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    // A withdrawn like is saved too, not skipped. With mtime 900 a like has value 0 and ends in
    // 900, 0, while a withdrawal has value -1 and ends in 0, 900.
    db.save_attribute(workid, ofReply ? kAttrReplyUserLike : kAttrUserLike, masterid, signed_in_uid(),
                      liked ? 0 : -1, "", liked ? mtime : 0, liked ? 0 : mtime);
    // The count is the answer's like_num as given, not a cached number moved by one.
    db.save_attribute(workid, ofReply ? kAttrReplyLikeCount : kAttrLikeCount, masterid, 0, answer.like_num(),
                      "", 0, mtime);
}

} // namespace litework
} // namespace ov
