/*
 * Holds both halves of a paged work pull: the request carries work types, direction, limit and
 * cursors, and the response keeps the returned records in vectors that callers read by index. The
 * executor sets the request's cursors and copies its types and pull type into the response.
 * Changed works are stored once in m_changed, while m_live and m_deleted hold positions in it;
 * m_hidden does the same for m_personal. Changing a base vector without rebuilding its position
 * lists would make the indexed getters return the wrong records.
 */
#pragma once

#include "sdk/litework/cache/lw_records.h"
#include "sdk/litework/lw_request_base.h"
#include "sdk/litework/lw_response_base.h"
#include "sdk/litework/pulls/ilw_work_pull.h"
#include "sdk/litework/pulls/lw_pull_cursors.h"

#include <json/value.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace ov {
namespace litework {

class CLWRequestWorkPull : public CLWRequestBaseT<ILWRequestWorkPull> {
public:
    CLWRequestWorkPull();

    int work_type() const override;
    // Goes through add_work_type, so both entry points follow one rule for what enters the list.
    void set_work_type(int type) override { add_work_type(type); }
    void add_work_type(int type) override;
    int work_type_count() const override { return static_cast<int>(m_types.size()); }
    int work_type_at(int index) const override;
    void set_pull_type(work_pull_type type) override { m_pullType = type; }
    work_pull_type pull_type() const override { return m_pullType; }
    // Zero and negative limits fall back to the default: -5 and 0 both store 10, while 25 is
    // stored as given. There is no upper bound here.
    void set_limit(int limit) override { m_limit = limit > 0 ? limit : kDefaultLimit; }
    // "work_types", "pull_type", "limit" and the four cursors.
    Json::Value serialize_rawdata() const override;

    const std::vector<int32_t>& work_types() const { return m_types; }
    // The executor's: whatever the caller could set is overwritten.
    void set_cursors(const WorkPullCursors& cursors) { m_cursors = cursors; }

private:
    static const int kDefaultLimit = 10;

    std::vector<int32_t> m_types;
    work_pull_type m_pullType = work_pull_newer;
    int32_t m_limit = kDefaultLimit;
    WorkPullCursors m_cursors;
};

class CLWResponseWorkPull : public CLWResponseBaseT<ILWResponseWorkPull> {
public:
    // The first type stands in for the whole list; -1 means that the list is empty.
    int work_type() const override { return m_types.empty() ? -1 : m_types.front(); }
    int work_type_count() const override { return static_cast<int>(m_types.size()); }
    int work_type_at(int index) const override;
    int pull_type() const override { return m_pullType; }
    int work_count() const override { return static_cast<int>(m_works.size()); }
    int64_t workid_at(int index) const override;
    int old_range_count() const override { return static_cast<int>(m_oldRange.size()); }
    int64_t old_range_workid_at(int index) const override;
    int old_range_type_at(int index) const override;
    // Counts only records that are not deleted, so it can be smaller than changed_works().size().
    // Statuses 0, -1 and 2 give m_live {0, 2} and m_deleted {1}, hence a changed count of 2 and a
    // deleted count of 1.
    int changed_count() const override { return static_cast<int>(m_live.size()); }
    int64_t changed_workid_at(int index) const override;
    int64_t changed_ctime_at(int index) const override;
    int changed_attr_count(int index) const override;
    IAttribute* changed_attr_at(int index, int attr) const override;
    int deleted_count() const override { return static_cast<int>(m_deleted.size()); }
    int64_t deleted_workid_at(int index) const override;
    int64_t demo_workid() const override { return m_demoWorkid; }
    int has_demo_work() const override { return m_hasDemoWork; }
    // Covers only the entries picked out by m_hidden; personal_attrs() returns the full list.
    int personal_attr_count() const override { return static_cast<int>(m_hidden.size()); }
    int64_t personal_attr_slaveid_at(int index) const override;
    // "works", "at_old_range_workids", "changed_works", "personal_attrs",
    // "deleted_member_attrs" and "demo_workid".
    void unserialize_rawdata(const Json::Value& rawdata) override;

    // The executor's.
    void set_request_values(int pull_type, const std::vector<int32_t>& types);
    // Goes one way: no setter takes the flag back to 0.
    void set_has_demo_work() { m_hasDemoWork = 1; }
    // These four getters return references into the response, so they must not be used after it is
    // gone.
    const std::vector<work_record>& works() const { return m_works; }
    const std::vector<work_record>& changed_works() const { return m_changed; }
    const std::vector<AttributePtr>& personal_attrs() const { return m_personal; }
    const std::vector<AttributePtr>& deleted_member_attrs() const { return m_deletedMembers; }

private:
    const work_record* live_at(int index) const;

    std::vector<int32_t> m_types;
    int32_t m_pullType = 0;
    std::vector<work_record> m_works;
    std::vector<std::pair<int64_t, int32_t>> m_oldRange;
    std::vector<work_record> m_changed;
    std::vector<size_t> m_live;    // into m_changed: status >= 0
    std::vector<size_t> m_deleted; // into m_changed: status < 0
    std::vector<AttributePtr> m_personal;
    std::vector<size_t> m_hidden; // into m_personal: attrid 301
    std::vector<AttributePtr> m_deletedMembers;
    int64_t m_demoWorkid = 0;
    int32_t m_hasDemoWork = 0;
};

} // namespace litework
} // namespace ov
