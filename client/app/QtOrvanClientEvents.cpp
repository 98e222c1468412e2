// QtOrvanClient::NotifyEvent: from core events to the bridge's signals.
#include "client/app/QtOrvanClient.h"
#include "common/util/OHelperTime.h"

#include "core/client/FriendChangedEvent.h"
#include "core/client/FriendInviteDelEvent.h"
#include "core/client/FriendInviteEvent.h"
#include "core/client/FriendSignatureChangedEvent.h"
#include "core/client/OfflineEvent.h"
#include "core/client/OrgChangedEvent.h"
#include "core/client/OrgInviteEvent.h"
#include "core/client/UserInfoUpdateEvent.h"
#include "core/client/UserNameChangedEvent.h"
#include "core/client/UserPhotoUpdateEvent.h"
#include "core/client/UserStatusEvent.h"
#include "core/filetransfer/FileEvent.h"
#include "core/litework/LiteWorkFirstImgDownOkEvent.h"
#include "core/litework/LiteWorkReplyUpImgEvent.h"
#include "core/litework/LiteWorkSendEvent.h"
#include "core/litework/LwPostResultEvent.h"
#include "core/litework/LwPullLogTplResultEvent.h"
#include "core/litework/LwReadSyncEvent.h"
#include "core/litework/LwReplyReadResultEvent.h"
#include "core/litework/LwWorReadResultEvent.h"
#include "core/litework/PullLiteWorkCloseEvent.h"
#include "core/litework/PullLiteWorkEvent.h"
#include "core/litework/PullReplyEvent.h"
#include "core/litework/ReplyImgLoadOkEvent.h"
#include "core/messaging/ImagesUploadReportEvent.h"
#include "core/messaging/MsgCallbackEvent.h"
#include "core/messaging/MsgOfflineCountEvent.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/MsgRemovedEvent.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "core/messaging/RecvRemindMsgEvent.h"
#include "core/messaging/RoomActiveEvent.h"
#include "core/messaging/RoomAlertEvent.h"
#include "core/messaging/RoomCreateEvent.h"
#include "core/messaging/RoomMemberChangedEvent.h"
#include "core/messaging/RoomNameChangedEvent.h"
#include "core/messaging/TopicChangedEvent.h"

#include <cstdint>

