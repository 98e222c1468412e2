/*
 * Holds the data of one reply call on both sides and the executor that links them. The request
 * keeps the work id in a field and its text, target, attachments and mentions in the inherited
 * attribute collections. The response starts with zero ids and gets its values from
 * unserialize_rawdata. The executor reads both objects in after_request, so the response has to be
 * filled by then.
 */
#pragma once

#include "sdk/litework/actions/ilw_work_reply.h"
#include "sdk/litework/actions/lw_custom_request_t.h"
#include "sdk/litework/attribute.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_response_base.h"

#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

class CLWRequestWorkReply : public CLWCustomRequestT<ILWRequestWorkReply> {
public:
    static constexpr const char* kAction = "work.reply";
    CLWRequestWorkReply() : CLWCustomRequestT(kAction) {}

    int64_t workid() const override { return m_workid; }
    void set_workid(const int64_t& workid) override { m_workid = workid; }
    IAttribute* content() const override;
    void set_content(const char* content) override;
    // These are the entries to send; the response has its own list of what the server returned.
    IAttribute* attachment_at(int position) const override;
    void add_attachment(const char* entry) override;
    int attachment_count() const override;
    IAttribute* reply_to() const override;
    void set_reply_to(const int64_t& uid, const char* text) override;
    IAttribute* mention_at(int position) const override;
    void add_mention(const int64_t& uid, const char* text) override;
    int mention_count() const override;
    void remove_mention_at(int position) override;

    // "workid" and "attributes".
    Json::Value serialize_rawdata() const override;

private:
    // Sent as it is, so serialize_rawdata writes 0 until set_workid is called.
    int64_t m_workid = 0;
};

class CLWResponseWorkReply : public CLWResponseBaseT<ILWResponseWorkReply> {
public:
    int64_t workid() const override { return m_workid; }
    int64_t replyid() const override { return m_replyid; }
    int64_t ctime() const override { return m_ctime; }
    int attachment_count() const override { return static_cast<int>(m_attachments.size()); }
    IAttribute* attachment_at(int position) const override;
    void unserialize_rawdata(const Json::Value& rawdata) override;

    // A reference to the response's own list, not a copy, so it must not outlive the response.
    const std::vector<AttributePtr>& attachments() const { return m_attachments; }

private:
    int64_t m_workid = 0;
    int64_t m_replyid = 0;
    int64_t m_ctime = 0;
    std::vector<AttributePtr> m_attachments;
};

// Caches the new reply under the server's ids: its row, the author, the
// request's content, target and custom attributes and the attachments the
// server stored, in one transaction.
class CLWWorkReplyExecutor : public CLWBaseExecutor<CLWRequestWorkReply, CLWResponseWorkReply> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
