#include "testing/devserver/DevWorkReplies.h"

#include "testing/devserver/DevStanza.h"
#include "testing/devserver/DevWorkWire.h"

#include <algorithm>

namespace devserver {

namespace {

const int kPullEarlier = 1;

int64_t Int64Of(const Json::Value& rawdata, const char* key)
{
    return rawdata[key].isIntegral() ? rawdata[key].asInt64() : 0;
}

} // namespace

Json::Value DevWorkReplies::add(uint32_t uid, const std::string& name, const Json::Value& rawdata)
{
    const int64_t workid = Int64Of(rawdata, "workid");
    const int64_t time = static_cast<int64_t>(NowMs());
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t replyid = m_nextId++;
    Json::Value record(Json::objectValue);
    record["replyid"] = Json::Int64(replyid);
    record["workid"] = Json::Int64(workid);
    record["status"] = 0;
    record["ctime"] = Json::Int64(time);
    record["mtime"] = Json::Int64(time);
    Json::Value& attributes = record["attributes"] = Json::Value(Json::arrayValue);
    // The author comes from the passport, never from the request.
    attributes.append(WireAttribute(workid, kAttrReplyAuthor, replyid, uid, 0, name, time));
    Json::Value stored(Json::arrayValue);
    for (const Json::Value& a : RequestAttributes(rawdata["attributes"])) {
        const int attrid = a["attrid"].asInt();
        if (attrid == kAttrReplyAuthor)
            continue;
        const Json::Value wire = WireAttribute(workid, attrid, replyid, a["slaveid"].asInt64(),
                                               a["value"].asInt64(), a["strval"].asString(), time);
        if (attrid == kAttrReplyAttachment)
            stored.append(wire);
        attributes.append(wire);
    }
    m_replies[workid][replyid] = record;
    Json::Value answer(Json::objectValue);
    answer["workid"] = Json::Int64(workid);
    answer["replyid"] = Json::Int64(replyid);
    answer["ctime"] = Json::Int64(time);
    answer["attachments"] = stored;
    return answer;
}

Json::Value DevWorkReplies::remove(uint32_t uid, int64_t workid, int64_t replyid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto work = m_replies.find(workid);
    if (work == m_replies.end())
        return Json::Value();
    auto reply = work->second.find(replyid);
    // Only its author deletes a reply; the author is its first attribute.
    if (reply == work->second.end() || reply->second["status"].asInt() < 0 ||
        reply->second["attributes"][0]["slaveid"].asInt64() != int64_t(uid))
        return Json::Value();
    // Later than anything the client holds of the reply, even within the same millisecond.
    const int64_t time = std::max(static_cast<int64_t>(NowMs()), reply->second["mtime"].asInt64() + 1);
    reply->second["status"] = -1;
    reply->second["mtime"] = Json::Int64(time);
    Json::Value answer(Json::objectValue);
    answer["workid"] = Json::Int64(workid);
    answer["replyid"] = Json::Int64(replyid);
    answer["mtime"] = Json::Int64(time);
    return answer;
}

Json::Value DevWorkReplies::pull(const Json::Value& rawdata) const
{
    const int64_t workid = Int64Of(rawdata, "workid");
    const int64_t above = Int64Of(rawdata, "max_replyid");
    const int64_t below = Int64Of(rawdata, "min_replyid");
    const int64_t changedAfter = Int64Of(rawdata, "max_reply_time");
    const bool earlier = rawdata["pull_type"].isIntegral() && rawdata["pull_type"].asInt() == kPullEarlier;
    const size_t limit = rawdata["limit"].isIntegral() ? size_t(std::max(1, rawdata["limit"].asInt())) : 10;
    std::vector<Json::Value> page;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto work = m_replies.find(workid);
    if (work != m_replies.end()) {
        const std::map<int64_t, Json::Value>& replies = work->second;
        if (earlier) {
            // Nothing is earlier than a client that holds no reply yet.
            auto end = below > 0 ? replies.lower_bound(below) : replies.begin();
            for (auto it = std::make_reverse_iterator(end); it != replies.rend() && page.size() < limit; ++it)
                page.push_back(it->second);
        } else if (above == 0) {
            for (auto it = replies.rbegin(); it != replies.rend() && page.size() < limit; ++it)
                page.push_back(it->second);
        } else {
            for (auto it = replies.upper_bound(above); it != replies.end() && page.size() < limit; ++it)
                page.push_back(it->second);
            // Replies the client holds that were deleted since it last pulled.
            for (auto it = replies.begin(); it != replies.end() && it->first <= above; ++it)
                if (it->second["mtime"].asInt64() > changedAfter)
                    page.push_back(it->second);
        }
    }
    std::sort(page.begin(), page.end(), [](const Json::Value& a, const Json::Value& b) {
        return a["replyid"].asInt64() < b["replyid"].asInt64();
    });
    Json::Value out(Json::objectValue);
    out["replys"] = Json::Value(Json::arrayValue);
    for (const Json::Value& reply : page)
        out["replys"].append(reply);
    return out;
}

} // namespace devserver