namespace {

// The highest event type NotifyEvent still hands on. With 51 here, an event of type 52 reaches no
// emit function and is only freed, so a new type beyond it needs this number raised as well as a
// case below.
const int kLastType = 51;

// Calls send with the event as E when it is one; nothing otherwise.
template <typename E, typename Send> void as(OrvanEvent* event, Send send)
{
    // The case label picks E and the cast confirms it. An event of another class emits nothing and
    // is still freed by NotifyEvent. The callback runs before this returns, which is why the
    // lambdas below can capture by reference.
    if (auto* typed = dynamic_cast<E*>(event))
        send(*typed);
}

// Relies on the core numbering its changes as Orvan::DATA_CHANGE_TYPE does, since the number
// passes through unchanged.
Orvan::DATA_CHANGE_TYPE changeType(int32_t change)
{
    return static_cast<Orvan::DATA_CHANGE_TYPE>(change);
}

// The peer of a friend add or remove result travels as the data pointer's value.
uint dataUid(const OrvanEvent& event)
{
    // The pointer is never followed: its value is the number itself. A data pointer of 0x2A gives
    // the uid 42. Going through uintptr_t first lets a 64-bit pointer be narrowed to the 32-bit
    // uint.
    return static_cast<uint>(reinterpret_cast<uintptr_t>(event.Data()));
}

// Copies the uids into the element type the signals use. Order and duplicates are kept, and an
// empty list stays empty.
std::vector<uint> uidList(const std::vector<uint32_t>& uids)
{
    return std::vector<uint>(uids.begin(), uids.end());
}

// Handles the types up to USER_STATUS. The result signals go out for failures as well as
// successes, so a receiver has to look at the error first. A type without a case here emits
// nothing.
void emitAccountEvent(QtOrvanClient& c, OrvanEvent* e)
{
    const int error = e->ErrorCode();
    switch (e->Type()) {
    case OrvanEvent::SIGNUP_RESULT:
        emit c.signUp(error);
        break;
    case OrvanEvent::LOGIN_RESULT:
        // The GUI's copy of the utility library keeps a server clock of its
        // own: it follows the core's, set from the login reply.
        if (error == 0 && c.GetLoginTime() > 0)
            OHelper::SetServerTime(c.GetLoginTime());
        // Comes after the clock is set, so a directly connected slot already reads the new server
        // time. A failed login, or a login time of 0, leaves the clock as it was but is still
        // reported.
        emit c.login(error);
        break;
    case OrvanEvent::SESSION_OFFLINE:
        // The signal carries the event's own reason, not the error code read above.
        as<OfflineEvent>(e, [&](OfflineEvent& x) { emit c.offline(x.reason); });
        break;
    case OrvanEvent::SESSION_ONLINE:
        emit c.online();
        break;
    case OrvanEvent::SET_SIGNATURE_RESULT:
        emit c.setSignature(error);
        break;
    case OrvanEvent::SET_PHOTO_RESULT:
        emit c.setMyPhoto(error);
        break;
    case OrvanEvent::USER_INFO_UPDATE:
        // The info goes out together with the error, so an update that failed arrives through the
        // same signal as one that succeeded.
        as<UserInfoUpdateEvent>(e, [&](UserInfoUpdateEvent& x) { emit c.userInfoUpdate(x.info, error); });
        break;
    case OrvanEvent::USER_PHOTO_UPDATE:
        as<UserPhotoUpdateEvent>(e, [&](UserPhotoUpdateEvent& x) { emit c.userPhotoUpdate(x.uid, error); });
        break;
    case OrvanEvent::USER_NAME_CHANGED:
        as<UserNameChangedEvent>(e, [&](UserNameChangedEvent& x) { emit c.userNameChanged(x.uid, x.name); });
        break;
    case OrvanEvent::USER_STATUS:
        as<UserStatusEvent>(e, [&](UserStatusEvent& x) { emit c.userStatus(x.uid, x.pc, x.phone); });
        break;
    }
}

// Handles friends and organisations, the types after USER_STATUS up to ORG_INVITE. Of these
// signals only the add and remove results carry the error code.
void emitContactEvent(QtOrvanClient& c, OrvanEvent* e)
{
    const int error = e->ErrorCode();
    switch (e->Type()) {
    case OrvanEvent::FRIEND_CHANGED:
        as<FriendChangedEvent>(
            e, [&](FriendChangedEvent& x) { emit c.friendChanged(changeType(x.change), x.info, false); });
        break;
    case OrvanEvent::FRIEND_SIGNATURE_CHANGED:
        // Reuses friendChanged with a record in which only uid and signature are filled. The last
        // argument is true here and false for FRIEND_CHANGED, so a receiver can tell the partial
        // record apart and must not overwrite the friend's other fields from it.
        as<FriendSignatureChangedEvent>(e, [&](FriendSignatureChangedEvent& x) {
            Orvan::FriendInfo info;
            info.uid = x.uid;
            info.signature = x.signature;
            emit c.friendChanged(Orvan::DATA_CHANGED, info, true);
        });
        break;
    case OrvanEvent::ADD_FRIEND_RESULT:
        // Read straight from the base event with no cast to a derived class, so the signal goes
        // out whatever class the event has.
        emit c.friendAddResult(dataUid(*e), error);
        break;
    case OrvanEvent::REMOVE_FRIEND_RESULT:
        emit c.friendRemoveResult(dataUid(*e), error);
        break;
    case OrvanEvent::FRIEND_INVITE:
        as<FriendInviteEvent>(e, [&](FriendInviteEvent& x) { emit c.friendInvite(x.invite); });
        break;
    case OrvanEvent::FRIEND_INVITE_DEL:
        as<FriendInviteDelEvent>(e,
                                 [&](FriendInviteDelEvent& x) { emit c.friendInviteDel(uidList(x.uids)); });
        break;
    case OrvanEvent::ORG_CHANGED:
        as<OrgChangedEvent>(e,
                            [&](OrgChangedEvent& x) { emit c.orgChanged(x.change, x.root_grpid, x.name); });
        break;
    case OrvanEvent::ORG_INVITE:
        as<OrgInviteEvent>(e, [&](OrgInviteEvent& x) { emit c.orgInvite(x.invite); });
        break;
    }
}

// Handles the types after ORG_INVITE up to ROOM_MEMBER_CHANGED. The error is forwarded only for
// room creation and member changes.
void emitRoomEvent(QtOrvanClient& c, OrvanEvent* e)
{
    const Orvan::ERROR_CODE error = e->ErrorCode();
    switch (e->Type()) {
    case OrvanEvent::ROOM_CREATE:
        // A failed creation uses the same signal. The event's request_id goes along with the error
        // and the room id, so a receiver can tell which request was answered.
        as<RoomCreateEvent>(e,
                            [&](RoomCreateEvent& x) { emit c.roomCreate(error, x.room_id, x.request_id); });
        break;
    case OrvanEvent::ROOM_NAME_CHANGED:
        as<RoomNameChangedEvent>(
            e, [&](RoomNameChangedEvent& x) { emit c.roomNameChanged(x.room_id, x.name, x.operator_uid); });
        break;
    case OrvanEvent::ROOM_ACTIVE:
        as<RoomActiveEvent>(e, [&](RoomActiveEvent& x) { emit c.roomActive(x.room_id, x.active); });
        break;
    case OrvanEvent::ROOM_ALERT:
        as<RoomAlertEvent>(e, [&](RoomAlertEvent& x) { emit c.roomAlert(x.room_id, x.alert, x.vibrate); });
        break;
    case OrvanEvent::ROOM_MEMBER_CHANGED:
        // One signal covers the whole batch: the kind of change applies to each uid in the list,
        // and operator_uid is passed separately from them.
        as<RoomMemberChangedEvent>(e, [&](RoomMemberChangedEvent& x) {
            emit c.roomMemberChanged(changeType(x.change), x.room_id, uidList(x.uids), x.operator_uid, error);
        });
        break;
    }
}

// The room type decides which field counts. Type 1 reports msg_id through msgSentLastRead, type 2
// reports read_state through msgSentGrpRead, and another type emits nothing. For type 2 the msg_id
// is therefore not passed on.
void emitSentRead(QtOrvanClient& c, MsgSentReadEvent& x)
{
    if (x.room_type == 1)
        emit c.msgSentLastRead(x.room_id, x.msg_id);
    else if (x.room_type == 2)
        emit c.msgSentGrpRead(x.room_id, x.read_state);
}

// Handles the types up to MSG_REMOVED plus RECV_REMIND_MSG and ROOM_TOPIC_CHANGED, which
// NotifyEvent routes here by name. The error matters only for a received message and for a send
// result.
void emitMessageEvent(QtOrvanClient& c, OrvanEvent* e)
{
    const Orvan::ERROR_CODE error = e->ErrorCode();
    switch (e->Type()) {
    case OrvanEvent::MSG_RECVED_LATEST:
        // One message gives two signals, the plain one first and then the one with the read state,
        // so a slot connected to both handles it twice. With WRITE_DB_FAILED a third,
        // msgNotStored, follows; the message is still delivered to the first two.
        as<MsgRecvedLatestEvent>(e, [&](MsgRecvedLatestEvent& x) {
            emit c.msgRecvedLatest(x.msg);
            emit c.msgRecvedLatest_GrpRd(x.msg, x.read_state);
            if (error == Orvan::WRITE_DB_FAILED)
                emit c.msgNotStored(x.msg);
        });
        break;
    case OrvanEvent::MSG_UNREAD_COUNT:
        // Carries only the room, so a receiver that wants the number has to ask for it itself.
        as<MsgUnreadCountEvent>(e, [&](MsgUnreadCountEvent& x) { emit c.msgRecvedUnreadCount(x.room_id); });
        break;
    case OrvanEvent::MSG_SEND_RESULT:
        as<MsgSendResultEvent>(e, [&](MsgSendResultEvent& x) {
            emit c.msgSendResult(x.room_id, x.msg_id, x.show_grp_read, error);
        });
        break;
    case OrvanEvent::MSG_SENT_READ:
        as<MsgSentReadEvent>(e, [&](MsgSentReadEvent& x) { emitSentRead(c, x); });
        break;
    case OrvanEvent::MSG_CALLBACK:
        as<MsgCallbackEvent>(
            e, [&](MsgCallbackEvent& x) { emit c.msgCallback(x.room_id, x.msg_id, x.sender_uid); });
        break;
    case OrvanEvent::IMAGES_UPLOAD_REPORT:
        as<ImagesUploadReportEvent>(e, [&](ImagesUploadReportEvent& x) {
            // The total comes before the number done: two of five images uploaded arrive as 5, 2.
            emit c.imagesUploadReport(x.room_id, x.msg_id, x.total, x.done);
        });
        break;
    case OrvanEvent::MSG_OFFLINE_COUNT:
        as<MsgOfflineCountEvent>(
            e, [&](MsgOfflineCountEvent& x) { emit c.msgOfflineCount(x.room_id, x.count); });
        break;
    case OrvanEvent::MSG_REMOVED:
        as<MsgRemovedEvent>(e, [&](MsgRemovedEvent& x) { emit c.msgRemoved(x.room_id, x.msg_id); });
        break;
    case OrvanEvent::RECV_REMIND_MSG:
        as<RecvRemindMsgEvent>(e, [&](RecvRemindMsgEvent& x) { emit c.remindMsg(x.from); });
        break;
    case OrvanEvent::ROOM_TOPIC_CHANGED:
        as<TopicChangedEvent>(e, [&](TopicChangedEvent& x) { emit c.topicChanged(x.body); });
        break;
    }
}

// Handles file state and the P2P transfers. The event's error code is not read here; what a
// receiver learns is in the info objects passed along.
void emitTransferEvent(QtOrvanClient& c, OrvanEvent* e)
{
    switch (e->Type()) {
    case OrvanEvent::FILE_STATE:
        as<FileEvent>(e, [&](FileEvent& x) {
            // Both parts of the file information come from the same event, so a receiver gets them
            // together in one signal.
            emit c.fileStatusReport(x.getOfflineFileEventInfo(), x.getOfflineFileEventInfoExt());
        });
        break;
    case OrvanEvent::P2P_FT_SEND:
        as<P2PFtSendEvent>(e, [&](P2PFtSendEvent& x) { emit c.p2pFtSend(x.room_id, x.info); });
        break;
    case OrvanEvent::P2P_FT_RECV:
        as<P2PFtRecvEvent>(e, [&](P2PFtRecvEvent& x) { emit c.p2pFtRecv(x.room_id, x.info); });
        break;
    }
}

// 100 for a work without images, else the whole-number share of those uploaded.
double sendProgress(const LiteWorkSendEvent& x)
{
    return x.total == 0 ? 100.0 : static_cast<double>(x.current / x.total);
}

// Handles posting works and their images, up to LITEWORK_REPLY_IMG_DOWN. Only the send and the
// reply image upload forward the error code.
void emitWorkSendEvent(QtOrvanClient& c, OrvanEvent* e)
{
    const int error = e->ErrorCode();
    switch (e->Type()) {
    case OrvanEvent::LITEWORK_SEND:
        as<LiteWorkSendEvent>(
            e, [&](LiteWorkSendEvent& x) { emit c.LiteWorkSendHasImge(error, sendProgress(x), x.work); });
        break;
    case OrvanEvent::LITEWORK_FIRST_IMG_DOWN_OK:
        as<LiteWorkFirstImgDownOkEvent>(
            e, [&](LiteWorkFirstImgDownOkEvent& x) { emit c.LiteWorkDownloadFirstImgeOk(x.workid, x.path); });
        break;
    case OrvanEvent::LW_POST_RESULT:
        // The outcome is the event's own result field, not its error code. Both myworkid and
        // workid are passed, in that order.
        as<LwPostResultEvent>(
            e, [&](LwPostResultEvent& x) { emit c.LiteWorkPostResult(x.myworkid, x.workid, x.result); });
        break;
    case OrvanEvent::LITEWORK_REPLY_UP_IMG:
        as<LiteWorkReplyUpImgEvent>(e, [&](LiteWorkReplyUpImgEvent& x) {
            emit c.LiteWorkReplyImgUp(error, x.localpath, x.url, x.cachepath);
        });
        break;
    case OrvanEvent::LITEWORK_REPLY_IMG_DOWN:
        // The path comes before the url here, while the upload signal above has the url between
        // its two paths. These arguments are easily swapped when connecting a slot.
        as<ReplyImgLoadOkEvent>(
            e, [&](ReplyImgLoadOkEvent& x) { emit c.LiteWorkReplyDownloadImgeOk(x.path, x.url); });
        break;
    }
}

// Handles the remaining types up to kLastType. The error is forwarded only with PULL_REPLY.
void emitWorkPullEvent(QtOrvanClient& c, OrvanEvent* e)
{
    const Orvan::ERROR_CODE error = e->ErrorCode();
    switch (e->Type()) {
    case OrvanEvent::PULL_LITEWORK:
        as<PullLiteWorkEvent>(e, [&](PullLiteWorkEvent& x) {
            // The four lists of one pull go out in a single signal, so a receiver can apply new,
            // changed, hidden and removed works in one step.
            emit c.LiteWorkPullResult(x.works, x.changedworks, x.hiddenworks, x.removedworks);
        });
        break;
    case OrvanEvent::PULL_REPLY:
        as<PullReplyEvent>(e, [&](PullReplyEvent& x) {
            emit c.LwPullReplyResult(x.reqid, x.workid, x.pulltype, x.replyids, x.removedreplyids, error);
        });
        break;
    case OrvanEvent::LW_READ_SYNC:
        as<LwReadSyncEvent>(
            e, [&](LwReadSyncEvent& x) { emit c.LwReadSyncResult(x.lwtype, x.workid, x.replyid); });
        break;
    case OrvanEvent::PULL_LITEWORK_CLOSE:
        as<PullLiteWorkCloseEvent>(e,
                                   [&](PullLiteWorkCloseEvent& x) { emit c.LiteWorkCloseResult(x.workid); });
        break;
    case OrvanEvent::LW_REPLY_READ_RESULT:
        as<LwReplyReadResultEvent>(
            e, [&](LwReplyReadResultEvent& x) { emit c.LwPostReadResult(x.workid, x.replyid); });
        break;
    case OrvanEvent::LW_PULL_LOG_TPL_RESULT:
        // The signal has no arguments, but the event must still be of the expected class for it to
        // be emitted.
        as<LwPullLogTplResultEvent>(e, [&](LwPullLogTplResultEvent&) { emit c.LwPullLogTplResult(); });
        break;
    case OrvanEvent::LW_WORK_READ_RESULT:
        as<LwWorReadResultEvent>(e, [&](LwWorReadResultEvent& x) {
            emit c.LwWorkReadMemberResult(x.workid, uidList(x.readuids));
        });
        break;
    }
}

} // namespace

