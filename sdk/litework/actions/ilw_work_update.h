#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

class IAttribute;

// "work.update": changes a work's title, content, attachments and custom
// attributes. Attribute getters return borrowed attributes (null when absent).
class OVSDK_API ILWRequestWorkUpdate : public ILWRequest {
public:
    ~ILWRequestWorkUpdate() override;

    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    virtual IAttribute* title() const = 0;
    virtual void set_title(const char* title) = 0;
    virtual IAttribute* content() const = 0;
    virtual void set_content(const char* content) = 0;
    virtual IAttribute* attachment_at(int position) const = 0;
    virtual void add_attachment(const char* entry) = 0;
    virtual int attachment_count() const = 0;

    // Custom attributes: ids 2001 to 2999 only, one per id, in id order.
    virtual void set_custom_attribute(int attrid, const int64_t& value, const char* text) = 0;
    virtual int custom_attribute_count() const = 0;
    virtual IAttribute* custom_attribute_at(int position) const = 0;
    virtual IAttribute* custom_attribute(int attrid) const = 0;
    virtual bool remove_custom_attribute_at(int position) = 0;
    virtual bool remove_custom_attribute(int attrid) = 0;
    virtual void clear_custom_attributes() = 0;

    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseWorkUpdate : public ILWResponse {
public:
    ~ILWResponseWorkUpdate() override;
    virtual int64_t workid() const = 0;
    virtual int64_t mtime() const = 0;
    // The work's attachments as the server now stores them (borrowed).
    virtual int attachment_count() const = 0;
    virtual IAttribute* attachment_at(int position) const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
