/*
 * Starts as active, so a raiser must clear the flag for a lost room.
 */
#include "core/messaging/RoomActiveEvent.h"

RoomActiveEvent::RoomActiveEvent() : OrvanEvent(ROOM_ACTIVE) {}

RoomActiveEvent::~RoomActiveEvent() = default;
