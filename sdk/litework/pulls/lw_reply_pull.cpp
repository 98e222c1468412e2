/*
 * Writes the reply pull's request data and splits the pulled replies into live and deleted ones.
 * The replies stay in one vector, and the two index lists decide which of them a getter sees.
 */
#include "sdk/litework/pulls/lw_reply_pull.h"

#include "sdk/litework/actions/lw_action_support_p.h"
#include "sdk/litework/pulls/lw_record_json.h"

namespace ov {
namespace litework {
namespace {

// Resolves a position in one of the index lists to a reply id; the negative test comes first
// because the cast to size_t would turn -1 into a huge number.
int64_t replyid_in(const std::vector<reply_record>& replys, const std::vector<size_t>& picked, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= picked.size()) {
        return -1;
    }
    return replys[picked[static_cast<size_t>(index)]].replyid;
}

} // namespace

CLWRequestReplyPull::CLWRequestReplyPull() : CLWRequestBaseT("reply.pull") {}

void CLWRequestReplyPull::set_limit(int limit)
{
    if (limit >= 0) {
        m_limit = limit;
    }
}

Json::Value CLWRequestReplyPull::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    rawdata["pull_type"] = static_cast<int>(m_pullType);
    rawdata["limit"] = m_limit;
    // The cast selects JsonCpp's own 64-bit type, whichever built-in type int64_t is on the
    // platform.
    rawdata["workid"] = Json::Int64(m_workid);
    rawdata["max_replyid"] = Json::Int64(m_cursors.max_replyid);
    rawdata["min_replyid"] = Json::Int64(m_cursors.min_replyid);
    rawdata["max_reply_time"] = Json::Int64(m_cursors.max_reply_time);
    return rawdata;
}

int64_t CLWResponseReplyPull::replyid_at(int index) const
{
    return replyid_in(m_replys, m_live, index);
}

int64_t CLWResponseReplyPull::deleted_replyid_at(int index) const
{
    return replyid_in(m_replys, m_deleted, index);
}

// Expects a fresh response, since the records and both index lists are appended to.
void CLWResponseReplyPull::unserialize_rawdata(const Json::Value& rawdata)
{
    if (!rawdata.isObject()) {
        return;
    }
    read_reply_records(rawdata["replys"], m_replys);
    // Statuses 0, -1 and 2 give m_live {0, 2} and m_deleted {1}, so replyid_at(1) returns the
    // third reply's id.
    for (size_t i = 0; i < m_replys.size(); ++i) {
        (m_replys[i].status >= 0 ? m_live : m_deleted).push_back(i);
    }
    m_lastRead = read_attribute_object(rawdata, "last_read_replyid_attr");
    m_workLastReply = read_attribute_object(rawdata, "work_last_replyid_attr");
}

} // namespace litework
} // namespace ov
