// Sending a message of the view to the user's own devices.
#include "client/chat/ChatBrowserActions.h"

#include "client/app/ChatOpeners.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/chat/ChatActionsSupport_p.h"
#include "client/chat/IChatWnd.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/chat/TxBlockBulletin.h"
#include "client/chat/TxBlockCardData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/framework/SignedInUid.h"
#include "core/filetransfer/FileMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QWidget>

#include <cstdlib>

using namespace chatactions;

namespace {

std::string devicesRoom()
{
    return IMBusinessMngr::GetMyDeviceRoom();
}

// Opens first and looks up afterwards; null when the room has no window that is an IChatWnd, so
// callers test it and still send.
IChatWnd* openDevicesWindow()
{
    openDeviceChat();
    return dynamic_cast<IChatWnd*>(chatWndOfRoom(devicesRoom()));
}

void updateDevicesSession(int kind, const QString& text, const IMBusinessMngr::SendResult& sent)
{
    // SendResult holds the message id first and the time second; updateSession takes them the
    // other way round.
    if (shellWindows().updateSession)
        shellWindows().updateSession(devicesRoom(), kind, text, sent.second, sent.first);
}

void sendCard(IMBusinessMngr& messaging, const Orvan::RoomMsg& msg, const TxBlockCardData* block)
{
    // Opened before sending, so the new card has to be inserted by hand below. sendFileToDevice
    // works in the opposite order.
    IChatWnd* devices = openDevicesWindow();
    // A card message's text is the card's number in the store; text that is no number gives 0.
    const int cardId = std::atoi(msg.text.c_str());
    const auto type = Orvan::ROOM_TYPE_MYDEVICE;
    IMBusinessMngr::SendResult sent;
    uint32_t cardUid = 0;
    // The caller passes only types 3 and 4, so everything else here is an organisation card.
    if (msg.type == 3) {
        Orvan::UserCard card;
        // An unknown card ends the action with nothing sent, though the window is already open.
        if (!messaging.GetUserCard(cardId, card))
            return;
        cardUid = card.uid;
        sent = messaging.SendUserCard(devicesRoom(), type, card, {});
    } else {
        Orvan::OrgCard card;
        if (!messaging.GetOrgCard(cardId, card))
            return;
        cardUid = card.uid;
        sent = messaging.SendOrgCard(devicesRoom(), type, card, {});
    }
    if (devices)
        devices->insertCardMsg(sent.first, int64_t(sent.second), cardUid,
                               block ? block->cardName : QString());
    updateDevicesSession(msg.type, QString(), sent);
}

void sendBulletin(IMBusinessMngr& messaging, const Orvan::RoomMsg& msg, const TxBlockBulletin* block)
{
    IChatWnd* devices = openDevicesWindow();
    // A stored sender of 0 is replaced by the signed-in user, so the bulletin goes out with that
    // user as author.
    const uint32_t author = msg.from_uid != 0 ? msg.from_uid : signedInUid();
    const IMBusinessMngr::SendResult sent =
        messaging.SendHtml(devicesRoom(), Orvan::ROOM_TYPE_MYDEVICE, msg.text, author);
    if (devices)
        devices->insertOwnBulletinMsg(sent.first, QString::fromStdString(msg.text), int64_t(sent.second));
    updateDevicesSession(8, QObject::tr("[公告]") + (block ? block->title : QString()), sent);
}

} // namespace

void ChatBrowserActions::slotSend2Device()
{
    // Asked first, while sender() still names the menu or list that triggered the slot.
    const QTextBlock block = senderBlock();
    TxBlockData* data = TxBlockData::of(block);
    IMBusinessMngr* messaging = im();
    if (!data || !messaging)
        return;
    Orvan::RoomMsg msg;
    messaging->GetRoomMsg(data->msgId, msg);
    // The stored record's type decides, not the paragraph's kind.
    switch (msg.type) {
    case 1:
        if (IChatWnd* devices = openDevicesWindow())
            devices->sendMsg(1, {OrvanMsgBlock(QString::fromStdString(msg.text))}, std::string());
        return;
    // These types carry their content in the text, which is passed on unchanged with no message
    // blocks.
    case 2:
    case 6:
        if (IChatWnd* devices = openDevicesWindow())
            devices->sendMsg(msg.type, {}, msg.text);
        return;
    case 3:
    case 4:
        sendCard(*messaging, msg, dynamic_cast<const TxBlockCardData*>(data));
        return;
    // Files go through the file manager by message id and not through the window's sendMsg.
    case 5:
        sendFileToDevice(block);
        return;
    case 8:
        sendBulletin(*messaging, msg, dynamic_cast<const TxBlockBulletin*>(data));
        return;
    default:
        return;
    }
}

void ChatBrowserActions::sendFileToDevice(const QTextBlock& block)
{
    const auto* file = dynamic_cast<const TxBlockFileData*>(TxBlockData::of(block));
    QtOrvanClient* client = QtOrvanClient::instance();
    if (!file || !client || !client->FTMngr())
        return;
    if (!mayForward(*file, tr("文件夹不支持发送到手机。"), tr("超过1G的文件不支持发送到手机。")))
        return;
    std::vector<ForwardInfo> targets(1);
    // The single target is both request and answer: its id starts as the source message's, and the
    // new message's id and time are read from it after forwardFile.
    targets[0].roomId = devicesRoom();
    targets[0].roomType = Orvan::ROOM_TYPE_MYDEVICE;
    targets[0].msgId = file->msgId;
    const int result = client->FTMngr()->forwardFile(devicesRoom(), file->msgId, targets);
    // Any nonzero result is shown as a missing file, and neither window nor session is touched.
    if (result != 0) {
        tell(tr("此文件不存在，可能被删除或者被移动到其它位置。"));
        return;
    }
    const ForwardInfo& sent = targets[0];
    // A window opened now reads the new message from the store.
    if (auto* devices = dynamic_cast<IChatWnd*>(chatWndOfRoom(devicesRoom())))
        devices->insertRelayFileMsg(sent.msgId, file->path, sent.time, true);
    // Must follow the insertion above: opened earlier, the window would already have read the
    // message from the store and would then show it twice.
    openDeviceChat();
    updateDevicesSession(5, QString(), {sent.msgId, uint64_t(sent.time)});
}
