/*
 * Sets the PULL_LITEWORK_CLOSE type in the base; workid starts at 0.
 */
#include "core/litework/PullLiteWorkCloseEvent.h"

PullLiteWorkCloseEvent::PullLiteWorkCloseEvent() : OrvanEvent(PULL_LITEWORK_CLOSE) {}

PullLiteWorkCloseEvent::~PullLiteWorkCloseEvent() = default;
