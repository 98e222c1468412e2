/*
 * Builds the SESSION_OFFLINE event; its reason starts as OFFLINE_OTHER.
 */
#include "core/client/OfflineEvent.h"

OfflineEvent::OfflineEvent() : OrvanEvent(SESSION_OFFLINE) {}

OfflineEvent::~OfflineEvent() = default;
