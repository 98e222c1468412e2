// Mass messages: one message to a set of users, stored in the room of that set.
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperTime.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMJid.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/CardConverter.h"
#include "core/messaging/IMSendWait_p.h"
#include "core/messaging/IMsgMngrPeers.h"

namespace {

// Sends one message to many users and reads such messages back. The set of recipients determines a
// local room, and MultiSend stores the message there while addressing the wire data to the common
// mass chat jid. The recipients are kept as the users of that room and not in the message itself,
// so the reading methods have to add them to each message they return. The public senders turn
// away an empty set and build the data for their kind before MultiSend takes it over.
const char kMassChat[] = "masschat";

// Each mass message with the recipients of its room.
std::vector<Orvan::RoomMsg> withRecipients(MsgDB& db, std::vector<Orvan::RoomMsg> msgs)
{
    // The recipients come from one lookup for each message, so the cost grows with the size of the
    // page.
    for (Orvan::RoomMsg& msg : msgs)
        msg.mass_uids = db.GetRoomUsers(msg.room_id);
    return msgs;
}

} // namespace

std::string IMBusinessMngr::GetRoomIdOfMassUids(UidList& uids)
{
    return MakeMassRoomId(uids);
}

// Needs the final message id, so it runs after NewOwnMsg. The jid is the same for every mass
// message; the actual recipients travel in massUids.
void IMBusinessMngr::FillMassFields(IMDataMsg* data, const std::string& msg_id, const UidList& uids)
{
    data->id = msg_id;
    data->type = kMassChat;
    data->to = GetMassChatJid();
    data->massUids = uids;
    // Names and uids are matched by position: for uids 7 and 9, massNames[0] belongs to 7 and
    // massNames[1] to 9. Clearing first keeps the two lists equally long.
    data->massNames.clear();
    for (uint32_t uid : uids)
        data->massNames.push_back(GetNameOfUser(uid));
    data->senderName = MyName();
}

// Takes over data, whose real type must match kind. The id and time are returned even if storing
// or sending fails, so a filled result does not prove delivery.
IMBusinessMngr::SendResult IMBusinessMngr::MultiSend(const UidList& uids, int32_t kind,
                                                     const std::string& text, IMDataMsg* data, int duration)
{
    // GetRoomIdOfMassUids takes its list by non-const reference, so it works on a copy. The
    // caller's own order is what gets stored and sent below.
    UidList sorted = uids;
    Orvan::RoomMsg msg = NewOwnMsg(GetRoomIdOfMassUids(sorted), kind, text);
    UpateRoomDataAtSend(msg.room_id, Orvan::ROOM_TYPE_MASSCHAT);
    MsgDB* db = Db();
    // The room's users are written before the message, since GetLastMultiSendMsg and
    // withRecipients read the recipients from there.
    if (db)
        db->ResetRoomUsers(msg.room_id, uids);
    FillMassFields(data, msg.id, uids);
    if (kind == 5) {
        // The file manager keeps the data and sends it once the upload is done.
        SendOwnFile(msg, static_cast<IMFileData*>(data), GetMassChatJid(), text);
        return SendResult(msg.id, static_cast<uint64_t>(msg.time));
    }
    // The message keeps the room of its recipients, while the second argument names the jid it is
    // sent to. If it cannot be stored, data is still owned here and must be deleted.
    if (!StoreOwnMsg(msg, GetMassChatJid())) {
        delete data;
        return SendResult(msg.id, static_cast<uint64_t>(msg.time));
    }
    if (kind == 6 || kind == 7) {
        QueueUpload(data, text, UploadUrl(kind, true), duration);
    } else {
        // Copied before SendIM takes data, for use by FailOwnMsg afterwards.
        const std::string to = data->to;
        if (!SendIM(data, kWaitMs))
            FailOwnMsg(to, msg.id, Orvan::REQUEST_ERR);
    }
    return SendResult(msg.id, static_cast<uint64_t>(msg.time));
}

IMBusinessMngr::SendResult IMBusinessMngr::MultiSendTextMsg(const UidList& uids, const std::string& text)
{
    // An empty id with time 0 tells the caller that nothing was created. The check precedes the
    // allocation, so there is no data to release.
    if (uids.empty())
        return SendResult(std::string(), 0);
    auto* data = new IMTextMsgData();
    data->body = text;
    return MultiSend(uids, 1, text, data, 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::MultiSendExpressionMsg(const UidList& uids,
                                                                  const std::string& text)
{
    if (uids.empty())
        return SendResult(std::string(), 0);
    auto* data = new IMEmotionMsgData();
    data->emotionName = text;
    return MultiSend(uids, 2, text, data, 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::MultiSendUserCard(const UidList& uids, const Orvan::UserCard& card)
{
    // Checked before AddUserCard, otherwise a send to nobody would leave a card row behind.
    if (uids.empty())
        return SendResult(std::string(), 0);
    MsgDB* db = Db();
    // The row id becomes the message text, and is 0 when there is no database.
    const int card_id = db ? db->AddUserCard(card) : 0;
    return MultiSend(uids, 3, std::to_string(card_id), CardConverter::NewUserCardData(card), 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::MultiSendOrgCard(const UidList& uids, const Orvan::OrgCard& card)
{
    if (uids.empty())
        return SendResult(std::string(), 0);
    MsgDB* db = Db();
    const int card_id = db ? db->AddOrgCard(card) : 0;
    return MultiSend(uids, 4, std::to_string(card_id), CardConverter::NewOrgCardData(card), 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::MultiSendImageMsg(const UidList& uids, const std::string& path)
{
    // For images, audio and files the text handed to MultiSend is the local path, which the upload
    // then reads.
    if (uids.empty())
        return SendResult(std::string(), 0);
    return MultiSend(uids, 6, path, new IMImageData(), 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::MultiSendAudioMsg(const UidList& uids, const std::string& path,
                                                             int duration)
{
    if (uids.empty())
        return SendResult(std::string(), 0);
    return MultiSend(uids, 7, path, new IMAudioData(), duration);
}

IMBusinessMngr::SendResult IMBusinessMngr::MultiSendFile(const UidList& uids, const std::string& path)
{
    if (uids.empty())
        return SendResult(std::string(), 0);
    return MultiSend(uids, 5, path, new IMFileData(), 0);
}

// On false, msg must not be used: either there is no database or the query gave no message. On
// true its recipients are filled in as well.
bool IMBusinessMngr::GetLastMultiSendMsg(Orvan::RoomMsg& msg)
{
    MsgDB* db = Db();
    if (!db || !db->GetLastMultiSendMsg(msg))
        return false;
    msg.mass_uids = db->GetRoomUsers(msg.room_id);
    return true;
}

std::vector<Orvan::RoomMsg> IMBusinessMngr::GetMultiSendMsgsOlderThanTime(uint64_t time, int count)
{
    MsgDB* db = Db();
    if (!db)
        return {};
    // Time 0 asks for the newest page, counted back from the current server time. Any other value
    // is used as the limit itself.
    const int64_t before = time == 0 ? OHelper::GetServerTime() : static_cast<int64_t>(time);
    return withRecipients(*db, db->GetMultiSendMsgsOlderThanTime(before, count));
}

std::vector<Orvan::RoomMsg> IMBusinessMngr::GetMultiSendMsgsOlderThanPlace(Orvan::MsgPlace& place, int count)
{
    MsgDB* db = Db();
    if (!db)
        return {};
    // Pages from a given place and not from a time; there is no start value with a special meaning
    // as in the time variant.
    return withRecipients(*db, db->GetMultiSendMsgsOlderThanPlace(place, count));
}
