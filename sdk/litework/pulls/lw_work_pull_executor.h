#pragma once

#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/pulls/lw_work_pull.h"

namespace ov {
namespace litework {

// Sends the cursors kept for the request's work types; after a successful
// round trip advances them (unless the page holds the demo work item, which
// is otherwise dropped from the cache) and writes the page in one transaction.
class CLWWorkPullExecutor : public CLWBaseExecutor<CLWRequestWorkPull, CLWResponseWorkPull> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;

    bool before_request() override;
    void after_request(bool ok) override;

private:
    // The page's cursors; notes whether the page holds the demo work item.
    WorkPullCursors page_cursors();
};

} // namespace litework
} // namespace ov
