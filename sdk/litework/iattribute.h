#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/sdk_export.h"

#include <cstdint>

namespace ov {
namespace litework {

// One property of a work item or reply: (cateid, attrid, masterid, slaveid)
// name it, value and strval carry it, ctime and mtime are the server's times.
class OVSDK_API IAttribute : public kqwf::ISharedObject {
public:
    IAttribute();
    IAttribute(const IAttribute& other);
    IAttribute& operator=(const IAttribute& other);
    ~IAttribute() override;

    virtual int64_t cateid() const = 0;
    virtual void set_cateid(const int64_t& cateid) = 0;
    // The 32-bit id, sign-extended.
    virtual int64_t attrid() const = 0;
    virtual void set_attrid(int attrid) = 0;
    virtual int64_t masterid() const = 0;
    virtual void set_masterid(const int64_t& masterid) = 0;
    virtual int64_t slaveid() const = 0;
    virtual void set_slaveid(const int64_t& slaveid) = 0;
    virtual int64_t value() const = 0;
    virtual void set_value(const int64_t& value) = 0;
    // Valid until the next set_strval or the attribute's end.
    virtual const char* strval() const = 0;
    // Copies the text; null or "" clears it.
    virtual void set_strval(const char* text) = 0;
    virtual int64_t ctime() const = 0;
    virtual void set_ctime(const int64_t& ctime) = 0;
    virtual int64_t mtime() const = 0;
    virtual void set_mtime(const int64_t& mtime) = 0;
};

} // namespace litework
} // namespace ov
