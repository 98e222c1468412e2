#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/sdk_export.h"

namespace ov {
namespace litework {

// What every work-collaboration response starts with. An action's interface
// adds its typed getters and ends with the reader of the reply's "rawdata":
//     virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
class OVSDK_API ILWResponse : public kqwf::ISharedObject {
public:
    ILWResponse();
    ILWResponse(const ILWResponse& other);
    ILWResponse& operator=(const ILWResponse& other);
    ~ILWResponse() override;

    // The request's id when it was executed.
    virtual const char* reqid() const = 0;
    // 0 for success; a server code 14001-14007, a connection error or -1.
    virtual int error_code() const = 0;
    // The SDK's fixed text for the error; the server's own text is not kept.
    virtual const char* error_message() const = 0;
};

} // namespace litework
} // namespace ov
