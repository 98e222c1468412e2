#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

class IAttribute;

// "work.reply": adds a reply to a work item. Attribute getters return
// borrowed attributes (null when absent), valid while the request keeps them.
class OVSDK_API ILWRequestWorkReply : public ILWRequest {
public:
    ~ILWRequestWorkReply() override;

    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    virtual IAttribute* content() const = 0;
    virtual void set_content(const char* content) = 0;
    virtual IAttribute* attachment_at(int position) const = 0;
    virtual void add_attachment(const char* entry) = 0;
    virtual int attachment_count() const = 0;
    // The user the reply answers.
    virtual IAttribute* reply_to() const = 0;
    virtual void set_reply_to(const int64_t& uid, const char* text) = 0;
    virtual IAttribute* mention_at(int position) const = 0;
    virtual void add_mention(const int64_t& uid, const char* text) = 0;
    virtual int mention_count() const = 0;
    // Nothing when position is out of range.
    virtual void remove_mention_at(int position) = 0;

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

class OVSDK_API ILWResponseWorkReply : public ILWResponse {
public:
    ~ILWResponseWorkReply() override;
    virtual int64_t workid() const = 0;
    // The id and creation time the server gave the new reply.
    virtual int64_t replyid() const = 0;
    virtual int64_t ctime() const = 0;
    // The attachments the server stored (borrowed).
    virtual int attachment_count() const = 0;
    virtual IAttribute* attachment_at(int position) const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
