/*
 * Declares the abstract request and response for fetching one user's work items: the request
 * carries the user id, and the response offers the resulting work ids by position.
 */
#pragma once

#include "sdk/core/sdk_export.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

// "work.user_logs": the work items of one user, written into the cache.
class OVSDK_API ILWRequestWorkUserLogs : public ILWRequest {
public:
    ILWRequestWorkUserLogs();
    ILWRequestWorkUserLogs(const ILWRequestWorkUserLogs& other);
    ILWRequestWorkUserLogs& operator=(const ILWRequestWorkUserLogs& other);
    ~ILWRequestWorkUserLogs() override;

    virtual int64_t uid() const = 0;
    virtual void set_uid(const int64_t& uid) = 0;
    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

// No getter declared here returns a whole work item; a caller walks the positions from 0 to
// work_count() - 1 and uses each id to find the item itself.
class OVSDK_API ILWResponseWorkUserLogs : public ILWResponse {
public:
    ILWResponseWorkUserLogs();
    ILWResponseWorkUserLogs(const ILWResponseWorkUserLogs& other);
    ILWResponseWorkUserLogs& operator=(const ILWResponseWorkUserLogs& other);
    ~ILWResponseWorkUserLogs() override;

    // The exclusive upper bound for workid_at: with 3 works, the valid positions are 0, 1 and 2.
    virtual int work_count() const = 0;
    // -1 when i is not below work_count().
    virtual int64_t workid_at(int i) const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
