/*
 * Builds the chat message that answers a work item. The setters turn their arguments into
 * attributes and keep them in one AttributeCollections: content and reply target as unique
 * attributes, attachments and mentions as multi ones, custom attributes in their own collection.
 * to_request() then writes all three into the message body.
 */
#include "sdk/litework/chat/chat_client_reply_message.h"

#include "sdk/litework/attribute_ids.h"
#include "sdk/litework/chat/chat_messages.h"

namespace ov {
namespace litework {
namespace Client2ServerMessage {

namespace {

// An attribute with a user id and a text, its other fields 0.
AttributePtr user_attribute(int attrid, const int64_t& user_id, const char* text)
{
    AttributePtr attribute = make_attribute(attrid, 0, text);
    // make_attribute() takes only id, value and text, so the user id is set afterwards.
    attribute->set_slaveid(user_id);
    return attribute;
}

} // namespace

void CChatClientReplyMessage::clear()
{
    m_attributes.clear();
}

void CChatClientReplyMessage::set_content(const char* text)
{
    // The temporary pointer holds its reference until the statement ends, by which time the
    // collection has its own. A second call replaces the first text.
    m_attributes.put_unique(make_attribute(kAttrReplyContent, 0, text).get());
}

void CChatClientReplyMessage::add_attachment(const char* text)
{
    // Unlike the content, each call adds another entry.
    m_attributes.add_multi(make_attribute(kAttrReplyAttachment, 0, text).get());
}

IAttribute* CChatClientReplyMessage::reply_to()
{
    return m_attributes.unique(kAttrReplyTarget);
}

void CChatClientReplyMessage::set_reply_to(const int64_t& user_id, const char* text)
{
    // Replaces an earlier target, so a pointer obtained from reply_to() before this call must not
    // be used afterwards.
    m_attributes.put_unique(user_attribute(kAttrReplyTarget, user_id, text).get());
}

IAttribute* CChatClientReplyMessage::mention_at(int index)
{
    // The index counts mentions only, in the order they were added; attachments are kept in a
    // separate list.
    return m_attributes.multi_at(kAttrMention, index);
}

void CChatClientReplyMessage::add_mention(const int64_t& user_id, const char* text)
{
    m_attributes.add_multi(user_attribute(kAttrMention, user_id, text).get());
}

int CChatClientReplyMessage::mention_count()
{
    return m_attributes.multi_count(kAttrMention);
}

void CChatClientReplyMessage::remove_mention_at(int index)
{
    m_attributes.remove_multi_at(kAttrMention, index);
}

void CChatClientReplyMessage::set_custom_attribute(int attrid, const int64_t& value, const char* text)
{
    m_attributes.set_custom_attribute(attrid, value, text);
}

int CChatClientReplyMessage::custom_attribute_count()
{
    return m_attributes.custom_attribute_count();
}

IAttribute* CChatClientReplyMessage::custom_attribute_at(int position)
{
    return m_attributes.custom_attribute_at(position);
}

IAttribute* CChatClientReplyMessage::custom_attribute(int attrid)
{
    return m_attributes.custom_attribute(attrid);
}

bool CChatClientReplyMessage::remove_custom_attribute_at(int position)
{
    return m_attributes.remove_custom_attribute_at(position);
}

bool CChatClientReplyMessage::remove_custom_attribute(int attrid)
{
    return m_attributes.remove_custom_attribute(attrid);
}

void CChatClientReplyMessage::clear_custom_attributes()
{
    m_attributes.clear_custom_attributes();
}

Json::Value CChatClientReplyMessage::to_request(int64_t workid) const
{
    Json::Value message(Json::objectValue);
    // A reference into message: the assignments below turn the new member into an object in place,
    // without a copy.
    Json::Value& rawdata = message["rawdata"];
    // Collections without entries are part of the result too, since to_json() covers all three.
    rawdata["attributes"] = m_attributes.to_json();
    rawdata["workid"] = Json::Int64(workid);
    make_chat_envelope(message, "work.reply");
    return message;
}

} // namespace Client2ServerMessage
} // namespace litework
} // namespace ov
