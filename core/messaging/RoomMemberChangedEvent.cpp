/*
 * Takes the kind of change at construction, because that field has no default.
 */
#include "core/messaging/RoomMemberChangedEvent.h"

RoomMemberChangedEvent::RoomMemberChangedEvent(int32_t change)
    : OrvanEvent(ROOM_MEMBER_CHANGED), change(change)
{}

RoomMemberChangedEvent::~RoomMemberChangedEvent() = default;
