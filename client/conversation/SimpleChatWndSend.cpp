// The single chat's messages: text, emoticons, pictures and reminders.
#include "client/conversation/SimpleChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/contacts/SessionModel.h"
#include "client/app/CoreManagers.h"
#include "client/conversation/ConversationCore_p.h"
#include "client/conversation/RoomMsgSend_p.h"
#include "core/messaging/IMBusinessMngr.h"

namespace {

// The session row's message kind of each kind the window sends.
int sessionKind(int type)
{
    return type == 10 ? 10000 : type;
}

} // namespace

bool SimpleChatWnd::sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time)
{
    const Orvan::ROOM_TYPE chat = Orvan::ROOM_TYPE_CHAT;
    IMBusinessMngr::SendResult sent;
    if (type != 10) {
        if (!sendRoomMsg(roomId, chat, type, text, {}, sent))
            return false;
    } else if (IMBusinessMngr* core = managers::im()) {
        sent = core->SendReminderMsg(roomId, chat, text.toStdString(), {});
    } else {
        return false;
    }
    msgId = sent.first;
    time = sent.second;
    // No id: the core made no message, so nothing is shown.
    if (msgId.empty())
        return false;
    updateSessionRow(sessionKind(type), text, msgId, time);
    return true;
}

void SimpleChatWnd::updateSessionRow(int kind, const QString& text, const std::string& msgId, uint64_t time)
{
    SessionModel::instance(true)->updateSession(roomId, 0, 0, kind, text, time, msgId, {}, {});
}
