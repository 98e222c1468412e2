#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

class IAttribute;

// "reply.read": marks a work item's replies read up to a reply.
class OVSDK_API ILWRequestReplyRead : public ILWRequest {
public:
    ~ILWRequestReplyRead() override;
    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    virtual int64_t replyid() const = 0;
    virtual void set_replyid(const int64_t& replyid) = 0;
    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseReplyRead : public ILWResponse {
public:
    ~ILWResponseReplyRead() override;
    // The read mark the server stored (borrowed), or null.
    virtual IAttribute* read_attr() const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
