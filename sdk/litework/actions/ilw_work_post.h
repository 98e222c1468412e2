#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

class IAttribute;

// "work.post": publishes a new work item. Attribute getters return borrowed
// attributes (null when absent), valid while the request keeps them.
class OVSDK_API ILWRequestWorkPost : public ILWRequest {
public:
    ~ILWRequestWorkPost() override;

    // The work_type: 0 knowledge article, 1 task, 2 daily log; -1 when unset.
    virtual int type() const = 0;
    virtual void set_type(int type) = 0;
    virtual IAttribute* title() const = 0;
    virtual void set_title(const char* title) = 0;
    virtual IAttribute* content() const = 0;
    virtual void set_content(const char* content) = 0;
    virtual IAttribute* attachment_at(int position) const = 0;
    virtual void add_attachment(const char* entry) = 0;
    virtual int attachment_count() const = 0;
    // The organisation whose members receive the work.
    virtual IAttribute* orgid() const = 0;
    virtual void set_orgid(const int64_t& orgid) = 0;
    virtual void remove_orgid() = 0;
    virtual IAttribute* member_at(int position) const = 0;
    virtual void add_member(int role, const int64_t& uid, const char* name) = 0;
    virtual int member_count() const = 0;
    // Removes the first member with that user and role; false when none.
    virtual bool remove_member(int role, const int64_t& uid) = 0;
    virtual void clear_members() = 0;
    // A group whose members receive the work (0: none), with or without its
    // sub-groups, and the role they get; the excluded users are kept.
    virtual void set_diffusion2group(const int64_t& grpid, int recursive, int member_role) = 0;
    virtual void add_exclude_uid(const int64_t& uid) = 0;
    virtual void clear_diffusion2group() = 0;

    // Custom attributes: ids 2001 to 2999 only, one per id, in id order.
    virtual void set_custom_attribute(int attrid, const int64_t& value, const char* text) = 0;
    virtual int custom_attribute_count() const = 0;
    virtual IAttribute* custom_attribute_at(int position) const = 0;
    virtual IAttribute* custom_attribute(int attrid) const = 0;
    virtual bool remove_custom_attribute_at(int position) = 0;
    virtual bool remove_custom_attribute(int attrid) = 0;
    virtual void clear_custom_attributes() = 0;

    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseWorkPost : public ILWResponse {
public:
    ~ILWResponseWorkPost() override;
    // The id and creation time the server gave the new work.
    virtual int64_t workid() const = 0;
    virtual int64_t ctime() const = 0;
    // The attachments the server stored (borrowed).
    virtual int attachment_count() const = 0;
    virtual IAttribute* attachment_at(int position) const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
