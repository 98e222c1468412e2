/*
 * Builds the notice with an empty sender for the raiser to fill.
 */
#include "core/messaging/RecvRemindMsgEvent.h"

RecvRemindMsgEvent::RecvRemindMsgEvent() : OrvanEvent(RECV_REMIND_MSG) {}

RecvRemindMsgEvent::~RecvRemindMsgEvent() = default;
