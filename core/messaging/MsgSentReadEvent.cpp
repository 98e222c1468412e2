/*
 * The room type starts at 0, so the raiser has to set it.
 */
#include "core/messaging/MsgSentReadEvent.h"

MsgSentReadEvent::MsgSentReadEvent() : OrvanEvent(MSG_SENT_READ) {}

MsgSentReadEvent::~MsgSentReadEvent() = default;
