// The single chat's messages: text, emoticons, pictures and reminders.
#include "client/conversation/SimpleChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/contacts/SessionModel.h"
#include "core/messaging/IMBusinessMngr.h"

namespace {

IMBusinessMngr* messaging()
{
    return QtOrvanClient::instance()->IMMngr();
}

// The session row's message kind of each kind the window sends.
int sessionKind(int type)
{
    return type == 10 ? 10000 : type;
}

} // namespace

bool SimpleChatWnd::sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time)
{
    IMBusinessMngr* core = messaging();
    if (!core)
        return false;
    const std::string utf8 = text.toStdString();
    const Orvan::ROOM_TYPE chat = Orvan::ROOM_TYPE_CHAT;
    IMBusinessMngr::SendResult sent;
    switch (type) {
    case 1:
        sent = core->SendTextMsg(roomId, chat, utf8, {});
        break;
    case 2:
        sent = core->SendExpressionMsg(roomId, chat, utf8, {});
        break;
    case 6:
        sent = core->SendImageMsg(roomId, chat, utf8, {});
        break;
    case 10:
        sent = core->SendReminderMsg(roomId, chat, utf8, {});
        break;
    default:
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
