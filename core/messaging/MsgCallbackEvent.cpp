/*
 * Fixes the event type; sender_uid stays 0 until the raiser sets it.
 */
#include "core/messaging/MsgCallbackEvent.h"

MsgCallbackEvent::MsgCallbackEvent() : OrvanEvent(MSG_CALLBACK) {}

MsgCallbackEvent::~MsgCallbackEvent() = default;
