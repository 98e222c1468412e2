/*
 * Sets the LW_PULL_LOG_TPL_RESULT type, which is all this event adds to its base.
 */
#include "core/litework/LwPullLogTplResultEvent.h"

LwPullLogTplResultEvent::LwPullLogTplResultEvent() : OrvanEvent(LW_PULL_LOG_TPL_RESULT) {}

LwPullLogTplResultEvent::~LwPullLogTplResultEvent() = default;
