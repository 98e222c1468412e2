/*
 * Ties the request and answer of "reply.delete" to the executor step that brings the cache in
 * line. The request inherits both ids and their serialization from CLWReplyIdRequestT. The
 * answer's own ids and mtime are what after_request uses, so it has to be parsed first.
 */
#pragma once

#include "sdk/litework/actions/ilw_reply_delete.h"
#include "sdk/litework/actions/lw_id_request_t.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_response_base.h"

namespace ov {
namespace litework {

class CLWRequestReplyDelete : public CLWReplyIdRequestT<ILWRequestReplyDelete> {
public:
    static constexpr const char* kAction = "reply.delete";
    // Both ids start at 0, so set_workid and set_replyid come before sending.
    CLWRequestReplyDelete() : CLWReplyIdRequestT(kAction) {}
};

class CLWResponseReplyDelete : public CLWResponseBaseT<ILWResponseReplyDelete> {
public:
    int64_t workid() const override { return m_workid; }
    int64_t replyid() const override { return m_replyid; }
    int64_t mtime() const override { return m_mtime; }
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    int64_t m_workid = 0;
    int64_t m_replyid = 0;
    int64_t m_mtime = 0;
};

// Marks the reply the server deleted as deleted and moves its work's mtime.
class CLWReplyDeleteExecutor : public CLWBaseExecutor<CLWRequestReplyDelete, CLWResponseReplyDelete> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
