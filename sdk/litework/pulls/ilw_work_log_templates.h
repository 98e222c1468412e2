#pragma once

#include "sdk/core/sdk_export.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

namespace ov {
namespace litework {

// "work.log_templates": tells the server the daily-log templates held (name
// and version) and brings the current ones. The module fills it itself.
class OVSDK_API ILWRequestWorkLogTemplates : public ILWRequest {
public:
    ILWRequestWorkLogTemplates();
    ILWRequestWorkLogTemplates(const ILWRequestWorkLogTemplates& other);
    ILWRequestWorkLogTemplates& operator=(const ILWRequestWorkLogTemplates& other);
    ~ILWRequestWorkLogTemplates() override;

    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

// The templates reach the module's template store (log_templates), not a getter.
class OVSDK_API ILWResponseWorkLogTemplates : public ILWResponse {
public:
    ILWResponseWorkLogTemplates();
    ILWResponseWorkLogTemplates(const ILWResponseWorkLogTemplates& other);
    ILWResponseWorkLogTemplates& operator=(const ILWResponseWorkLogTemplates& other);
    ~ILWResponseWorkLogTemplates() override;

    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
