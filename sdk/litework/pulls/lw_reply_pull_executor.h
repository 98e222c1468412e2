#pragma once

#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/pulls/lw_reply_pull.h"

namespace ov {
namespace litework {

// Sends the cursors kept for the work item; after a successful round trip
// that brought replies advances them and writes the replies and the two
// read-state attributes.
class CLWReplyPullExecutor : public CLWBaseExecutor<CLWRequestReplyPull, CLWResponseReplyPull> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;

    bool before_request() override;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
