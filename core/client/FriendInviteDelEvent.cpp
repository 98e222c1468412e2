/*
 * Builds the event with type FRIEND_INVITE_DEL and an empty uid list for the sender to fill.
 */
#include "core/client/FriendInviteDelEvent.h"

FriendInviteDelEvent::FriendInviteDelEvent() : OrvanEvent(FRIEND_INVITE_DEL) {}

FriendInviteDelEvent::~FriendInviteDelEvent() = default;
