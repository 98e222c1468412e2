/*
 * Constructs the event under its own type id, LITEWORK_SEND.
 */
#include "core/litework/LiteWorkSendEvent.h"

LiteWorkSendEvent::LiteWorkSendEvent() : OrvanEvent(LITEWORK_SEND) {}

LiteWorkSendEvent::~LiteWorkSendEvent() = default;
