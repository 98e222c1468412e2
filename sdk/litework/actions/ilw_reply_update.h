/*
 * Declares the two sides of the "reply.update" action as abstract interfaces. A caller names the
 * work and the reply and sets attributes on the request, which turns itself into JSON; the
 * response takes the answer's rawdata and offers the ids and mtime through getters.
 */
#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

// A forward declaration is enough because the interface only passes pointers to it.
class IAttribute;

// "reply.update": changes a reply's custom attributes.
class OVSDK_API ILWRequestReplyUpdate : public ILWRequest {
public:
    ~ILWRequestReplyUpdate() override;

    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    virtual int64_t replyid() const = 0;
    virtual void set_replyid(const int64_t& replyid) = 0;

    // Custom attributes: ids 2001 to 2999 only, one per id, in id order.
    virtual void set_custom_attribute(int attrid, const int64_t& value, const char* text) = 0;
    virtual int custom_attribute_count() const = 0;
    // Positions follow id order, so they can shift: with 2001 and 2005 set, adding 2003 moves 2005
    // one place further.
    virtual IAttribute* custom_attribute_at(int position) const = 0;
    virtual IAttribute* custom_attribute(int attrid) const = 0;
    virtual bool remove_custom_attribute_at(int position) = 0;
    virtual bool remove_custom_attribute(int attrid) = 0;
    virtual void clear_custom_attributes() = 0;

    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseReplyUpdate : public ILWResponse {
public:
    ~ILWResponseReplyUpdate() override;
    virtual int64_t replyid() const = 0;
    virtual int64_t workid() const = 0;
    virtual int64_t mtime() const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
