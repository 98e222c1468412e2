/*
 * Hands chat events to whatever event handler the module settings hold at the moment of the call.
 */
#include "sdk/litework/chat/chat_events.h"

#include "sdk/litework/ilw_event_handler.h"
#include "sdk/litework/module_settings.h"

namespace ov {
namespace litework {

void notify_chat_event(int code, int64_t workid, int kind, const char* tunnel_id, IChatTunnel* tunnel,
                       IChatServerMessage* message)
{
    // Loaded once, so the null check and the call use the same pointer.
    if (ILWEventHandler* handler = module_settings().event_handler.load()) {
        handler->on_chat_event(code, workid, kind, tunnel_id, tunnel, message);
    }
}

bool chat_event_handler_set()
{
    return module_settings().event_handler.load() != nullptr;
}

} // namespace litework
} // namespace ov
