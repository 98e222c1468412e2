#pragma once

#include "sdk/litework/actions/ilw_reply_read.h"
#include "sdk/litework/actions/lw_id_request_t.h"
#include "sdk/litework/attribute.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_response_base.h"

namespace ov {
namespace litework {

class CLWRequestReplyRead : public CLWReplyIdRequestT<ILWRequestReplyRead> {
public:
    static constexpr const char* kAction = "reply.read";
    CLWRequestReplyRead() : CLWReplyIdRequestT(kAction) {}
};

class CLWResponseReplyRead : public CLWResponseBaseT<ILWResponseReplyRead> {
public:
    IAttribute* read_attr() const override { return m_readAttr.get(); }
    // A "read_attr" object replaces the held mark; anything else keeps it.
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    AttributePtr m_readAttr;
};

// Stores the read mark the server answered with.
class CLWReplyReadExecutor : public CLWBaseExecutor<CLWRequestReplyRead, CLWResponseReplyRead> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
