/*
 * Sets the event's type by passing FRIEND_CHANGED to the OrvanEvent constructor; the sender fills
 * in the payload afterwards.
 */
#include "core/client/FriendChangedEvent.h"

FriendChangedEvent::FriendChangedEvent() : OrvanEvent(FRIEND_CHANGED) {}

FriendChangedEvent::~FriendChangedEvent() = default;
