// Incoming IM data: the dispatch, incoming messages and the completion of own messages.
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperFile.h"
#include "common/util/OHelperString.h"
#include "common/util/OHelperTime.h"
#include "core/base/CurlTask.h"
#include "core/base/LogWriter.h"
#include "core/base/ModuleDBFatalError.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMJid.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMStateRecords.h"
#include "core/messaging/CardConverter.h"
#include "core/messaging/ConferenceAddress.h"
#include "core/messaging/IMsgMngrPeers.h"
#include "core/messaging/MsgOfflineCountEvent.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/RecvRemindMsgEvent.h"
#include "core/messaging/RoomIds.h"
#include "core/messaging/SafeFileName.h"

#include <cstdlib>
#include <ctime>

namespace {

// Room messages are taken only from the address form of their kind of room.
bool FromItsRoom(const IMDataMsg& data)
{
    if (data.type == "groupchat")
        return ConferenceAddress::IsRoom(data.from);
    if (data.type == "bulletin")
        return ConferenceAddress::IsBulletinRoom(data.from);
    // Other types have no fixed address form to test here, so they pass.
    return true;
}

// The server's acknowledgement of an own message, as the dispatch below routes it.
const IMDataMsg* OwnMsgAck(IMData* data)
{
    // These conditions mirror case 15000 in HandleIMData, where -1, 0 and 9 do not lead to
    // HandleMsgData. Change both places together, or other data would be collected as
    // acknowledgements.
    if (data->category != 15000 || data->subType == -1 || data->subType == 0 || data->subType == 9)
        return nullptr;
    const auto* msg = dynamic_cast<IMDataMsg*>(data);
    return msg && msg->type == "ack" ? msg : nullptr;
}

// Acknowledgements stored in one transaction at most; a longer run is stored in parts.
constexpr size_t kMaxAcksPerCommit = 200;

bool Download(const std::string& url, const std::string& path)
{
    // Path helpers such as AudioPath return an empty string when there is no data model; that case
    // ends here without a transfer.
    if (url.empty() || path.empty())
        return false;
    CurlTask task;
    task.SetDownload(path, url);
    return task.Run();
}

} // namespace

bool IMBusinessMngr::HandleIMData(IMData* data)
{
    if (!data)
        return false;
    // If Add does not take the acknowledgement, control falls through to the dispatch, and
    // HandleMsgAck reports it on its own.
    if (const IMDataMsg* ack = OwnMsgAck(data); ack && m_acks.Add(ack->to, ack->id)) {
        // At 200 entries the run is stored, but false keeps it open, so the next acknowledgement
        // starts a new part.
        if (m_acks.Size() >= kMaxAcksPerCommit)
            FinishAckRun(false);
        return true;
    }
    // Other data may read or change what the acknowledgements store.
    FinishAckRun(false);
    switch (data->category) {
    case 12000:
        return HandleOfflineData(dynamic_cast<IMDataOffline*>(data));
    case 14000:
        return HandleRoomData(dynamic_cast<IMDataRoom*>(data));
    case 15000:
        if (data->subType == -1)
            HandlePeerCallback(dynamic_cast<IMPeerCallbackData*>(data));
        else if (data->subType == 0)
            HandlePeerRead(dynamic_cast<IMPeerReadData*>(data));
        else if (data->subType != 9)
            return HandleMsgData(dynamic_cast<IMDataMsg*>(data));
        return true;
    case 19000:
        if (data->subType == 0)
            HandleP2PFTAsk(dynamic_cast<IMP2PFTAskData*>(data));
        else if (data->subType == 1)
            HandleP2PFTAnswer(dynamic_cast<IMP2PFTAnswerData*>(data));
        // The result tells whether the subtype is known, not whether the handler succeeded.
        return data->subType == 0 || data->subType == 1;
    case 20000:
        HandleGrpReadLst(dynamic_cast<IMGrpReadList*>(data));
        return true;
    case 21000:
        HandleGrpRead(dynamic_cast<IMRoomReadGrpMsgData*>(data));
        return true;
    default:
        return false;
    }
}

