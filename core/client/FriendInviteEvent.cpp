/*
 * Passes FRIEND_INVITE to the base constructor; the invite record is filled in after construction.
 */
#include "core/client/FriendInviteEvent.h"

FriendInviteEvent::FriendInviteEvent() : OrvanEvent(FRIEND_INVITE) {}

FriendInviteEvent::~FriendInviteEvent() = default;
