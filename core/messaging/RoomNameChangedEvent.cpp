/*
 * Leaves operator_uid at 0, meaning unknown, unless the raiser sets it.
 */
#include "core/messaging/RoomNameChangedEvent.h"

RoomNameChangedEvent::RoomNameChangedEvent() : OrvanEvent(ROOM_NAME_CHANGED) {}

RoomNameChangedEvent::~RoomNameChangedEvent() = default;
