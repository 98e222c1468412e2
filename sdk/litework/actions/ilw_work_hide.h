#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

class IAttribute;

// "work.hide": hides a work from the user's own lists, or shows it again.
class OVSDK_API ILWRequestWorkHide : public ILWRequest {
public:
    ~ILWRequestWorkHide() override;

    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    // 1 hides (the start value), 0 shows again.
    virtual int hide() const = 0;
    virtual void set_hide(int hide) = 0;

    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseWorkHide : public ILWResponse {
public:
    ~ILWResponseWorkHide() override;
    // The personal hide mark (borrowed), or null.
    virtual IAttribute* hide_attr() const = 0;
    // The request's work, whatever the outcome.
    virtual int64_t workid() const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
