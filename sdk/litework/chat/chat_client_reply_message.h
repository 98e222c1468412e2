#pragma once

#include "sdk/litework/attribute_collections.h"
#include "sdk/litework/chat/ichat_client_reply_message.h"

#include <json/value.h>

namespace ov {
namespace litework {
namespace Client2ServerMessage {

// The tunnel's reply: content (201) and target (204) unique, attachments
// (202) and mentions (208) multi, and custom attributes.
class CChatClientReplyMessage : public IChatClientReplyMessage {
public:
    void clear() override;
    void set_content(const char* text) override;
    void add_attachment(const char* text) override;
    IAttribute* reply_to() override;
    void set_reply_to(const int64_t& user_id, const char* text) override;
    IAttribute* mention_at(int index) override;
    void add_mention(const int64_t& user_id, const char* text) override;
    int mention_count() override;
    void remove_mention_at(int index) override;
    void set_custom_attribute(int attrid, const int64_t& value, const char* text) override;
    int custom_attribute_count() override;
    IAttribute* custom_attribute_at(int position) override;
    IAttribute* custom_attribute(int attrid) override;
    bool remove_custom_attribute_at(int position) override;
    bool remove_custom_attribute(int attrid) override;
    void clear_custom_attributes() override;

    // The "work.reply" message for the work item, in its chat envelope.
    Json::Value to_request(int64_t workid) const;

private:
    AttributeCollections m_attributes;
};

} // namespace Client2ServerMessage
} // namespace litework
} // namespace ov
