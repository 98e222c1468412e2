/*
 * Stores, changes and pages replies, held as JSON records in maps ordered by reply id within each
 * work. A change looks its record up through live or ownLive and stamps it with a time from
 * changeTime; pull compares that stamp with the client's latest time to find changes among replies
 * the client holds. Deleted replies stay in the map with status -1, so pull can still deliver
 * them. The public methods take the mutex, and the private lookups expect it held.
 */
#include "testing/devserver/DevWorkReplies.h"

#include "testing/devserver/DevStanza.h"
#include "testing/devserver/DevWorkWire.h"

#include <algorithm>

namespace devserver {

namespace {

const int kPullEarlier = 1;

// The answer to a change of a reply.
Json::Value Changed(int64_t workid, int64_t replyid, int64_t time)
{
    Json::Value answer(Json::objectValue);
    answer["workid"] = Json::Int64(workid);
    answer["replyid"] = Json::Int64(replyid);
    answer["mtime"] = Json::Int64(time);
    return answer;
}

} // namespace

Json::Value DevWorkReplies::add(uint32_t uid, const std::string& name, const Json::Value& rawdata)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    const int64_t time = static_cast<int64_t>(NowMs());
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t replyid = m_nextId++;
    Json::Value record(Json::objectValue);
    record["replyid"] = Json::Int64(replyid);
    record["workid"] = Json::Int64(workid);
    record["status"] = 0;
    record["ctime"] = Json::Int64(time);
    record["mtime"] = Json::Int64(time);
    // The author has to be the first entry, because ownLive reads entry 0 to decide who may change
    // the reply. Later changes replace entries in place or append them, so the position holds.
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
    // Copies the record in, so its attributes must be complete by now: the reference above points
    // into the local record, not the stored one.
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
    Json::Value* reply = ownLive(uid, workid, replyid);
    if (!reply)
        return Json::Value();
    // Read before the old mtime is overwritten, since the new time derives from it. A second
    // removal finds status -1 in live and answers null.
    const int64_t time = changeTime(*reply);
    (*reply)["status"] = -1;
    (*reply)["mtime"] = Json::Int64(time);
    return Changed(workid, replyid, time);
}

Json::Value DevWorkReplies::update(uint32_t uid, const Json::Value& rawdata)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    const int64_t replyid = WireInt64(rawdata, "replyid");
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value* reply = ownLive(uid, workid, replyid);
    if (!reply)
        return Json::Value();
    const int64_t time = changeTime(*reply);
    for (const Json::Value& a : RequestAttributes(rawdata["attributes"])) {
        // Other attributes are skipped without an error, which keeps the author and like entries
        // out of reach. The mtime advances even when nothing was set.
        if (IsCustomAttribute(a["attrid"].asInt()))
            SetWireAttribute((*reply)["attributes"],
                             WireAttribute(workid, a["attrid"].asInt(), replyid, a["slaveid"].asInt64(),
                                           a["value"].asInt64(), a["strval"].asString(), time));
    }
    (*reply)["mtime"] = Json::Int64(time);
    return Changed(workid, replyid, time);
}

Json::Value DevWorkReplies::like(uint32_t uid, int64_t workid, int64_t replyid, bool liked)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value* reply = live(workid, replyid);
    if (!reply)
        return Json::Value();
    const int64_t time = changeTime(*reply);
    Json::Value& attributes = (*reply)["attributes"];
    // The user's entry is written before counting, so the count includes this change. With likes
    // of users 5 and 7 the count is 2; when 7 withdraws, that entry turns to -1 and the count is
    // 1. Liking twice replaces the same entry.
    SetWireAttribute(attributes,
                     WireAttribute(workid, kAttrReplyUserLike, replyid, uid, liked ? 0 : -1, "", time));
    const int64_t count = LikeCount(attributes, kAttrReplyUserLike, replyid);
    SetWireAttribute(attributes, WireAttribute(workid, kAttrReplyLikeCount, replyid, 0, count, "", time));
    (*reply)["mtime"] = Json::Int64(time);
    Json::Value answer = Changed(workid, replyid, time);
    answer["like"] = liked ? 1 : 0;
    answer["like_num"] = Json::Int64(count);
    return answer;
}

// The caller holds m_mutex for as long as it uses the pointer, which leads into the map. Using
// find keeps unknown ids from creating empty entries.
Json::Value* DevWorkReplies::live(int64_t workid, int64_t replyid)
{
    auto work = m_replies.find(workid);
    if (work == m_replies.end())
        return nullptr;
    auto reply = work->second.find(replyid);
    return reply == work->second.end() || reply->second["status"].asInt() < 0 ? nullptr : &reply->second;
}

// Only its author changes a reply; the author is its first attribute.
Json::Value* DevWorkReplies::ownLive(uint32_t uid, int64_t workid, int64_t replyid)
{
    Json::Value* reply = live(workid, replyid);
    return reply && (*reply)["attributes"][0]["slaveid"].asInt64() == int64_t(uid) ? reply : nullptr;
}

// Later than anything a client holds of the reply, even within the same millisecond.
int64_t DevWorkReplies::changeTime(const Json::Value& reply)
{
    // With a stored mtime of 1000, a clock at 1000 or 990 gives 1001, and one at 1500 gives 1500.
    return std::max(static_cast<int64_t>(NowMs()), reply["mtime"].asInt64() + 1);
}

Json::Value DevWorkReplies::pull(const Json::Value& rawdata) const
{
    const int64_t workid = WireInt64(rawdata, "workid");
    const int64_t above = WireInt64(rawdata, "max_replyid");
    const int64_t below = WireInt64(rawdata, "min_replyid");
    const int64_t changedAfter = WireInt64(rawdata, "max_reply_time");
    const bool earlier = rawdata["pull_type"].isIntegral() && rawdata["pull_type"].asInt() == kPullEarlier;
    const size_t limit = rawdata["limit"].isIntegral() ? size_t(std::max(1, rawdata["limit"].asInt())) : 10;
    std::vector<Json::Value> page;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto work = m_replies.find(workid);
    if (work != m_replies.end()) {
        const std::map<int64_t, Json::Value>& replies = work->second;
        // With replies 1 to 10 and a limit of 3, earlier below 8 gives 5 to 7, a first pull gives
        // 8 to 10, and a pull above 4 gives 5 to 7 plus changed ones among 1 to 4.
        if (earlier) {
            // Nothing is earlier than a client that holds no reply yet.
            auto end = below > 0 ? replies.lower_bound(below) : replies.begin();
            for (auto it = std::make_reverse_iterator(end); it != replies.rend() && page.size() < limit; ++it)
                page.push_back(it->second);
        } else if (above == 0) {
            for (auto it = replies.rbegin(); it != replies.rend() && page.size() < limit; ++it)
                page.push_back(it->second);
        } else {
            // Takes the nearest ids above the cursor, not the newest, so a client more than one
            // page behind skips none. The changed replies added next are outside the limit and
            // chosen by mtime alone, so updates and likes arrive too.
            for (auto it = replies.upper_bound(above); it != replies.end() && page.size() < limit; ++it)
                page.push_back(it->second);
            // Replies the client holds that were deleted since it last pulled.
            for (auto it = replies.begin(); it != replies.end() && it->first <= above; ++it)
                if (it->second["mtime"].asInt64() > changedAfter)
                    page.push_back(it->second);
        }
    }
    // The backward walks collect newest first, and changed replies follow the new ones, so
    // ascending id order is made here.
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
