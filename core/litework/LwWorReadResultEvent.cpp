/*
 * Sets the LW_WORK_READ_RESULT type in the base; the reader list starts empty.
 */
#include "core/litework/LwWorReadResultEvent.h"

LwWorReadResultEvent::LwWorReadResultEvent() : OrvanEvent(LW_WORK_READ_RESULT) {}

LwWorReadResultEvent::~LwWorReadResultEvent() = default;
