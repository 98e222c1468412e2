#pragma once

#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/pulls/lw_work_log_templates.h"

namespace ov {
namespace litework {

// Sends the templates the cache holds; stores the server's non-empty
// template array in the cache and the module's template store.
class CLWWorkLogTemplatesExecutor
    : public CLWBaseExecutor<CLWRequestWorkLogTemplates, CLWResponseWorkLogTemplates> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;

    bool before_request() override;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
