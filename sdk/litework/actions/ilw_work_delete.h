#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

// "work.delete": deletes a work item; the cache keeps it with status -1.
class OVSDK_API ILWRequestWorkDelete : public ILWRequest {
public:
    ~ILWRequestWorkDelete() override;
    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseWorkDelete : public ILWResponse {
public:
    ~ILWResponseWorkDelete() override;
    // As the server answered.
    virtual int64_t workid() const = 0;
    virtual int64_t mtime() const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
