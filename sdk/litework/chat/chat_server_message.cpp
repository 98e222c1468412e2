/*
 * Keeps a server message as indented JSON text, replaced by each store().
 */
#include "sdk/litework/chat/chat_server_message.h"

#include <json/writer.h>

namespace ov {
namespace litework {

void CChatServerMessage::store(const Json::Value& message)
{
    m_text = Json::StyledWriter().write(message);
}

} // namespace litework
} // namespace ov
