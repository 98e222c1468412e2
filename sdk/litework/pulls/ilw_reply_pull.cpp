/*
 * Gives the reply pull's two abstract classes their defaulted constructors, copies and destructors
 * in one translation unit, so that code deriving from them links to these exported definitions
 * instead of generating its own.
 */
#include "sdk/litework/pulls/ilw_reply_pull.h"

namespace ov {
namespace litework {

ILWRequestReplyPull::ILWRequestReplyPull() = default;
ILWRequestReplyPull::ILWRequestReplyPull(const ILWRequestReplyPull&) = default;
ILWRequestReplyPull& ILWRequestReplyPull::operator=(const ILWRequestReplyPull&) = default;
ILWRequestReplyPull::~ILWRequestReplyPull() = default;

ILWResponseReplyPull::ILWResponseReplyPull() = default;
ILWResponseReplyPull::ILWResponseReplyPull(const ILWResponseReplyPull&) = default;
ILWResponseReplyPull& ILWResponseReplyPull::operator=(const ILWResponseReplyPull&) = default;
ILWResponseReplyPull::~ILWResponseReplyPull() = default;

} // namespace litework
} // namespace ov
