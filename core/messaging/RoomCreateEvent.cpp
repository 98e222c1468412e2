/*
 * Starts with both ids empty; request_id ties the outcome to its request.
 */
#include "core/messaging/RoomCreateEvent.h"

RoomCreateEvent::RoomCreateEvent() : OrvanEvent(ROOM_CREATE) {}

RoomCreateEvent::~RoomCreateEvent() = default;
