#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

class IAttribute;

// "work.set_member": adds members to a work and withdraws others.
class OVSDK_API ILWRequestWorkSetMember : public ILWRequest {
public:
    ~ILWRequestWorkSetMember() override;

    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    // The members to add (borrowed attributes).
    virtual IAttribute* member_at(int position) const = 0;
    virtual void add_member(int role, const int64_t& uid, const char* name) = 0;
    virtual int member_count() const = 0;
    // Removes the first member to add with that user and role; false when none.
    virtual bool remove_member(int role, const int64_t& uid) = 0;
    virtual void clear_members() = 0;
    // The users to withdraw, each once.
    virtual void add_remove_uid(const int64_t& uid) = 0;
    virtual int remove_uid_count() const = 0;
    // 0 when position is out of range.
    virtual int64_t remove_uid_at(int position) const = 0;
    virtual bool erase_remove_uid(const int64_t& uid) = 0;
    virtual void clear_remove_uids() = 0;

    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseWorkSetMember : public ILWResponse {
public:
    ~ILWResponseWorkSetMember() override;
    virtual int64_t workid() const = 0;
    virtual int64_t mtime() const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
