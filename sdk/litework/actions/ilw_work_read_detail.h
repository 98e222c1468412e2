#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

// "work.read_detail": who has read a work item. A new request names work -1.
class OVSDK_API ILWRequestWorkReadDetail : public ILWRequest {
public:
    ~ILWRequestWorkReadDetail() override;
    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseWorkReadDetail : public ILWResponse {
public:
    ~ILWResponseWorkReadDetail() override;
    // The request's work id.
    virtual int64_t workid() const = 0;
    virtual int attribute_count() const = 0;
    // For 0 <= i < attribute_count(): the reader's masterid, and the later
    // of the attribute's mtime and ctime.
    virtual int64_t masterid_at(int i) const = 0;
    virtual int64_t time_at(int i) const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
