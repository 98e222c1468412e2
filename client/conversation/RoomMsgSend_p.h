#pragma once

#include "core/messaging/IMBusinessMngr.h"

#include <QString>

#include <string>

// Hands a text (1), expression (2) or picture (6) message of the room to the
// core; the mentions go with a text. Another kind, or no core, sends nothing
// (false). sent gets the core's message id and time. GUI thread.
bool sendRoomMsg(const std::string& roomId, Orvan::ROOM_TYPE type, int kind, const QString& text,
                 const IMBusinessMngr::UidList& mentions, IMBusinessMngr::SendResult& sent);
