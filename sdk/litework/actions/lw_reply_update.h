/*
 * Defines "reply.update", which changes the custom attributes of one reply. CLWCustomRequestT
 * supplies the attribute operations, and the request here adds the two ids and its own payload.
 * After success the executor combines both sides: attribute values from the request, ids and mtime
 * from the answer.
 */
#pragma once

#include "sdk/litework/actions/ilw_reply_update.h"
#include "sdk/litework/actions/lw_custom_request_t.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_response_base.h"

#include <cstdint>

namespace ov {
namespace litework {

class CLWRequestReplyUpdate : public CLWCustomRequestT<ILWRequestReplyUpdate> {
public:
    static constexpr const char* kAction = "reply.update";
    CLWRequestReplyUpdate() : CLWCustomRequestT(kAction) {}

    int64_t workid() const override { return m_workid; }
    void set_workid(const int64_t& workid) override { m_workid = workid; }
    int64_t replyid() const override { return m_replyid; }
    void set_replyid(const int64_t& replyid) override { m_replyid = replyid; }

    // "workid", "replyid" and "attributes" with "custom_unique" alone.
    Json::Value serialize_rawdata() const override;

private:
    // Both are 0 until set, and serialize_rawdata sends them as they stand, without a check.
    int64_t m_workid = 0;
    int64_t m_replyid = 0;
};

class CLWResponseReplyUpdate : public CLWResponseBaseT<ILWResponseReplyUpdate> {
public:
    int64_t replyid() const override { return m_replyid; }
    int64_t workid() const override { return m_workid; }
    int64_t mtime() const override { return m_mtime; }
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    int64_t m_workid = 0;
    int64_t m_replyid = 0;
    int64_t m_mtime = 0;
};

// Saves the reply's custom attributes and moves its mtime.
class CLWReplyUpdateExecutor : public CLWBaseExecutor<CLWRequestReplyUpdate, CLWResponseReplyUpdate> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    // Does nothing unless ok is true. Otherwise it stamps the attributes the request itself holds,
    // so they are changed afterwards.
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
