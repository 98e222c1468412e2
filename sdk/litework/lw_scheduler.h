#pragma once

namespace ov {
namespace litework {

class ILWRequest;
class LWBaseExecutor;

// Whether the request runs one at a time on the module's own pool
// ("work.pull" and "reply.pull") rather than on the SDK's shared pool.
bool runs_on_module_pool(const ILWRequest& request);

// Links the request to its new executor, counts it in flight and posts it
// to its pool, which then holds the executor's only reference.
void launch_executor(ILWRequest* request, LWBaseExecutor* executor);

} // namespace litework
} // namespace ov
