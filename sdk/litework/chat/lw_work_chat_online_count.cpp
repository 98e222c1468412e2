/*
 * Carries the two ends of the "work.chatroom_online_count" action. The request gathers work ids
 * and writes them out as a JSON array; the response turns the reply's array into pairs of work id
 * and count. Both are read back by position, and a position outside the list gives 0.
 */
#include "sdk/litework/chat/lw_work_chat_online_count.h"

#include "sdk/core/json/json_read.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/list_index.h"

#include <algorithm>

namespace ov {
namespace litework {

void CLWRequestWorkChatOnlineCount::add_workid(const int64_t& workid)
{
    if (workid <= 0) {
        return;
    }
    // Finds the first id not below workid; inserting there keeps the list sorted and free of
    // duplicates. With 5 and 9 stored, 7 goes in before 9; a second 7 finds itself and is dropped.
    const auto at = std::lower_bound(m_workids.begin(), m_workids.end(), workid);
    if (at == m_workids.end() || *at != workid) {
        m_workids.insert(at, workid);
    }
}

int64_t CLWRequestWorkChatOnlineCount::workid_at(int index) const
{
    return in_range(m_workids, index) ? m_workids[static_cast<size_t>(index)] : 0;
}

Json::Value CLWRequestWorkChatOnlineCount::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    Json::Value& workids = rawdata["workids"];
    // Made an array at once, so that a request without ids sends [] and not null.
    workids = Json::Value(Json::arrayValue);
    for (int64_t workid : m_workids) {
        workids.append(Json::Int64(workid));
    }
    return rawdata;
}

int64_t CLWResponseWorkChatOnlineCount::room_workid_at(int index) const
{
    return in_range(m_rooms, index) ? m_rooms[static_cast<size_t>(index)].first : 0;
}

int CLWResponseWorkChatOnlineCount::online_count_at(int index) const
{
    return in_range(m_rooms, index) ? m_rooms[static_cast<size_t>(index)].second : 0;
}

void CLWResponseWorkChatOnlineCount::unserialize_rawdata(const Json::Value& rawdata)
{
    const Json::Value* rooms = json_member(rawdata, "online_count");
    if (!rooms || !rooms->isArray()) {
        return;
    }
    for (const Json::Value& room : *rooms) {
        m_rooms.emplace_back(member_int64(room, "workid", 0), member_int32(room, "count", 0));
    }
}

} // namespace litework
} // namespace ov
