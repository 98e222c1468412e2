#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

// "work.like": likes a work, or one of its replies, or withdraws the like.
class OVSDK_API ILWRequestWorkLike : public ILWRequest {
public:
    ~ILWRequestWorkLike() override;

    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    // 0: the work itself.
    virtual int64_t replyid() const = 0;
    virtual void set_replyid(const int64_t& replyid) = 0;
    // Non-zero likes, 0 withdraws.
    virtual int like() const = 0;
    virtual void set_like(int like) = 0;

    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseWorkLike : public ILWResponse {
public:
    ~ILWResponseWorkLike() override;
    virtual int64_t workid() const = 0;
    // The request's reply, 0 for the work itself.
    virtual int64_t replyid() const = 0;
    virtual int64_t mtime() const = 0;
    virtual int like() const = 0;
    // The likes the work or reply now has.
    virtual int like_num() const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
