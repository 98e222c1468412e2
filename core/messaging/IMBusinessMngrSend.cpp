// Sending messages to single chats, group chats, the own devices and customer service.
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperFile.h"
#include "common/util/OHelperId.h"
#include "common/util/OHelperTime.h"
#include "core/base/LogWriter.h"
#include "core/base/ModuleDBFatalError.h"
#include "core/base/ThreadPoolV2.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMJid.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/CardConverter.h"
#include "core/messaging/IMSendWait_p.h"
#include "core/messaging/IMsgMngrPeers.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/MsgRemovedEvent.h"
#include "core/messaging/UploadFileTask.h"

namespace {

// What the file manager answers when its parameter check refuses a send.
const int kFileParametersRefused = -2;

// Null means that the room kind has no plain chat type. Callers have to test for it:
// FillChatFields then leaves the type alone, and CreateIMFileData goes on to the mass and bulletin
// cases.
const char* ChatStanzaType(Orvan::ROOM_TYPE type)
{
    switch (type) {
    case Orvan::ROOM_TYPE_CHAT:
    case Orvan::ROOM_TYPE_MYDEVICE:
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        return "chat";
    case Orvan::ROOM_TYPE_GROUPCHAT:
        return "groupchat";
    default:
        return nullptr;
    }
}

} // namespace

// The id made here is used throughout a send: for the stored row, for the outgoing record and for
// the result given to the caller. That is how a later result finds its message. The time is server
// time, not the local clock.
Orvan::RoomMsg IMBusinessMngr::NewOwnMsg(const std::string& room_id, int32_t kind, const std::string& text)
{
    Orvan::RoomMsg msg;
    msg.id = OHelper::NewGuidString();
    msg.time = OHelper::GetServerTime();
    msg.room_id = room_id;
    msg.type = kind;
    msg.text = text;
    msg.read = -2;
    return msg;
}

// Uids and names are filled in step, so equal indexes belong to the same user. Rooms other than
// group chats keep both lists empty.
void IMBusinessMngr::FillAtLists(Orvan::ROOM_TYPE type, const UidList& at_uids, Orvan::RoomMsg& msg)
{
    if (type != Orvan::ROOM_TYPE_GROUPCHAT)
        return;
    for (uint32_t uid : at_uids) {
        msg.at_uids.push_back(uid);
        msg.at_names.push_back(GetNameOfUser(uid));
    }
}

// The record takes over the id of the message, and the room id becomes its address. The mention
// lists are copied only for group chats, so FillAtLists has to run before this.
void IMBusinessMngr::FillChatFields(IMDataMsg* data, const Orvan::RoomMsg& msg, Orvan::ROOM_TYPE type,
                                    const std::string& sender_name)
{
    data->id = msg.id;
    data->to = msg.room_id;
    if (const char* stanza_type = ChatStanzaType(type))
        data->type = stanza_type;
    if (type == Orvan::ROOM_TYPE_GROUPCHAT) {
        data->atUids = msg.at_uids;
        data->atNames = msg.at_names;
    }
    data->senderName = sender_name;
}

// A message must be stored before it may be sent. On false the failure has already been reported
// to the interface as WRITE_DB_FAILED, and the caller must neither send nor report again.
bool IMBusinessMngr::StoreOwnMsg(Orvan::RoomMsg& msg, const std::string& to)
{
    MsgDB* db = Db();
    if (db && db->AddMsg(msg))
        return true;
    LogWriter::WriteError("Store message failed, not sent: " + msg.id);
    RaiseSendResult(to, msg.id, Orvan::WRITE_DB_FAILED, false);
    return false;
}

IMBusinessMngr::SendResult IMBusinessMngr::StoreFileMsg(Orvan::RoomMsg& msg, Orvan::ROOM_TYPE type,
                                                        int file_id, const std::string& to)
{
    UpateRoomDataAtSend(msg.room_id, type);
    // A file message keeps the number of its transfer as text, for example "42". A negative number
    // is stored as well, so that the refused send stays visible and can be marked as failed right
    // after.
    msg.text = std::to_string(file_id);
    if (StoreOwnMsg(msg, to))
        EndRefusedFileSend(file_id, to, msg.id);
    return SendResult(msg.id, static_cast<uint64_t>(msg.time));
}

