/*
 * Fixes the type of the profile update event as USER_INFO_UPDATE.
 */
#include "core/client/UserInfoUpdateEvent.h"

UserInfoUpdateEvent::UserInfoUpdateEvent() : OrvanEvent(USER_INFO_UPDATE) {}

UserInfoUpdateEvent::~UserInfoUpdateEvent() = default;
