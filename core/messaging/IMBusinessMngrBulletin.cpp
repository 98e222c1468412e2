// Bulletins: every message kind posted to the bulletin room of an organisation group.
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperId.h"
#include "common/util/OHelperTime.h"
#include "core/base/LogWriter.h"
#include "core/base/ThreadPoolV2.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/CardConverter.h"
#include "core/messaging/IMSendWait_p.h"
#include "core/messaging/IMsgMngrPeers.h"
#include "core/messaging/UploadBulletinImgsTask.h"

// Posts bulletins to the room of an organisation group and returns the message id and time to the
// caller at once. Everything but html goes through SendToBulletin, which makes the room message,
// stores it, fills the wire data and then sends it, queues an upload or passes a file on. Html
// bulletins bypass that path: their id and time are fixed first, because images may have to be
// uploaded before StoreAndSendBulletin can store and send the page. Wire data is allocated by the
// sender and given up on the way, so it must not be read after the hand-over.
void IMBusinessMngr::FillBulletinFields(IMDataMsg* data, const std::string& msg_id, uint32_t group_id,
                                        const std::string& group_name)
{
    data->id = msg_id;
    data->type = "bulletin";
    data->groupId = group_id;
    data->to = GetBulletinRoomId(group_id);
    data->groupName = group_name;
    data->senderName = MyName();
}

// Takes over data, whose real type must match kind, since kind alone picks the branch and the
// cast. The returned id and time are those of the new room message even when storing or sending
// fails; a failed send is recorded on the message through FailOwnMsg.
IMBusinessMngr::SendResult IMBusinessMngr::SendToBulletin(uint32_t group_id, const std::string& group_name,
                                                          int32_t kind, const std::string& text,
                                                          IMDataMsg* data, uint32_t card_uid, int duration)
{
    Orvan::RoomMsg msg = NewOwnMsg(GetBulletinRoomId(group_id), kind, text);
    UpateRoomDataAtSend(msg.room_id, Orvan::ROOM_TYPE_BULLETIN);
    // Files leave before the common StoreOwnMsg call, as SendOwnFile gets both the message and the
    // wire data. The fields must be filled first, because data is out of this method's hands
    // afterwards.
    if (kind == 5) {
        auto* file = static_cast<IMFileData*>(data);
        FillBulletinFields(file, msg.id, group_id, group_name);
        SendOwnFile(msg, file, msg.room_id, text);
        return SendResult(msg.id, static_cast<uint64_t>(msg.time));
    }
    // Nothing goes out that could not be stored. No other owner has taken data yet, so it is
    // deleted here.
    if (!StoreOwnMsg(msg, msg.room_id)) {
        delete data;
        return SendResult(msg.id, static_cast<uint64_t>(msg.time));
    }
    // Only the two card kinds have a photo to copy. It is looked up by the card's uid and tied to
    // the new message id, which is why the other senders can pass 0 for card_uid.
    if (kind == 3 || kind == 4)
        CopyCardPhoto(card_uid, msg.id);
    FillBulletinFields(data, msg.id, group_id, group_name);
    // For images and audio, text is the local path, so the upload has to come before any send.
    if (kind == 6 || kind == 7) {
        QueueUpload(data, text, UploadUrl(kind, false), duration);
    } else {
        // The room id is copied because data belongs to SendIM from the next line on, and
        // FailOwnMsg still needs the id if the send fails.
        const std::string to = data->to;
        if (!SendIM(data, kWaitMs))
            FailOwnMsg(to, msg.id, Orvan::REQUEST_ERR);
    }
    return SendResult(msg.id, static_cast<uint64_t>(msg.time));
}