bool IMBusinessMngr::HandleMsgData(IMDataMsg* data)
{
    if (!data)
        return false;
    // Acknowledgements are taken out first, so the checks below see only failures and incoming
    // messages.
    if (data->type == "ack") {
        HandleMsgAck(data);
        return true;
    }
    if (data->errorCode != 0) {
        // No answer in time, or the server refused it: an own message failed.
        FailOwnMsg(data->to, data->id, ImErr2OrvanErr(data->errorCode));
        return true;
    }
    if (!FromItsRoom(*data)) {
        LogWriter::WriteWarning("IGNORED! " + data->type + " message " + data->id +
                                " not from its room: " + data->from);
        return false;
    }
    MsgDB* db = Db();
    if (!db)
        return false;
    // Besides repeats, this catches messages whose recall came first, since HandlePeerCallback has
    // stored a placeholder under their id.
    if (db->IsMsgExist(data->id)) {
        LogWriter::WriteWarning("IGNORED! Repeat MSG ID: " + data->id);
        return false;
    }
    // A live message gets the server time of its arrival, while an offline one keeps the time it
    // came with. This has to happen before ImMsg2RoomMsg copies the timestamp. The short sleep
    // lets the clock move on between messages handled in a row.
    if (!data->offline) {
        Sleep(1);
        data->timestamp = static_cast<uint64_t>(OHelper::GetServerTime());
    }
    Orvan::RoomMsg msg;
    msg.room_id = UpdateRoomData(data);
    ImMsg2RoomMsg(data, msg);
    msg.type = data->subType;
    // The static casts rely on subType matching the class of the record, so a new case must name
    // the class that is created for its number.
    switch (data->subType) {
    case 1:
        msg.text = static_cast<IMTextMsgData*>(data)->body;
        break;
    case 2:
        msg.text = static_cast<IMEmotionMsgData*>(data)->emotionName;
        break;
    case 3:
        msg.text = HandleUserCard(static_cast<IMUserCardData*>(data));
        break;
    case 4:
        msg.text = HandleOrgCard(static_cast<IMOrgCardData*>(data));
        break;
    case 5:
        // The text of a file message is the number NotifyFileManager returns, or -1 without peers.
        msg.text = std::to_string(
            m_peers ? m_peers->NotifyFileManager(static_cast<IMFileData*>(data)->file, data->id) : -1);
        break;
    case 6:
        // The local path goes into text and the remote address into url. The path is set even if
        // the download fails, so the file may not exist.
        msg.text = ImagePath(data->id, ".png");
        msg.url = HandleImageFile(static_cast<IMImageData*>(data));
        break;
    case 7:
        msg.text = AudioPath(data->id);
        msg.url = HandleAudioFile(static_cast<IMAudioData*>(data));
        break;
    case 8:
        msg.text = HandleBulletinHtml(static_cast<IMHtmlMsgData*>(data));
        break;
    case 10000: {
        msg.text = static_cast<IMReminderMsgData*>(data)->body;
        auto* event = new RecvRemindMsgEvent();
        event->from = data->from;
        Raise(event);
        break;
    }
    // An unlisted subtype is still stored, with its number as type and an empty text.
    default:
        break;
    }
    if (data->type == "masschat")
        msg.mass_uids = data->massUids;
    if (ProcessRoomMsg(msg, data->echo))
        return true;
    // Not acknowledged, the message stays with the server for the next offline list.
    data->ask = false;
    return false;
}

void IMBusinessMngr::BeginDataRun()
{
    // Opens a run in which HandleIMData gathers acknowledgements; EndDataRun must follow, as it
    // stores the remainder and closes the run.
    m_acks.Begin();
}

void IMBusinessMngr::EndDataRun()
{
    FinishAckRun(true);
}

void IMBusinessMngr::FinishAckRun(bool end)
{
    // Take hands over what was gathered, and end says whether the run closes too. An empty result
    // is normal, as HandleIMData calls this before any other data.
    const std::vector<AckRun::Ack> acks = m_acks.Take(end);
    if (!acks.empty())
        ReportAcks(acks);
}

void IMBusinessMngr::HandleMsgAck(IMDataMsg* data)
{
    ReportAcks({AckRun::Ack{data->to, data->id}});
}

