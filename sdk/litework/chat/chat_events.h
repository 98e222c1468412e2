#pragma once

#include <cstdint>

namespace ov {
namespace litework {

class IChatServerMessage;
class IChatTunnel;

// Passes a chat event to the module's event handler, read at this moment;
// nothing when none is set.
void notify_chat_event(int code, int64_t workid, int kind, const char* tunnel_id, IChatTunnel* tunnel,
                       IChatServerMessage* message);
bool chat_event_handler_set();

} // namespace litework
} // namespace ov
