#pragma once

#include "sdk/core/sdk_export.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

class IAttribute;

// Which page of work items a pull asks for.
enum work_pull_type {
    work_pull_newer = 0, // newer than the newest held
    work_pull_older = 1, // older than the oldest held
};

// "work.pull": a page of work items of one or more work types. The module
// sends the cursors it keeps for that set of types and advances them.
class OVSDK_API ILWRequestWorkPull : public ILWRequest {
public:
    ILWRequestWorkPull();
    ILWRequestWorkPull(const ILWRequestWorkPull& other);
    ILWRequestWorkPull& operator=(const ILWRequestWorkPull& other);
    ~ILWRequestWorkPull() override;

    // The smallest work type, -1 without one.
    virtual int work_type() const = 0;
    // Same as add_work_type.
    virtual void set_work_type(int type) = 0;
    // The types stay ascending, without duplicates.
    virtual void add_work_type(int type) = 0;
    virtual int work_type_count() const = 0;
    // -1 out of range.
    virtual int work_type_at(int index) const = 0;
    virtual void set_pull_type(work_pull_type type) = 0;
    virtual work_pull_type pull_type() const = 0;
    // A page size of 0 or less asks for 10.
    virtual void set_limit(int limit) = 0;
    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

// A pulled page; the items themselves are read back from the cache by id.
// The indexed getters answer -1 (null for an attribute) out of range.
class OVSDK_API ILWResponseWorkPull : public ILWResponse {
public:
    ILWResponseWorkPull();
    ILWResponseWorkPull(const ILWResponseWorkPull& other);
    ILWResponseWorkPull& operator=(const ILWResponseWorkPull& other);
    ~ILWResponseWorkPull() override;

    virtual int work_type() const = 0;
    virtual int work_type_count() const = 0;
    virtual int work_type_at(int index) const = 0;
    virtual int pull_type() const = 0;
    // The works of the page.
    virtual int work_count() const = 0;
    virtual int64_t workid_at(int index) const = 0;
    // Works of the page that the server counts as out of the range held.
    virtual int old_range_count() const = 0;
    virtual int64_t old_range_workid_at(int index) const = 0;
    virtual int old_range_type_at(int index) const = 0;
    // Changed works still live.
    virtual int changed_count() const = 0;
    virtual int64_t changed_workid_at(int index) const = 0;
    virtual int64_t changed_ctime_at(int index) const = 0;
    virtual int changed_attr_count(int index) const = 0;
    virtual IAttribute* changed_attr_at(int index, int attr) const = 0;
    // Changed works that were deleted.
    virtual int deleted_count() const = 0;
    virtual int64_t deleted_workid_at(int index) const = 0;
    virtual int64_t demo_workid() const = 0;
    // 1 when the page holds the demo work item.
    virtual int has_demo_work() const = 0;
    // Personal attributes of kind 301 and the item each names.
    virtual int personal_attr_count() const = 0;
    virtual int64_t personal_attr_slaveid_at(int index) const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
