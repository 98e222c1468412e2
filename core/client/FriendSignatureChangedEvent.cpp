/*
 * Gives the event its FRIEND_SIGNATURE_CHANGED type; uid and signature keep their defaults until
 * set.
 */
#include "core/client/FriendSignatureChangedEvent.h"

FriendSignatureChangedEvent::FriendSignatureChangedEvent() : OrvanEvent(FRIEND_SIGNATURE_CHANGED) {}

FriendSignatureChangedEvent::~FriendSignatureChangedEvent() = default;
