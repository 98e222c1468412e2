/*
 * Sets the PULL_REPLY type in the base; ids start at 0, lists empty.
 */
#include "core/litework/PullReplyEvent.h"

PullReplyEvent::PullReplyEvent() : OrvanEvent(PULL_REPLY) {}

PullReplyEvent::~PullReplyEvent() = default;
