/*
 * Differs from the receiving report in its type and in carrying no channel.
 */
#include "core/messaging/P2PFtSendEvent.h"

P2PFtSendEvent::P2PFtSendEvent() : OrvanEvent(P2P_FT_SEND) {}

P2PFtSendEvent::~P2PFtSendEvent() = default;
