/*
 * Sets the LW_READ_SYNC type in the base; type and ids start at 0.
 */
#include "core/litework/LwReadSyncEvent.h"

LwReadSyncEvent::LwReadSyncEvent() : OrvanEvent(LW_READ_SYNC) {}

LwReadSyncEvent::~LwReadSyncEvent() = default;
