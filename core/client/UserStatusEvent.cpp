/*
 * Ties the event class to the USER_STATUS type that receivers see.
 */
#include "core/client/UserStatusEvent.h"

UserStatusEvent::UserStatusEvent() : OrvanEvent(USER_STATUS) {}

UserStatusEvent::~UserStatusEvent() = default;
