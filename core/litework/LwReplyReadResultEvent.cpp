/*
 * Sets the LW_REPLY_READ_RESULT type in the base; both ids start at 0.
 */
#include "core/litework/LwReplyReadResultEvent.h"

LwReplyReadResultEvent::LwReplyReadResultEvent() : OrvanEvent(LW_REPLY_READ_RESULT) {}

LwReplyReadResultEvent::~LwReplyReadResultEvent() = default;
