#pragma once

#include <cstdint>

namespace ov {
namespace litework {

class IAttribute;

// The reply that a chat tunnel sends: content, reply target, attachments,
// mentions and custom attributes. Attribute results are borrowed; texts are
// copied.
class IChatClientReplyMessage {
public:
    virtual ~IChatClientReplyMessage() = default;
    virtual void clear() = 0;
    virtual void set_content(const char* text) = 0;
    virtual void add_attachment(const char* text) = 0;
    virtual IAttribute* reply_to() = 0;
    virtual void set_reply_to(const int64_t& user_id, const char* text) = 0;
    virtual IAttribute* mention_at(int index) = 0;
    virtual void add_mention(const int64_t& user_id, const char* text) = 0;
    virtual int mention_count() = 0;
    virtual void remove_mention_at(int index) = 0;
    // Custom attributes, ids 2001 to 2999.
    virtual void set_custom_attribute(int attrid, const int64_t& value, const char* text) = 0;
    virtual int custom_attribute_count() = 0;
    virtual IAttribute* custom_attribute_at(int position) = 0;
    virtual IAttribute* custom_attribute(int attrid) = 0;
    virtual bool remove_custom_attribute_at(int position) = 0;
    virtual bool remove_custom_attribute(int attrid) = 0;
    virtual void clear_custom_attributes() = 0;
};

} // namespace litework
} // namespace ov
