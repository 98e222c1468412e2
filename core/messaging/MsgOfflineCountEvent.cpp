/*
 * Builds the event with its type fixed and a count of zero.
 */
#include "core/messaging/MsgOfflineCountEvent.h"

MsgOfflineCountEvent::MsgOfflineCountEvent() : OrvanEvent(MSG_OFFLINE_COUNT) {}

MsgOfflineCountEvent::~MsgOfflineCountEvent() = default;
