/*
 * Ties the event class to the USER_PHOTO_UPDATE type that receivers see.
 */
#include "core/client/UserPhotoUpdateEvent.h"

UserPhotoUpdateEvent::UserPhotoUpdateEvent() : OrvanEvent(USER_PHOTO_UPDATE) {}

UserPhotoUpdateEvent::~UserPhotoUpdateEvent() = default;
