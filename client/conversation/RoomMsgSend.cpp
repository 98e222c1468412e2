/*
 * Maps the kind number to one of three core calls. True means only that the core was called: sent
 * may still hold an empty id, which SimpleChatWnd::sendMessage treats as nothing sent.
 */
#include "client/conversation/RoomMsgSend_p.h"

#include "client/app/QtOrvanClient.h"
#include "core/messaging/IMBusinessMngr.h"

bool sendRoomMsg(const std::string& roomId, Orvan::ROOM_TYPE type, int kind, const QString& text,
                 const IMBusinessMngr::UidList& mentions, IMBusinessMngr::SendResult& sent)
{
    IMBusinessMngr* core = QtOrvanClient::instance()->IMMngr();
    if (!core)
        return false;
    const std::string utf8 = text.toStdString();
    switch (kind) {
    case 1:
        sent = core->SendTextMsg(roomId, type, utf8, mentions);
        return true;
    case 2:
        sent = core->SendExpressionMsg(roomId, type, utf8, {});
        return true;
    case 6:
        sent = core->SendImageMsg(roomId, type, utf8, {});
        return true;
    // sent is left as the caller passed it.
    default:
        return false;
    }
}
