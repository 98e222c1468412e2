/*
 * Builds the report with its progress figures at zero for the raiser to fill.
 */
#include "core/messaging/P2PFtRecvEvent.h"

P2PFtRecvEvent::P2PFtRecvEvent() : OrvanEvent(P2P_FT_RECV) {}

P2PFtRecvEvent::~P2PFtRecvEvent() = default;
