/*
 * Declares the request, response and executor that ask for the online counts of chat rooms. The
 * caller fills the request with work ids, the executor template posts it and has the response read
 * the reply, and the caller then walks the rooms by index from 0 to room_count() - 1.
 */
#pragma once

#include "sdk/litework/chat/ilw_work_task2chat.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_request_base.h"
#include "sdk/litework/lw_response_base.h"

#include <utility>
#include <vector>

namespace ov {
namespace litework {

class CLWRequestWorkChatOnlineCount : public CLWRequestBaseT<ILWRequestWorkChatOnlineCount> {
public:
    static constexpr const char* kAction = "work.chatroom_online_count";
    CLWRequestWorkChatOnlineCount() : CLWRequestBaseT(kAction) {}

    void add_workid(const int64_t& workid) override;
    int workid_count() const override { return static_cast<int>(m_workids.size()); }
    int64_t workid_at(int index) const override;
    void clear_workids() override { m_workids.clear(); }
    // "workids": the ids in ascending order.
    Json::Value serialize_rawdata() const override;

private:
    // Ascending, unique and above 0; add_workid keeps it so, and its binary search relies on that
    // order.
    std::vector<int64_t> m_workids;
};

class CLWResponseWorkChatOnlineCount : public CLWResponseBaseT<ILWResponseWorkChatOnlineCount> {
public:
    int room_count() const override { return static_cast<int>(m_rooms.size()); }
    int64_t room_workid_at(int index) const override;
    int online_count_at(int index) const override;
    // "online_count": [{"workid", "count"}...]; an element that is no object
    // reads as (0, 0).
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    // Work id first, online count second, in the order of the reply.
    std::vector<std::pair<int64_t, int32_t>> m_rooms;
};

// Adds no cache step: the inherited hooks do nothing, and the inherited finish() delivers the
// response.
class CLWWorkChatOnlineCountExecutor
    : public CLWBaseExecutor<CLWRequestWorkChatOnlineCount, CLWResponseWorkChatOnlineCount> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
};

} // namespace litework
} // namespace ov
