#pragma once

#include "core/cms/OrvanDefines.h"
#include "core/db/msgdb/MsgRecords.h"

#include <QString>

#include <cstdint>
#include <string>

class ChatBrowser;

// What the chats of the rooms the core names itself (the own devices, the
// customer service) share. GUI thread.
namespace ownroom {

// Text (1), expression (2) and picture (6) messages, without mentions, and
// the room's session row; every other kind is refused (false).
bool sendMessage(const std::string& roomId, Orvan::ROOM_TYPE type, int kind, const QString& text,
                 std::string& msgId, uint64_t& time);
// A click on the user's own avatar in the view opens his card; other avatars
// open nothing.
void openOwnCard(ChatBrowser* view, int event);
// A send result of the window's room: state 0 (sent, no read label) or -1.
void showSendResult(ChatBrowser* view, const std::string& windowRoom, const std::string& roomId,
                    const std::string& msgId, Orvan::ERROR_CODE errCode);

} // namespace ownroom
