#pragma once

#include "sdk/core/sdk_export.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

// Which replies a reply pull asks for.
enum reply_pull_type {
    reply_pull_opened = 0,  // the pull made when a work item is opened
    reply_pull_earlier = 1, // earlier replies
};

// "reply.pull": a page of the replies of one work item. The module sends the
// cursors it keeps for that work item and advances them.
class OVSDK_API ILWRequestReplyPull : public ILWRequest {
public:
    ILWRequestReplyPull();
    ILWRequestReplyPull(const ILWRequestReplyPull& other);
    ILWRequestReplyPull& operator=(const ILWRequestReplyPull& other);
    ~ILWRequestReplyPull() override;

    virtual reply_pull_type pull_type() const = 0;
    virtual void set_pull_type(reply_pull_type type) = 0;
    // A negative count is ignored.
    virtual void set_limit(int limit) = 0;
    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

// A pulled page; the replies themselves are read back from the cache by id.
class OVSDK_API ILWResponseReplyPull : public ILWResponse {
public:
    ILWResponseReplyPull();
    ILWResponseReplyPull(const ILWResponseReplyPull& other);
    ILWResponseReplyPull& operator=(const ILWResponseReplyPull& other);
    ~ILWResponseReplyPull() override;

    virtual int64_t workid() const = 0;
    // The request's; -1 after a failed round trip.
    virtual int pull_type() const = 0;
    // Live replies of the page; -1 out of range.
    virtual int reply_count() const = 0;
    virtual int64_t replyid_at(int index) const = 0;
    // Deleted replies of the page.
    virtual int deleted_count() const = 0;
    virtual int64_t deleted_replyid_at(int index) const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
