/*
 * Gives several chats the same sending, avatar-click and send-result handling as free functions.
 * They keep no state: the room and the view come in as arguments, and message id and time go back
 * through references.
 */
#include "client/conversation/OwnRoomChat_p.h"

#include "client/app/ProfileCards.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxTracker.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/RoomMsgSend_p.h"
#include "core/messaging/IMBusinessMngr.h"

namespace ownroom {

bool sendMessage(const std::string& roomId, Orvan::ROOM_TYPE type, int kind, const QString& text,
                 std::string& msgId, uint64_t& time)
{
    IMBusinessMngr::SendResult sent;
    // On failure msgId, time and the session row stay untouched.
    if (!sendRoomMsg(roomId, type, kind, text, {}, sent))
        return false;
    msgId = sent.first;
    time = sent.second;
    SessionModel::instance(true)->updateSession(roomId, type, 0, kind, text, time, msgId, {}, {});
    return true;
}

void openOwnCard(ChatBrowser* view, int event)
{
    if (!view || event != TxTracker::ButtonClick || view->trackedButtonId() != TxBlockData::AvatarButtonId)
        return;
    const auto* data = static_cast<const TxBlockData*>(view->trackedBlock().userData());
    const User* user = User::instance(false);
    // A block may carry no data and there may be no signed-in user, so both are tested before the
    // uids are compared.
    if (data && user && data->senderUid == user->uid)
        openPersonalCard(user->uid, 0, 0);
}

void showSendResult(ChatBrowser* view, const std::string& windowRoom, const std::string& roomId,
                    const std::string& msgId, Orvan::ERROR_CODE errCode)
{
    // Results of other rooms are dropped, so they cannot change a message shown here.
    if (view && roomId == windowRoom)
        view->setMsgState(msgId, errCode == Orvan::OK ? 0 : -1);
}

} // namespace ownroom