// Nothing is stored or sent here. The message and its record are queued, and the caller gets id
// and time at once. StoreOwnRun and SendStoredRun do the rest, so a failure shows up later as a
// send result and not in the return value. The queue item carries the record from here on.
IMBusinessMngr::SendResult IMBusinessMngr::SendToRoom(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                      int32_t kind, const std::string& text,
                                                      const UidList& at_uids, IMDataMsg* data,
                                                      uint32_t card_uid)
{
    Orvan::RoomMsg msg = NewOwnMsg(room_id, kind, text);
    FillAtLists(type, at_uids, msg);
    UpateRoomDataAtSend(room_id, type);
    // Has to be built before the push, because std::move leaves the id of the message unspecified.
    const SendResult sent(msg.id, static_cast<uint64_t>(msg.time));
    m_sendQueue->Push(SendQueue::Item{std::move(msg), data, type, card_uid});
    return sent;
}

void IMBusinessMngr::FlushSends()
{
    m_sendQueue->Drain();
}

// Stores a whole run with one database call and notes the outcome in each item. The buffer is a
// member that is reused between runs, so two runs must not be in here at the same time.
void IMBusinessMngr::StoreOwnRun(std::vector<SendQueue::Item>& run)
{
    std::vector<Orvan::RoomMsg>& msgs = m_runMsgs;
    msgs.clear();
    for (SendQueue::Item& item : run)
        msgs.push_back(std::move(item.msg));
    MsgDB* db = DbForSend();
    // Each entry starts as not stored. Without a database, or when AddMsgs throws before its
    // result is assigned, the run therefore counts as failed as a whole.
    std::vector<bool> stored(msgs.size(), false);
    if (db) {
        // A damaged store has been set aside and restored: the run was not stored.
        try {
            stored = db->AddMsgs(msgs);
        } catch (const ModuleDBFatalError& error) {
            LogWriter::WriteError(std::string("Store of own messages failed: ") + error.what());
        }
    }
    // The messages were moved out above and go back by index, since SendStoredRun needs their ids.
    // This relies on AddMsgs giving one flag per message in the same order.
    for (size_t i = 0; i < run.size(); ++i) {
        run[i].msg = std::move(msgs[i]);
        run[i].stored = stored[i];
    }
}

// Needs the flags that StoreOwnRun has set, and works through the items in their order in the run.
// One failed item does not hold up those behind it.
void IMBusinessMngr::SendStoredRun(std::vector<SendQueue::Item>& run)
{
    const std::string my_name = MyName();
    for (SendQueue::Item& item : run) {
        const Orvan::RoomMsg& msg = item.msg;
        IMDataMsg* data = item.data;
        if (!item.stored) {
            LogWriter::WriteError("Store message failed, not sent: " + msg.id);
            RaiseSendResult(msg.room_id, msg.id, Orvan::WRITE_DB_FAILED, false);
            // The record never reaches SendIM on this path, so it has to be freed here.
            delete data;
            continue;
        }
        // Kinds 3 and 4 are the user and organisation cards. The photo is copied only once the
        // message is stored, so a failed store leaves no picture behind.
        if (msg.type == 3 || msg.type == 4)
            CopyCardPhoto(item.card_uid, msg.id);
        FillChatFields(data, msg, item.type, my_name);
        // Copied out because the record must not be read once SendIM has it. The message id is
        // still at hand, as it belongs to the item.
        const std::string to = data->to;
        if (!SendIM(data, kWaitMs))
            FailOwnMsg(to, msg.id, Orvan::REQUEST_ERR);
    }
}

