/*
 * Changes who belongs to a work: users to drop are kept as plain ids, users to add as multi
 * attributes. serialize_rawdata sends both lists in one request. After success the executor
 * applies the same two lists to the cache, with the work id and time taken from the answer.
 */
#include "sdk/litework/actions/lw_work_set_member.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/actions/lw_action_support_p.h"
#include "sdk/litework/cache/lw_database.h"

#include <algorithm>
#include <mutex>

namespace ov {
namespace litework {

// A uid is kept once, so adding 7, 9, 7 leaves 7, 9. erase_remove_uid relies on this when it
// erases only the first match.
void CLWRequestWorkSetMember::add_remove_uid(const int64_t& uid)
{
    if (std::find(m_removeUids.begin(), m_removeUids.end(), uid) == m_removeUids.end()) {
        m_removeUids.push_back(uid);
    }
}

int64_t CLWRequestWorkSetMember::remove_uid_at(int position) const
{
    if (position < 0 || static_cast<size_t>(position) >= m_removeUids.size()) {
        return 0;
    }
    return m_removeUids[static_cast<size_t>(position)];
}

bool CLWRequestWorkSetMember::erase_remove_uid(const int64_t& uid)
{
    auto found = std::find(m_removeUids.begin(), m_removeUids.end(), uid);
    if (found == m_removeUids.end()) {
        return false;
    }
    m_removeUids.erase(found);
    return true;
}

Json::Value CLWRequestWorkSetMember::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    rawdata["workid"] = Json::Int64(m_workid);
    Json::Value removed(Json::arrayValue);
    for (int64_t uid : m_removeUids) {
        removed.append(Json::Int64(uid));
    }
    // Both arrays are written even when empty.
    rawdata["remove"] = removed;
    rawdata["add"] = attributes().multi_json();
    return rawdata;
}

std::vector<AttributePtr> CLWRequestWorkSetMember::added() const
{
    const std::vector<IAttribute*> all = attributes().all_multi();
    // The range constructor wraps each raw pointer in an AttributePtr, so the list holds its own
    // references to the request's attributes.
    return std::vector<AttributePtr>(all.begin(), all.end());
}

void CLWResponseWorkSetMember::unserialize_rawdata(const Json::Value& rawdata)
{
    m_workid = member_int64(rawdata, "workid", 0);
    m_mtime = member_int64(rawdata, "mtime", 0);
}

void CLWWorkSetMemberExecutor::after_request(bool ok)
{
    if (!ok) {
        return;
    }
    const int64_t workid = response()->workid();
    const int64_t mtime = response()->mtime();
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    const std::vector<AttributePtr> added = request()->added();
    if (!request()->remove_uids().empty()) {
        db.remove_members(workid, request()->remove_uids(), mtime);
    }
    if (!added.empty()) {
        // save_attributes gets only the list, so the ids and the answer's mtime have to be stamped
        // first.
        stamp_created(added, workid, workid, mtime);
        db.save_attributes(added);
    }
}

} // namespace litework
} // namespace ov
