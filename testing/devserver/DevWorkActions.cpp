// The work service's answers to changes of works and replies and to what
// readers ask about a work: each change is stored for the next pulls and
// announced to those whose clients hold the work.
#include "testing/devserver/DevWork.h"

#include "testing/devserver/DevWorkWire.h"

#include <algorithm>

namespace devserver {

namespace {

// A flag of the request: a boolean or a number, the default when absent.
bool Flag(const Json::Value& rawdata, const char* key, bool fallback)
{
    const Json::Value& flag = rawdata[key];
    if (flag.isBool())
        return flag.asBool();
    return flag.isIntegral() ? flag.asInt64() != 0 : fallback;
}

} // namespace

int DevWork::updateWork(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    answer = m_items.update(uid, rawdata);
    if (answer.isNull())
        return kRefused;
    const int64_t workid = answer["workid"].asInt64();
    tellWorkChanged(workid, m_items.audience(workid), uid);
    return 0;
}

int DevWork::removeWork(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    answer = m_items.remove(uid, workid);
    if (answer.isNull())
        return kRefused;
    tellWorkChanged(workid, m_items.audience(workid), uid);
    return 0;
}

int DevWork::setMembers(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    std::vector<uint32_t> told = m_items.audience(workid);
    answer = m_items.setMembers(uid, rawdata);
    if (answer.isNull())
        return kRefused;
    // Those taken off drop the work at the pull the notice starts.
    for (uint32_t member : m_items.audience(workid))
        if (std::find(told.begin(), told.end(), member) == told.end())
            told.push_back(member);
    tellWorkChanged(workid, told, uid);
    return 0;
}

int DevWork::like(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    const int64_t replyid = WireInt64(rawdata, "replyid");
    const bool liked = Flag(rawdata, "like", false);
    if (replyid == 0) {
        answer = m_items.like(uid, workid, liked);
        if (answer.isNull())
            return kRefused;
        tellWorkChanged(workid, m_items.audience(workid), uid);
        return 0;
    }
    answer = m_items.sees(uid, workid) ? m_replies.like(uid, workid, replyid, liked) : Json::Value();
    if (answer.isNull())
        return kRefused;
    tellReplyChanged(workid, uid);
    return 0;
}

int DevWork::hide(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    answer = m_items.hide(uid, WireInt64(rawdata, "workid"), Flag(rawdata, "hide", true));
    return answer.isNull() ? kRefused : 0;
}

int DevWork::updateReply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    answer = m_items.sees(uid, workid) ? m_replies.update(uid, rawdata) : Json::Value();
    if (answer.isNull())
        return kRefused;
    tellReplyChanged(workid, uid);
    return 0;
}

int DevWork::readDetail(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    if (!m_items.sees(uid, workid))
        return kRefused;
    answer = m_items.readDetail(workid);
    return 0;
}

int DevWork::onlineCount(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    // Rooms of works the user was not sent are left out.
    Json::Value& rooms = answer["online_count"] = Json::Value(Json::arrayValue);
    for (const Json::Value& id : rawdata["workids"]) {
        const int64_t workid = id.isIntegral() ? id.asInt64() : 0;
        if (!m_items.sees(uid, workid))
            continue;
        Json::Value room(Json::objectValue);
        room["workid"] = Json::Int64(workid);
        room["count"] = m_chat.onlineCount(workid);
        rooms.append(room);
    }
    return 0;
}

int DevWork::userLogs(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    answer = m_items.userLogs(uid, WireInt64(rawdata, "uid"));
    return 0;
}

} // namespace devserver
