/*
 * Ties the event class to the USER_NAME_CHANGED type that receivers see.
 */
#include "core/client/UserNameChangedEvent.h"

UserNameChangedEvent::UserNameChangedEvent() : OrvanEvent(USER_NAME_CHANGED) {}

UserNameChangedEvent::~UserNameChangedEvent() = default;
