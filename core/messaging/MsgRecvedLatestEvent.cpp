/*
 * Starts with an empty read state, which the raiser fills when needed.
 */
#include "core/messaging/MsgRecvedLatestEvent.h"

MsgRecvedLatestEvent::MsgRecvedLatestEvent() : OrvanEvent(MSG_RECVED_LATEST) {}

MsgRecvedLatestEvent::~MsgRecvedLatestEvent() = default;