void IMBusinessMngr::CopyCardPhoto(uint32_t uid, const std::string& msg_id)
{
    OrvanDataModel* model = Model();
    if (!model)
        return;
    // The picture is filed under the message id and not under the uid, so the card of an old
    // message keeps the photo it was sent with.
    const std::string target = ImagePath(msg_id, ".png");
    if (!target.empty())
        OHelper::FileCopy(model->GetUserPhotoPath(uid), target);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendTextMsg(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                       const std::string& text, const UidList& at_uids)
{
    auto* data = new IMTextMsgData();
    data->body = text;
    // The last argument is the uid whose photo goes with a card; text, expression, reminder and
    // html messages pass 0.
    return SendToRoom(room_id, type, 1, text, at_uids, data, 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendExpressionMsg(const std::string& room_id,
                                                             Orvan::ROOM_TYPE type, const std::string& text,
                                                             const UidList& at_uids)
{
    auto* data = new IMEmotionMsgData();
    data->emotionName = text;
    return SendToRoom(room_id, type, 2, text, at_uids, data, 0);
}

// The card gets a row of its own and the message text holds only the number of that row, while the
// outgoing record carries the card itself. Without a database the number is 0.
IMBusinessMngr::SendResult IMBusinessMngr::SendUserCard(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                        const Orvan::UserCard& card, const UidList& at_uids)
{
    MsgDB* db = DbForSend();
    const int card_id = db ? db->AddUserCard(card) : 0;
    return SendToRoom(room_id, type, 3, std::to_string(card_id), at_uids,
                      CardConverter::NewUserCardData(card), card.uid);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendOrgCard(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                       const Orvan::OrgCard& card, const UidList& at_uids)
{
    MsgDB* db = DbForSend();
    const int card_id = db ? db->AddOrgCard(card) : 0;
    return SendToRoom(room_id, type, 4, std::to_string(card_id), at_uids, CardConverter::NewOrgCardData(card),
                      card.uid);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendReminderMsg(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                           const std::string& text, const UidList& at_uids)
{
    auto* data = new IMReminderMsgData();
    data->body = text;
    return SendToRoom(room_id, type, 10000, text, at_uids, data, 0);
}

// The html serves both as the content sent and as the text stored; only the title is parsed out of
// it. The forward fields are filled only for a uid other than 0.
IMBusinessMngr::SendResult IMBusinessMngr::SendHtml(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                    const std::string& html, uint32_t forward_uid)
{
    auto* data = new IMHtmlMsgData();
    data->title = HtmlCode2BulletinMsgDetail(html).title;
    data->file = html;
    if (forward_uid != 0) {
        data->forwardSource = forward_uid;
        data->forwardName = UserName(forward_uid);
    }
    return SendToRoom(room_id, type, 8, html, UidList(), data, 0);
}

std::string IMBusinessMngr::UploadUrl(int32_t kind, bool chat)
{
    if (!m_peers)
        return std::string();
    if (kind == 6)
        return chat ? m_peers->UploadImageUrlForChat() : m_peers->UploadImageUrl();
    return chat ? m_peers->UploadImageUrl() : m_peers->UploadAudioUrl();
}

void IMBusinessMngr::QueueUpload(IMDataMsg* data, const std::string& path, const std::string& url,
                                 int duration)
{
    auto* task = new UploadFileTask(this);
    // The place in the order is taken here, on the calling thread, and not when the task runs.
    // Tasks of the pool may start and finish in any order, but their places for one receiver
    // follow the order of the calls. The receiver must be filled in by then, and the order object
    // has to outlive the task.
    task->SetOrder(&m_uploadOrder, data->to, m_uploadOrder.Join(data->to));
    task->SetData(data, duration);
    task->SetUpload(path, url);
    ThreadPoolV2::Instance().AddTask(task);
}

// Media messages do not pass through the send queue. They are stored at once with the local path
// as text, and the upload task takes over the record. When the store fails the result still holds
// the id, which matches the failure already raised.
IMBusinessMngr::SendResult IMBusinessMngr::SendMediaToRoom(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                           int32_t kind, const std::string& path,
                                                           int duration, const UidList& at_uids)
{
    Orvan::RoomMsg msg = NewOwnMsg(room_id, kind, path);
    FillAtLists(type, at_uids, msg);
    UpateRoomDataAtSend(room_id, type);
    if (!StoreOwnMsg(msg, room_id))
        return SendResult(msg.id, static_cast<uint64_t>(msg.time));
    // The cast gives both branches one type; the conditional operator finds no common type for two
    // sibling pointers.
    IMDataMsg* data = kind == 6 ? static_cast<IMDataMsg*>(new IMImageData()) : new IMAudioData();
    FillChatFields(data, msg, type, MyName());
    QueueUpload(data, path, UploadUrl(kind, true), duration);
    return SendResult(msg.id, static_cast<uint64_t>(msg.time));
}

IMBusinessMngr::SendResult IMBusinessMngr::SendImageMsg(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                        const std::string& path, const UidList& at_uids)
{
    return SendMediaToRoom(room_id, type, 6, path, 0, at_uids);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendAudioMsg(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                        const std::string& path, int duration,
                                                        const UidList& at_uids)
{
    return SendMediaToRoom(room_id, type, 7, path, duration, at_uids);
}

// The path is only the first text of the message: SendOwnFile replaces it with the number of the
// transfer before storing. The message goes in by reference and the record is handed over there.
IMBusinessMngr::SendResult IMBusinessMngr::SendFile(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                    const std::string& path)
{
    Orvan::RoomMsg msg = NewOwnMsg(room_id, 5, path);
    auto* data = new IMFileData();
    FillChatFields(data, msg, type, MyName());
    data->atUids.clear();
    data->atNames.clear();
    UpateRoomDataAtSend(room_id, type);
    SendOwnFile(msg, data, room_id, path);
    return SendResult(msg.id, static_cast<uint64_t>(msg.time));
}

// For a transfer that already has its number. The message is stored but nothing is sent: the
// filled record goes back through the reference, and the caller has to see to it. It is set even
// when the store failed.
IMBusinessMngr::SendResult IMBusinessMngr::SendFile(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                    int file_id, IMFileData*& data)
{
    Orvan::RoomMsg msg = NewOwnMsg(room_id, 5, std::to_string(file_id));
    const SendResult result = StoreFileMsg(msg, type, file_id, room_id);
    data = new IMFileData();
    FillChatFields(data, msg, type, MyName());
    data->atUids.clear();
    data->atNames.clear();
    return result;
}

void IMBusinessMngr::SendOwnFile(Orvan::RoomMsg& msg, IMFileData* data, const std::string& to,
                                 const std::string& path)
{
    // The message can be stored only once the transfer has its number, so the file manager gets
    // this step as a callback. It captures locals by reference and must not be kept beyond the
    // call.
    const auto store = [&](int file_id) {
        msg.text = std::to_string(file_id);
        return StoreOwnMsg(msg, to);
    };
    const int file_id = m_peers ? m_peers->SendOfflineFile(data, msg.room_id, path, store) : -1;
    if (file_id >= 0)
        return;
    // A negative number means that the file manager did not take the record, so it is freed here.
    // The message is then stored with that number and reported as failed. Missing peers count as
    // -1 and end the same way.
    delete data;
    if (store(file_id))
        EndRefusedFileSend(file_id, to, msg.id);
}

void IMBusinessMngr::EndFailedFileUpload(const std::string& to, const std::string& msg_id)
{
    FailOwnMsg(to, msg_id, Orvan::FILE_TRANSFER_ERR);
}

// Does nothing for a number from 0 up. For example, -2 ends the message with PARAMETER_ERR, and -1
// ends it with FILE_TRANSFER_ERR.
void IMBusinessMngr::EndRefusedFileSend(int file_id, const std::string& to, const std::string& msg_id)
{
    if (file_id >= 0)
        return;
    FailOwnMsg(to, msg_id,
               file_id == kFileParametersRefused ? Orvan::PARAMETER_ERR : Orvan::FILE_TRANSFER_ERR);
}

// Rebuilds the outgoing record of a stored file message under its old id, so that results still
// match the row. Null means that the database, the message or its room was not found. The caller
// owns the record.
IMFileData* IMBusinessMngr::CreateIMFileData(const std::string& msg_id)
{
    MsgDB* db = Db();
    Orvan::RoomMsg msg;
    Orvan::RoomInfo room;
    if (!db || !db->GetMsg(msg_id, msg) || !db->GetRoomInfo(msg.room_id, room))
        return nullptr;
    auto* data = new IMFileData();
    data->id = msg_id;
    data->to = msg.room_id;
    const auto type = static_cast<Orvan::ROOM_TYPE>(room.type);
    if (const char* stanza_type = ChatStanzaType(type)) {
        data->type = stanza_type;
    } else if (type == Orvan::ROOM_TYPE_MASSCHAT) {
        // Mass and bulletin rooms need more than a type. The receivers of a mass message are read
        // from the members stored for the room now.
        FillMassFields(data, msg_id, db->GetRoomUsers(msg.room_id));
    } else if (type == Orvan::ROOM_TYPE_BULLETIN) {
        const uint32_t group_id = GetBulletinGroupId(msg.room_id);
        OrvanDataModel* model = Model();
        FillBulletinFields(data, msg_id, group_id, model ? model->GetUserDB().GetGroupName(group_id) : "");
    }
    data->senderName = MyName();
    return data;
}

IMBusinessMngr::SendResult IMBusinessMngr::SendP2PFile(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                       const std::string& path,
                                                       const OHelper::fs::stcFileInfo& info)
{
    Orvan::RoomMsg msg = NewOwnMsg(room_id, 5, path);
    auto* data = new IMP2PFTAskData();
    data->id = msg.id;
    data->to = room_id;
    data->time = OHelper::GetServerTime();
    data->peerName = MyName();
    const int file_id = m_peers ? m_peers->SendOnlineP2PFile(data, room_id, msg.id, path, info) : -1;
    // The file manager keeps the offer only when it takes the transfer.
    if (file_id < 0)
        delete data;
    // The order is the reverse of media messages: the offer comes first, because its number
    // becomes the stored text. A refused offer is stored too and then marked as failed.
    return StoreFileMsg(msg, type, file_id, room_id);
}

// Follows the same course as SendP2PFile, only without file information.
IMBusinessMngr::SendResult IMBusinessMngr::SendP2PFolder(const std::string& room_id, Orvan::ROOM_TYPE type,
                                                         const std::string& path)
{
    Orvan::RoomMsg msg = NewOwnMsg(room_id, 5, path);
    auto* data = new IMP2PFTAskData();
    data->id = msg.id;
    data->to = room_id;
    data->time = OHelper::GetServerTime();
    data->peerName = MyName();
    const int file_id = m_peers ? m_peers->SendOnlineP2PFolder(data, room_id, msg.id, path) : -1;
    // The file manager keeps the offer only when it takes the transfer.
    if (file_id < 0)
        delete data;
    return StoreFileMsg(msg, type, file_id, room_id);
}

// Asks the other side about a transfer under an id that the caller already has; no message is
// stored. The same id comes back even when the uid is 0 or the file is gone and nothing was sent.
IMBusinessMngr::SendResult IMBusinessMngr::SendP2PFTRequest(uint32_t uid, const std::string& trans_id,
                                                            const std::string& path)
{
    const uint64_t time = static_cast<uint64_t>(OHelper::GetServerTime());
    if (uid != 0 && OHelper::IsFileExist(path)) {
        auto* data = new IMP2PFTAskData();
        data->to = UidToJid(uid);
        data->transId = trans_id;
        SendIM(data, kWaitMs);
    }
    return SendResult(trans_id, time);
}

// Puts a local notice into the room; it is stored and shown but not sent to anyone. The event is
// raised even when the notice could not be stored.
std::string IMBusinessMngr::WriteEvent(const std::string& room_id, Orvan::ROOM_TYPE type,
                                       const std::string& text)
{
    // A group chat is left out, so a notice neither creates such a room nor switches it on again.
    if (type != Orvan::ROOM_TYPE_GROUPCHAT)
        UpateRoomDataAtSend(room_id, type);
    Orvan::RoomMsg msg = NewOwnMsg(room_id, 0, text);
    // Replaces the mark that NewOwnMsg gives to messages that are sent.
    msg.read = 1;
    if (MsgDB* db = Db())
        db->AddMsg(msg);
    auto* event = new MsgRecvedLatestEvent();
    event->msg = msg;
    Raise(event);
    return msg.id;
}

int IMBusinessMngr::RemoveRoomMsg(const Orvan::RoomMsg& msg)
{
    MsgDB* db = Db();
    const int removed = db ? db->DeleteMsg(msg.id) : 0;
    // A count above 0 also proves that there is a database, which the next line relies on. If
    // nothing was removed, the room figures stay as they are and no event is raised.
    if (removed <= 0)
        return removed;
    // The flag tells whether the message is newer than the login.
    db->UpdateRoomStat(msg, msg.time > LoginTime());
    auto* event = new MsgRemovedEvent();
    event->room_id = msg.room_id;
    event->msg_id = msg.id;
    Raise(event);
    return removed;
}

// Removes only the row. Unlike RemoveRoomMsg it neither updates the figures of the room nor raises
// an event.
void IMBusinessMngr::DeleteMsg(const std::string& msg_id)
{
    if (MsgDB* db = Db())
        db->DeleteMsg(msg_id);
}