void IMBusinessMngr::ReportAcks(const std::vector<AckRun::Ack>& acks)
{
    std::vector<std::string> ids;
    ids.reserve(acks.size());
    for (const AckRun::Ack& ack : acks)
        ids.push_back(ack.msg_id);
    // Starts as not shown for each entry, which is what the results carry when the store is
    // missing or throws.
    std::vector<bool> shown(acks.size(), false);
    if (MsgDB* db = Db()) {
        // A damaged store has been set aside and restored; the messages were sent all the same.
        // Own messages waiting to be stored take the read states along.
        try {
            shown = db->SetMsgsRead(ids, 0, [this] { return m_sendQueue->HasWaiting(); });
        } catch (const ModuleDBFatalError& error) {
            LogWriter::WriteError(std::string("Read state of acknowledged messages not stored: ") +
                                  error.what());
        }
    }
    // Entries are matched by index, so SetMsgsRead has to return one flag per id in the order of
    // ids. The result is OK even if the read state was not stored.
    for (size_t i = 0; i < acks.size(); ++i)
        RaiseSendResult(acks[i].room_id, acks[i].msg_id, Orvan::OK, shown[i]);
}

std::string IMBusinessMngr::SingleChatRoomOf(const std::string& address)
{
    return RoomIds::SingleChatRoomOf(address);
}

std::string IMBusinessMngr::RoomIdOfMsg(IMDataMsg* data)
{
    if (data->type == "chat")
        return SingleChatRoomOf(data->from);
    if (data->type == "masschat") {
        // The room id is made from a copy, so data->massUids stays as received for HandleMsgData,
        // which later puts it into the message.
        UidList uids = data->massUids;
        return MakeMassRoomId(uids);
    }
    return data->from;
}

std::string IMBusinessMngr::SenderOf(IMDataMsg* data)
{
    // Mass messages carry no sender child; their sender is the stanza's origin.
    return data->sender.empty() && data->type == "masschat" ? data->from : data->sender;
}

void IMBusinessMngr::ImMsg2RoomMsg(IMDataMsg* data, Orvan::RoomMsg& msg)
{
    msg.id = data->id;
    msg.time = static_cast<int64_t>(data->timestamp);
    // An echo is an own message: sender 0 marks it as such, which MayRecall relies on. In a single
    // chat data->from names the other party and so becomes the receiver.
    if (data->echo) {
        msg.from_uid = 0;
        msg.to_uid = data->type == "chat" ? ToUserId(data->from) : 0;
    } else {
        msg.from_uid = ToUserId(SenderOf(data));
        msg.to_uid = 0;
    }
    msg.at_uids = data->atUids;
    msg.at_names = data->atNames;
}

bool IMBusinessMngr::ProcessRoomMsg(Orvan::RoomMsg& msg, bool echo)
{
    MsgDB* db = Db();
    // Read before AddMsg, so this is the last time in the room without the new message.
    const int64_t newest = db ? db->GetRoomLastMsgTime(msg.room_id) : 0;
    if (!db || !db->AddMsg(msg)) {
        // Shown, but not kept: the event carries the failure.
        ++m_unstored;
        LogWriter::WriteError("Store message failed: " + msg.id);
        auto* event = new MsgRecvedLatestEvent();
        event->msg = msg;
        event->SetError(Orvan::WRITE_DB_FAILED);
        Raise(event);
        return false;
    }
    // A time before the login marks a message from the offline list, so the room's waiting count
    // goes down and is announced.
    if (msg.time < LoginTime()) {
        db->DecreaseOfflineUnreads(msg.room_id, echo);
        auto* event = new MsgOfflineCountEvent();
        event->room_id = msg.room_id;
        event->count = db->GetRoomOfflineMsgCount(msg.room_id);
        Raise(event);
        // Before the message, as for a new one: a session row made from an own
        // message of the batch takes the count, and with it the reminder, from here.
        if (!echo)
            RaiseUnreadCount(msg.room_id);
    } else {
        RaiseUnreadCount(msg.room_id);
    }
    // A late message is stored and counted but not announced as the latest. With newest at 1000, a
    // message of 900 stops here and one of 1000 goes on.
    if (msg.time < newest) {
        LogWriter::WriteInfor("NOT SEND: " + msg.id +
                              "\n         msg time: " + OHelper::FormatTimeMs(msg.time, true) +
                              "\nroom lastest time: " + OHelper::FormatTimeMs(newest, true));
        return true;
    }
    // For a room that is not active the unread count raised above is the only news; the message
    // itself stays in the store to be read from there.
    if (db->IsRoomActive(msg.room_id) != 1)
        return true;
    auto* event = new MsgRecvedLatestEvent();
    // In a group the sender's id is passed on to move the read mark. The read state is fetched
    // only if that gave a positive result, otherwise the event goes out without it.
    if (db->GetRoomType(msg.room_id) == Orvan::ROOM_TYPE_GROUPCHAT &&
        db->SetMyLatestRead(msg.room_id, msg.from_uid) > 0)
        db->GetMyMsgsReadState(msg.room_id, event->read_state);
    event->msg = msg;
    Raise(event);
    return true;
}

