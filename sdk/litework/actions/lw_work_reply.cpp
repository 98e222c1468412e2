/*
 * Sends a reply to a work and caches it after the answer. The setters store content and target as
 * unique attributes, attachments and mentions as lists, all in the request's attribute
 * collections. serialize_rawdata sends those collections with the work id. after_request then
 * joins the author, parts of the request and the server's attachments into one list and saves it
 * with the reply's row.
 */
#include "sdk/litework/actions/lw_work_reply.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/actions/lw_action_support_p.h"
#include "sdk/litework/actions/lw_request_attributes_p.h"
#include "sdk/litework/attribute_ids.h"
#include "sdk/litework/cache/lw_database.h"

#include "base/sqlite/sqlite3_transaction.h"

#include <mutex>

namespace ov {
namespace litework {

IAttribute* CLWRequestWorkReply::content() const
{
    return attributes().unique(kAttrReplyContent);
}

void CLWRequestWorkReply::set_content(const char* content)
{
    put_text(attributes(), kAttrReplyContent, content);
}

IAttribute* CLWRequestWorkReply::attachment_at(int position) const
{
    return attributes().multi_at(kAttrReplyAttachment, position);
}

void CLWRequestWorkReply::add_attachment(const char* entry)
{
    add_text(attributes(), kAttrReplyAttachment, entry);
}

int CLWRequestWorkReply::attachment_count() const
{
    return attributes().multi_count(kAttrReplyAttachment);
}

IAttribute* CLWRequestWorkReply::reply_to() const
{
    return attributes().unique(kAttrReplyTarget);
}

void CLWRequestWorkReply::set_reply_to(const int64_t& uid, const char* text)
{
    put_user(attributes(), kAttrReplyTarget, uid, text);
}

IAttribute* CLWRequestWorkReply::mention_at(int position) const
{
    return attributes().multi_at(kAttrMention, position);
}

void CLWRequestWorkReply::add_mention(const int64_t& uid, const char* text)
{
    add_user(attributes(), kAttrMention, uid, text);
}

int CLWRequestWorkReply::mention_count() const
{
    return attributes().multi_count(kAttrMention);
}

// Later mentions move down one position, so a loop that removes several should run from the end.
void CLWRequestWorkReply::remove_mention_at(int position)
{
    attributes().remove_multi_at(kAttrMention, position);
}

Json::Value CLWRequestWorkReply::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    rawdata["workid"] = Json::Int64(m_workid);
    rawdata["attributes"] = attributes().to_json();
    return rawdata;
}

IAttribute* CLWResponseWorkReply::attachment_at(int position) const
{
    return litework::attribute_at(m_attachments, position);
}

void CLWResponseWorkReply::unserialize_rawdata(const Json::Value& rawdata)
{
    m_workid = member_int64(rawdata, "workid", 0);
    m_replyid = member_int64(rawdata, "replyid", 0);
    m_ctime = member_int64(rawdata, "ctime", 0);
    read_attribute_member(rawdata, "attachments", m_attachments);
}

void CLWWorkReplyExecutor::after_request(bool ok)
{
    if (!ok) {
        return;
    }
    const CLWRequestWorkReply& reply = *request();
    const CLWResponseWorkReply& answer = *response();

    AttributePtr author = make_attribute(kAttrReplyAuthor, 0, signed_in_name().c_str());
    author->set_slaveid(signed_in_uid());
    std::vector<AttributePtr> list{author};
    append_present(list, reply.content());
    append_present(list, reply.reply_to());
    // Attachments come from the answer, not from the entries the request sent; mentions are not
    // added to the list.
    list.insert(list.end(), answer.attachments().begin(), answer.attachments().end());
    const std::vector<AttributePtr> custom = reply.custom_attributes();
    list.insert(list.end(), custom.begin(), custom.end());
    // The reply id is passed after the work id, where a new work passes its own id twice.
    // save_attributes gets nothing but the list, so the ids have to be stamped before it.
    stamp_created(list, answer.workid(), answer.replyid(), answer.ctime());

    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    // Declared after the lock, so it is destroyed first, while the mutex is still held.
    kqwf::SQlite3Transaction transaction(db.connection());
    db.replace_reply_row(answer.workid(), answer.replyid(), 0, answer.ctime(), 0);
    db.save_attributes(list);
}

} // namespace litework
} // namespace ov
