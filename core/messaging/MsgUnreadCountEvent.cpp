/*
 * Names the room alone, so listeners have to fetch the count themselves.
 */
#include "core/messaging/MsgUnreadCountEvent.h"

MsgUnreadCountEvent::MsgUnreadCountEvent() : OrvanEvent(MSG_UNREAD_COUNT) {}

MsgUnreadCountEvent::~MsgUnreadCountEvent() = default;
