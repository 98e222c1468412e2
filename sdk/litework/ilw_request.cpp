/*
 * Defines the request interface's defaulted constructors, assignment and destructor once, inside
 * the library that exports them.
 */
#include "sdk/litework/ilw_request.h"

namespace ov {
namespace litework {

ILWRequest::ILWRequest() = default;
ILWRequest::ILWRequest(const ILWRequest&) = default;
ILWRequest& ILWRequest::operator=(const ILWRequest&) = default;
ILWRequest::~ILWRequest() = default;

} // namespace litework
} // namespace ov
