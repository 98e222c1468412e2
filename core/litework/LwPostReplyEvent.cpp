/*
 * Sets the LW_POST_REPLY type in the base; the payload starts at zero.
 */
#include "core/litework/LwPostReplyEvent.h"

LwPostReplyEvent::LwPostReplyEvent() : OrvanEvent(LW_POST_REPLY) {}

LwPostReplyEvent::~LwPostReplyEvent() = default;