// Takes over the event: the caller must not use it after this returns. Signals are emitted in the
// calling thread; with Qt's default connections, slots of objects living in another thread are
// queued with copies of the arguments, so they can run after the event is gone.
void QtOrvanClient::NotifyEvent(OrvanEvent* event)
{
    if (!event)
        return;
    // Negative types compare as large unsigned numbers and are only freed.
    const unsigned type = static_cast<unsigned>(event->Type());
    // Each test relies on the ones before it having failed and on the order of the enum.
    // ORG_INVITE, for example, lies above USER_STATUS and so reaches emitContactEvent. Moving an
    // enumerator or swapping two tests sends an event to a function whose switch has no case for
    // it, and its signal is lost. The two types tested by name must stay ahead of the later ranges
    // to reach emitMessageEvent.
    if (type <= OrvanEvent::USER_STATUS)
        emitAccountEvent(*this, event);
    else if (type <= OrvanEvent::ORG_INVITE)
        emitContactEvent(*this, event);
    else if (type <= OrvanEvent::ROOM_MEMBER_CHANGED)
        emitRoomEvent(*this, event);
    else if (type <= OrvanEvent::MSG_REMOVED || type == OrvanEvent::RECV_REMIND_MSG ||
             type == OrvanEvent::ROOM_TOPIC_CHANGED)
        emitMessageEvent(*this, event);
    else if (type <= OrvanEvent::P2P_FT_RECV)
        emitTransferEvent(*this, event);
    else if (type <= OrvanEvent::LITEWORK_REPLY_IMG_DOWN)
        emitWorkSendEvent(*this, event);
    else if (type <= static_cast<unsigned>(kLastType))
        emitWorkPullEvent(*this, event);
    // Reached by handled and unhandled types alike, and only after the emits, because the lambdas
    // read the event's fields.
    event->Delete();
}
