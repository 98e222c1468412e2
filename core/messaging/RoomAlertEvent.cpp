/*
 * Starts with both switches on; the raiser overwrites them with the reported values.
 */
#include "core/messaging/RoomAlertEvent.h"

RoomAlertEvent::RoomAlertEvent() : OrvanEvent(ROOM_ALERT) {}

RoomAlertEvent::~RoomAlertEvent() = default;
