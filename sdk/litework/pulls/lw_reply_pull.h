/*
 * Holds the concrete request and response of a reply pull. The caller sets the work id, pull type
 * and limit; the executor adds the stored cursors before sending. Parsing then fills the
 * response's records, and the executor copies in the work id and, after a success, the pull type,
 * neither of which is parsed from the answer.
 */
#pragma once

#include "sdk/litework/cache/lw_records.h"
#include "sdk/litework/lw_request_base.h"
#include "sdk/litework/lw_response_base.h"
#include "sdk/litework/pulls/ilw_reply_pull.h"
#include "sdk/litework/pulls/lw_pull_cursors.h"

#include <json/value.h>

#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

// The work id has to be set before the executor's before_request runs, because it selects which
// cursors are loaded.
class CLWRequestReplyPull : public CLWRequestBaseT<ILWRequestReplyPull> {
public:
    CLWRequestReplyPull();

    reply_pull_type pull_type() const override { return m_pullType; }
    void set_pull_type(reply_pull_type type) override { m_pullType = type; }
    void set_limit(int limit) override;
    int64_t workid() const override { return m_workid; }
    void set_workid(const int64_t& workid) override { m_workid = workid; }
    // "pull_type", "limit", "workid" and the three cursors.
    Json::Value serialize_rawdata() const override;

    // The executor's: whatever the caller could set is overwritten.
    void set_cursors(const ReplyPullCursors& cursors) { m_cursors = cursors; }

private:
    reply_pull_type m_pullType = reply_pull_opened;
    // Remains in force when set_limit gets a negative number; 0 is accepted and sent as it is.
    int32_t m_limit = 10;
    int64_t m_workid = 0;
    ReplyPullCursors m_cursors;
};

// m_live and m_deleted store positions in m_replys, so the records must not be reordered or
// removed once parsed. Positions, unlike pointers, also stay right when the response is copied.
class CLWResponseReplyPull : public CLWResponseBaseT<ILWResponseReplyPull> {
public:
    int64_t workid() const override { return m_workid; }
    int pull_type() const override { return m_pullType; }
    int reply_count() const override { return static_cast<int>(m_live.size()); }
    int64_t replyid_at(int index) const override;
    int deleted_count() const override { return static_cast<int>(m_deleted.size()); }
    int64_t deleted_replyid_at(int index) const override;
    // "replys", "last_read_replyid_attr" and "work_last_replyid_attr".
    void unserialize_rawdata(const Json::Value& rawdata) override;

    // The executor's.
    void set_workid(int64_t workid) { m_workid = workid; }
    void set_pull_type(int type) { m_pullType = type; }
    // Live and deleted replies together, in the order of the answer; the executor saves both kinds
    // and counts both in the cursors.
    const std::vector<reply_record>& replys() const { return m_replys; }
    // Null when the reply held no object under the key.
    const AttributePtr& last_read_attr() const { return m_lastRead; }
    const AttributePtr& work_last_reply_attr() const { return m_workLastReply; }

private:
    int64_t m_workid = 0;
    // Keeps -1 unless the executor sets it, which happens only after a successful round trip.
    int32_t m_pullType = -1;
    std::vector<reply_record> m_replys;
    std::vector<size_t> m_live;    // into m_replys: status >= 0
    std::vector<size_t> m_deleted; // into m_replys: status < 0
    AttributePtr m_lastRead;
    AttributePtr m_workLastReply;
};

} // namespace litework
} // namespace ov
