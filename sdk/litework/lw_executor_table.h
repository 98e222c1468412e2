#pragma once

namespace ov {
namespace litework {

class ILWRequest;
class LWBaseExecutor;

// A new executor for the request's action, holding the request; null when
// the module has no executor for that action or the request is not one the
// module made.
LWBaseExecutor* create_executor(ILWRequest* request);

} // namespace litework
} // namespace ov
