/*
 * Carries ids alone, so a listener gets no message content from it.
 */
#include "core/messaging/MsgRemovedEvent.h"

MsgRemovedEvent::MsgRemovedEvent() : OrvanEvent(MSG_REMOVED) {}

MsgRemovedEvent::~MsgRemovedEvent() = default;
