#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/sdk_export.h"

namespace ov {
namespace litework {

class LWBaseExecutor;

// What every work-collaboration request starts with. An action's interface
// adds its typed operations and ends with the two serialisers:
//     virtual Json::Value serialize_root() const = 0;    // the envelope
//     virtual Json::Value serialize_rawdata() const = 0; // the typed fields
// A new request has use count 0: execute() takes it over, or the caller takes
// a reference of its own.
class OVSDK_API ILWRequest : public kqwf::ISharedObject {
public:
    ILWRequest();
    ILWRequest(const ILWRequest& other);
    ILWRequest& operator=(const ILWRequest& other);
    ~ILWRequest() override;

    virtual const char* reqid() const = 0;
    virtual void set_reqid(const char* reqid) = 0;
    virtual const char* action() const = 0;
    // Exact, byte for byte.
    virtual bool is_action(const char* action) const = 0;
    // The caller's own values; the module never reads them.
    virtual int user_value() const = 0;
    virtual void set_user_value(int value) = 0;
    virtual void set_user_flag(int flag) = 0;
    virtual int user_flag() const = 0;
    // The executor running the request (no reference), or null.
    virtual void set_executor(LWBaseExecutor* executor) = 0;
    virtual LWBaseExecutor* executor() const = 0;
};

} // namespace litework
} // namespace ov
