/*
 * Sets the PULL_LITEWORK type in the base; the four lists start empty.
 */
#include "core/litework/PullLiteWorkEvent.h"

PullLiteWorkEvent::PullLiteWorkEvent() : OrvanEvent(PULL_LITEWORK) {}

PullLiteWorkEvent::~PullLiteWorkEvent() = default;
