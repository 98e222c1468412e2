/*
 * Builds the ORG_INVITE event, empty or holding its own copy of an invitation.
 */
#include "core/client/OrgInviteEvent.h"

OrgInviteEvent::OrgInviteEvent() : OrvanEvent(ORG_INVITE) {}

OrgInviteEvent::OrgInviteEvent(const Orvan::OrgInvite& invite) : OrvanEvent(ORG_INVITE), invite(invite) {}

OrgInviteEvent::~OrgInviteEvent() = default;
