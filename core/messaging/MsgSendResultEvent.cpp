/*
 * Starts with the group read display off until the raiser allows it.
 */
#include "core/messaging/MsgSendResultEvent.h"

MsgSendResultEvent::MsgSendResultEvent() : OrvanEvent(MSG_SEND_RESULT) {}

MsgSendResultEvent::~MsgSendResultEvent() = default;
