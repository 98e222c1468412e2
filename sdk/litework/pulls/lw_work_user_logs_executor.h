#pragma once

#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/pulls/lw_work_user_logs.h"

namespace ov {
namespace litework {

// Writes the user's works into the cache after a successful round trip.
class CLWWorkUserLogsExecutor : public CLWBaseExecutor<CLWRequestWorkUserLogs, CLWResponseWorkUserLogs> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;

    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
