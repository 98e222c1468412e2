#pragma once

#include "sdk/litework/actions/ilw_work_set_member.h"
#include "sdk/litework/actions/lw_member_list_t.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_request_base.h"
#include "sdk/litework/lw_response_base.h"

#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

class CLWRequestWorkSetMember : public CLWMemberListT<CLWRequestBaseT<ILWRequestWorkSetMember>> {
public:
    static constexpr const char* kAction = "work.set_member";
    CLWRequestWorkSetMember() : CLWMemberListT(kAction) {}

    int64_t workid() const override { return m_workid; }
    void set_workid(const int64_t& workid) override { m_workid = workid; }
    void add_remove_uid(const int64_t& uid) override;
    int remove_uid_count() const override { return static_cast<int>(m_removeUids.size()); }
    int64_t remove_uid_at(int position) const override;
    bool erase_remove_uid(const int64_t& uid) override;
    void clear_remove_uids() override { m_removeUids.clear(); }

    // "workid", "remove" (the user ids) and "add" (every multi attribute).
    Json::Value serialize_rawdata() const override;

    const std::vector<int64_t>& remove_uids() const { return m_removeUids; }
    // Every multi attribute in ascending id order, each list in its order.
    std::vector<AttributePtr> added() const;

private:
    int64_t m_workid = 0;
    std::vector<int64_t> m_removeUids;
};

class CLWResponseWorkSetMember : public CLWResponseBaseT<ILWResponseWorkSetMember> {
public:
    int64_t workid() const override { return m_workid; }
    int64_t mtime() const override { return m_mtime; }
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    int64_t m_workid = 0;
    int64_t m_mtime = 0;
};

// Withdraws the removed members' rows first, then saves the added members,
// so a user in both lists ends with the new role.
class CLWWorkSetMemberExecutor : public CLWBaseExecutor<CLWRequestWorkSetMember, CLWResponseWorkSetMember> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
