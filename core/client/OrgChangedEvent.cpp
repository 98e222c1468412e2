/*
 * Builds the ORG_CHANGED event; its raiser fills in group and name.
 */
#include "core/client/OrgChangedEvent.h"

OrgChangedEvent::OrgChangedEvent(Orvan::DATA_CHANGE_TYPE change) : OrvanEvent(ORG_CHANGED), change(change) {}

OrgChangedEvent::~OrgChangedEvent() = default;
