/*
 * Defines the response interface's defaulted constructors, assignment and destructor once, inside
 * the library that exports them.
 */
#include "sdk/litework/ilw_response.h"

namespace ov {
namespace litework {

ILWResponse::ILWResponse() = default;
ILWResponse::ILWResponse(const ILWResponse&) = default;
ILWResponse& ILWResponse::operator=(const ILWResponse&) = default;
ILWResponse::~ILWResponse() = default;

} // namespace litework
} // namespace ov
