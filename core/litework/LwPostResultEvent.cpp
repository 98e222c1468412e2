/*
 * Sets the LW_POST_RESULT type; result starts at 0, so a failure must overwrite it.
 */
#include "core/litework/LwPostResultEvent.h"

LwPostResultEvent::LwPostResultEvent() : OrvanEvent(LW_POST_RESULT) {}

LwPostResultEvent::~LwPostResultEvent() = default;