IMBusinessMngr::SendResult IMBusinessMngr::SendBulletinText(uint32_t group_id, const std::string& group_name,
                                                            const std::string& text)
{
    auto* data = new IMTextMsgData();
    data->body = text;
    return SendToBulletin(group_id, group_name, 1, text, data, 0, 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendBulletinExpression(uint32_t group_id,
                                                                  const std::string& group_name,
                                                                  const std::string& text)
{
    auto* data = new IMEmotionMsgData();
    data->emotionName = text;
    return SendToBulletin(group_id, group_name, 2, text, data, 0, 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendBulletinUserCard(uint32_t group_id,
                                                                const std::string& group_name,
                                                                const Orvan::UserCard& card)
{
    MsgDB* db = Db();
    // The message text holds only the card's row id, so a card stored as row 12 gives the text
    // "12". Without a database the id is 0 and the text "0".
    const int card_id = db ? db->AddUserCard(card) : 0;
    return SendToBulletin(group_id, group_name, 3, std::to_string(card_id),
                          CardConverter::NewUserCardData(card), card.uid, 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendBulletinOrgCard(uint32_t group_id,
                                                               const std::string& group_name,
                                                               const Orvan::OrgCard& card)
{
    // As with user cards, the row has to exist before the message, because its id becomes the
    // message text.
    MsgDB* db = Db();
    const int card_id = db ? db->AddOrgCard(card) : 0;
    return SendToBulletin(group_id, group_name, 4, std::to_string(card_id),
                          CardConverter::NewOrgCardData(card), card.uid, 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendBulletinImage(uint32_t group_id, const std::string& group_name,
                                                             const std::string& path)
{
    return SendToBulletin(group_id, group_name, 6, path, new IMImageData(), 0, 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendBulletinAudio(uint32_t group_id, const std::string& group_name,
                                                             const std::string& path, int duration)
{
    return SendToBulletin(group_id, group_name, 7, path, new IMAudioData(), 0, duration);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendBulletinFile(uint32_t group_id, const std::string& group_name,
                                                            const std::string& path)
{
    return SendToBulletin(group_id, group_name, 5, path, new IMFileData(), 0, 0);
}

IMBusinessMngr::SendResult IMBusinessMngr::SendBulletinHtml(uint32_t group_id,
                                                            const Orvan::BulletinMsgDetail& detail)
{
    // A page that cannot be encoded is neither stored nor sent as an empty bulletin.
    if (detail.html.find("</body>") == std::string::npos) {
        LogWriter::WriteError("Invalid bulletin html body without body tag.");
        return SendResult(std::string(), 0);
    }
    auto* data = new IMHtmlMsgData();
    data->timestamp = static_cast<uint64_t>(OHelper::GetServerTime());
    // The id is made here and not by NewOwnMsg, so that the caller, the wire data and the record
    // stored later share it.
    FillBulletinFields(data, OHelper::NewGuidString(), group_id, detail.groupname);
    data->title = detail.title;
    // Taken before data is handed over: both the upload task and StoreAndSendBulletin may be done
    // with it before this method returns.
    const SendResult result(data->id, data->timestamp);
    // With images the page is not stored yet when the caller gets its result; the task receives
    // everything needed to finish the job. Without images it is stored and sent right here.
    if (!detail.img_paths.empty()) {
        ThreadPoolV2::Instance().AddTask(new UploadBulletinImgsTask(this, data, UploadUrl(6, false), detail));
        return result;
    }
    StoreAndSendBulletin(data, detail, true);
    return result;
}

// Takes over data and reuses its id, time and room, so the record matches the result already
// returned by SendBulletinHtml. With send false the page is stored with read set to -1 and data is
// deleted unsent.
void IMBusinessMngr::StoreAndSendBulletin(IMHtmlMsgData* data, const Orvan::BulletinMsgDetail& detail,
                                          bool send)
{
    Orvan::RoomMsg msg;
    msg.id = data->id;
    msg.time = static_cast<int64_t>(data->timestamp);
    msg.room_id = data->to;
    msg.type = 8;
    msg.text = BulletinMsgDetail2HtmlCode(detail);
    msg.read = send ? -2 : -1;
    UpateRoomDataAtSend(msg.room_id, Orvan::ROOM_TYPE_BULLETIN);
    // StoreOwnMsg stands first in the condition so that the record is written even when send is
    // false.
    if (!StoreOwnMsg(msg, msg.room_id) || !send) {
        delete data;
        return;
    }
    // The wire carries the same encoded text that was stored, and ResendBulletinHtml decodes that
    // text again.
    data->file = msg.text;
    if (!SendIM(data, kWaitMs))
        FailOwnMsg(msg.room_id, msg.id, Orvan::REQUEST_ERR);
}

// Rebuilds the page from its stored text and posts it as a new bulletin with a new id and time. An
// empty id with time 0 means nothing was posted and the old record is still there.
IMBusinessMngr::SendResult IMBusinessMngr::ResendBulletinHtml(uint32_t group_id, const std::string& msg_id)
{
    MsgDB* db = Db();
    Orvan::RoomMsg msg;
    if (!db || !db->GetMsg(msg_id, msg))
        return SendResult(std::string(), 0);
    const Orvan::BulletinMsgDetail detail = HtmlCode2BulletinMsgDetail(msg.text);
    // Keep a stored bulletin that could not be posted again.
    if (detail.html.find("</body>") == std::string::npos)
        return SendResult(std::string(), 0);
    // The new post gets its own record, so keeping the old one would show the bulletin twice.
    // Deletion waits until the page has passed the same body check that SendBulletinHtml makes.
    db->DeleteMsg(msg_id);
    return SendBulletinHtml(group_id, detail);
}