std::string IMBusinessMngr::HandleUserCard(IMUserCardData* data)
{
    const Orvan::UserCard card = CardConverter::ToUserCard(*data);
    // The photo is filed under the message id, not the card's. A failed download is not reported,
    // and the card is stored anyway.
    Download(card.photourl, ImagePath(data->id, ".png"));
    MsgDB* db = Db();
    // The message text is the number AddUserCard returns, or "0" without a store.
    return std::to_string(db ? db->AddUserCard(card) : 0);
}

std::string IMBusinessMngr::HandleOrgCard(IMOrgCardData* data)
{
    const Orvan::OrgCard card = CardConverter::ToOrgCard(*data);
    Download(card.photourl, ImagePath(data->id, ".png"));
    MsgDB* db = Db();
    return std::to_string(db ? db->AddOrgCard(card) : 0);
}

std::string IMBusinessMngr::HandleImageFile(IMImageData* data)
{
    std::string url = data->url;
    // For an original the changed address is used for the download and is also what the caller
    // stores as the message's url.
    if (data->isOriginal) {
        url = MakeBigImageUrl(url);
        Sleep(500);
    }
    const std::string path = ImagePath(data->id, ".png");
    // Three attempts at most, with a random wait after each failure, the last one included. The
    // call blocks meanwhile, and the address is returned even if no attempt succeeded.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (Download(url, path))
            break;
        Sleep(static_cast<int64_t>(OHelper::RandomBits(attempt)) * 1000);
    }
    return url;
}

std::string IMBusinessMngr::HandleAudioFile(IMAudioData* data)
{
    Download(data->url, AudioPath(data->id));
    return data->url;
}

std::string IMBusinessMngr::HandleBulletinHtml(IMHtmlMsgData* data)
{
    const Orvan::BulletinMsgDetail detail = HtmlCode2BulletinMsgDetail(data->file);
    for (const auto& image : detail.img_urls) {
        const std::string path = ImagePath(image.first, OHelper::GetFileExt(image.second));
        if (Download(image.second, path))
            continue;
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        // Drawn once per image, so its retries all wait the same time: r = 7 gives 7 % 5 = 2 and a
        // wait of 15000. The range is 5000 to 25000.
        const int r = std::rand();
        for (int retry = 0; retry < 3; ++retry) {
            Sleep(5000 + 5000 * (r % 5));
            if (Download(image.second, path))
                break;
        }
    }
    if (MsgDB* db = Db()) {
        // Each entry is copied, so SaveFileInfo works on its own object and detail stays
        // unchanged.
        for (Orvan::FileInfo file : detail.files)
            db->SaveFileInfo(file);
    }
    return data->file;
}

std::string IMBusinessMngr::AudioPath(const std::string& msg_id)
{
    OrvanDataModel* model = Model();
    // The message id passes through Stem before it becomes a file name. An empty result means
    // there is no model, and Download refuses it.
    return model ? model->GetAudioFilePath(SafeFileName::Stem(msg_id)) : std::string();
}
