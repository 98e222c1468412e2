/*
 * Passes LOGIN_RESULT to the base constructor; the text starts empty, which means no reason is
 * given.
 */
#include "core/client/LoginResultEvent.h"

LoginResultEvent::LoginResultEvent() : OrvanEvent(LOGIN_RESULT) {}

LoginResultEvent::~LoginResultEvent() = default;
