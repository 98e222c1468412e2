/*
 * Works out who sent a chat message and which short text stands for it. The constructor settles
 * the sender's id and name once, while the text methods read the message when called. The free
 * functions at the end answer the same questions from a bare id, without an item.
 */
#include "client/chat/ChatMsgItem.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/MsgTextHtml.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

namespace {

// The sender id that the own-devices room shows for the user's other devices.
const uint32_t kOtherDeviceId = 10001;

// Empty when there is no user manager.
QString storedUserName(uint32_t uid)
{
    UserMngr* users = QtOrvanClient::instance()->UsrMngr();
    return users ? QString::fromStdString(users->GetUserNameFromDB(uid)) : QString();
}

} // namespace

ChatMsgItem::ChatMsgItem(int type, const Orvan::RoomMsg* message)
    : roomType(type), senderId(message->from_uid), msg(message)
{
    // This comes before the name lookup, so the name is looked up for the replaced id. A sender of
    // 0 is left alone because it marks the own side.
    if (msg->room_id == IMBusinessMngr::GetMyDeviceRoom() && senderId != 0)
        senderId = kOtherDeviceId;
    if (senderId == 0) {
        if (const User* user = User::instance(false)) {
            senderId = user->uid;
            senderName = user->name;
        }
    } else if (senderId == IMBusinessMngr::GetCustomerServiceId()) {
        senderName = QObject::tr("客服");
    } else {
        senderName = storedUserName(senderId);
    }
}

ChatMsgItem::~ChatMsgItem() = default;

QString ChatMsgItem::summaryText() const
{
    // Type 5 gives its tag "[文件]"; a type without a tag, such as 1, falls back to the message
    // text.
    const QString tag = msgKindTag(static_cast<unsigned int>(msg->type));
    return tag.isEmpty() ? QString::fromStdString(msg->text) : tag;
}

QString ChatMsgItem::htmlText() const
{
    return plainTextToHtml(msg->text);
}

QString msgKindTag(unsigned int kind)
{
    switch (kind) {
    case 3:
    case 4:
        return QObject::tr("[名片]");
    case 5:
        return QObject::tr("[文件]");
    case 6:
        return QObject::tr("[图片]");
    case 7:
        return QObject::tr("[语音]");
    default:
        return QString();
    }
}

QString getUserName(unsigned int uid)
{
    return storedUserName(uid);
}

QString msgSenderName(const std::string& msgId)
{
    IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr();
    if (!messaging)
        return QString();
    Orvan::RoomMsg msg;
    messaging->GetRoomMsg(msgId, msg);
    // Unlike the constructor, this goes straight to the stored name, with no special case for the
    // own-devices room or customer service.
    return msg.from_uid != 0 ? storedUserName(msg.from_uid) : QObject::tr("您");
}
