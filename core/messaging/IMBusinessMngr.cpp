/*
 * Sets up the messaging manager and gives its other methods their access to the store, the data
 * model, the IM session and the GUI events. Construction registers it with the IM client and ties
 * its send queue to StoreOwnRun, which stores a run, and SendStoredRun, which sends it. Store
 * access comes in two forms: Db first waits for what the calling thread has queued, DbForSend does
 * not. Outgoing data passes through SendIM and events through Raise, while room id and bulletin
 * HTML calls are forwarded to RoomIds and BulletinHtmlCodec.
 */
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperTime.h"
#include "core/base/LogWriter.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMClient.h"
#include "core/im/IMJid.h"
#include "core/im/StanzaText.h"
#include "core/messaging/BulletinHtmlCodec.h"
#include "core/messaging/IMsgMngrPeers.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"
#include "core/messaging/RoomIds.h"
#include "core/messaging/SafeFileName.h"

#include <chrono>
#include <thread>

namespace {

const int kCategories[] = {12000, 14000, 15000, 20000, 21000, 19000};

} // namespace

// Both callbacks capture this. The queue is the last member declared, so the other members are
// already constructed when a callback can first run; a member placed after it would lose that
// guarantee.
IMBusinessMngr::IMBusinessMngr(OrvanClient* client)
    : BusinessMngr(client), m_sendQueue(std::make_unique<SendQueue>(
                                [this](std::vector<SendQueue::Item>& run) { StoreOwnRun(run); },
                                [this](std::vector<SendQueue::Item>& run) { SendStoredRun(run); }))
{
    for (int category : kCategories)
        IMClient::Instance()->RegisterHandler(category, this);
}

IMBusinessMngr::~IMBusinessMngr() = default;

void IMBusinessMngr::SetPeers(IMsgMngrPeers* peers)
{
    m_peers = peers;
}

// Passing null brings back the real wait in Sleep.
void IMBusinessMngr::SetSleeper(Sleeper sleeper)
{
    m_sleeper = sleeper;
}

void IMBusinessMngr::SetIMSender(IMSender sender)
{
    m_sender = std::move(sender);
}

void IMBusinessMngr::SetReplyWaitMs(int wait_ms)
{
    m_replyWaitMs = wait_ms;
}

void IMBusinessMngr::SetDataModel(OrvanDataModel* model)
{
    m_model = model;
}

// The model set through SetDataModel wins over the client's. The result can be null, which is why
// each caller here tests it and falls back to null, 0 or an empty string.
OrvanDataModel* IMBusinessMngr::Model()
{
    return m_model ? m_model : DataModel();
}

// Room kinds and room ids.

const char* IMBusinessMngr::RoomType2Str(Orvan::ROOM_TYPE type)
{
    return RoomIds::RoomType2Str(type);
}

Orvan::ROOM_TYPE IMBusinessMngr::Str2RoomType(const std::string& stanza_type, const std::string& peer)
{
    return RoomIds::Str2RoomType(stanza_type, peer);
}

std::string IMBusinessMngr::GetRoomIdForSingleChat(uint32_t uid)
{
    return UidToJid(uid);
}

uint32_t IMBusinessMngr::GetSingleChatToUserId(const std::string& room_id)
{
    return RoomIds::GetSingleChatToUserId(room_id);
}

// Not static like its neighbours because RoomIds needs the own user id to interpret the address;
// without a data model that id is passed as 0.
uint32_t IMBusinessMngr::ToUserId(const std::string& jid)
{
    return RoomIds::ToUserId(jid, MyUid());
}

std::string IMBusinessMngr::GetBulletinRoomId(uint32_t group_id)
{
    return IdToBulletinJid(group_id);
}

uint32_t IMBusinessMngr::GetBulletinGroupId(const std::string& room_id)
{
    return JidNodeToUid(room_id);
}

std::string IMBusinessMngr::MakeBigImageUrl(const std::string& url)
{
    return RoomIds::MakeBigImageUrl(url);
}

const char* IMBusinessMngr::GetMyDeviceRoom()
{
    return RoomIds::MyDeviceRoom().c_str();
}

const char* IMBusinessMngr::GetCustomerService()
{
    return RoomIds::CustomerService().c_str();
}

uint32_t IMBusinessMngr::GetCustomerServiceId()
{
    return RoomIds::kCustomerServiceId;
}

const char* IMBusinessMngr::GetMassChatJid()
{
    return RoomIds::MassChat().c_str();
}

const char* IMBusinessMngr::GetAllRoomJid()
{
    return RoomIds::AllRooms().c_str();
}

// Neighbours.

MsgDB* IMBusinessMngr::Db()
{
    // What this thread sent is in the store before it reads or changes it.
    m_sendQueue->WaitForThisThread();
    return DbForSend();
}

// Does not wait for the send queue, so messages this thread has just queued may not be in the
// store yet. Returns null when there is no data model.
MsgDB* IMBusinessMngr::DbForSend()
{
    OrvanDataModel* model = Model();
    return model ? &model->GetMsgDB() : nullptr;
}

uint32_t IMBusinessMngr::MyUid()
{
    OrvanDataModel* model = Model();
    return model ? model->GetCurrentUid() : 0;
}

std::string IMBusinessMngr::MyName()
{
    OrvanDataModel* model = Model();
    return model ? model->GetMyName() : std::string();
}

int64_t IMBusinessMngr::LoginTime()
{
    OrvanDataModel* model = Model();
    return model ? model->GetLoginTime() : 0;
}

// Once peers are set, their answer is final: an empty name from them does not lead to a second
// lookup in the user database.
std::string IMBusinessMngr::UserName(uint32_t uid)
{
    if (m_peers)
        return m_peers->GetUserNameFromDB(uid);
    OrvanDataModel* model = Model();
    return model ? model->GetUserDB().GetUserName(uid) : std::string();
}

// Id 0 and empty names are dropped, so a message without a sender name cannot blank a name already
// recorded.
void IMBusinessMngr::RecordUserName(uint32_t uid, const std::string& name)
{
    if (m_peers && uid != 0 && !name.empty())
        m_peers->UpdateUserName(uid, name);
}

// Name and extension go through SafeFileName before they become part of a path, because bulletin
// decoding passes in ids taken from the page text. The result is empty without a data model.
std::string IMBusinessMngr::ImagePath(const std::string& name, const std::string& ext)
{
    OrvanDataModel* model = Model();
    return model ? model->GetImageFilePath(SafeFileName::Stem(name), SafeFileName::ImageExtension(ext))
                 : std::string();
}

void IMBusinessMngr::Sleep(int64_t ms)
{
    if (m_sleeper)
        m_sleeper(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Takes ownership of data whatever the result: on false it is already deleted, so the caller must
// not use or free it after the call.
bool IMBusinessMngr::SendIM(IMData* data, int timeout_ms)
{
    // Only a positive timeout is replaced. With m_replyWaitMs at 200, a wait of 15000 becomes 200,
    // while a timeout of 0 stays 0.
    if (m_replyWaitMs > 0 && timeout_ms > 0)
        timeout_ms = m_replyWaitMs;
    if (m_sender) {
        if (m_sender(this, data, timeout_ms))
            return true;
        // A sender that returns false has not taken the data, so it is freed here to match the
        // session path below.
        delete data;
        return false;
    }
    // Not handed to a session that is down: its time-out retries would only
    // come back at once, again and again.
    IMClient* session = IMClient::Instance();
    if (!session->AcceptsRequests()) {
        delete data;
        return false;
    }
    session->Send(this, data, timeout_ms);
    return true;
}

void IMBusinessMngr::Raise(OrvanEvent* event)
{
    NotifyEvent(event);
}

void IMBusinessMngr::RaiseSendResult(const std::string& room_id, const std::string& msg_id,
                                     Orvan::ERROR_CODE error, bool show_grp_read)
{
    auto* event = new MsgSendResultEvent();
    event->room_id = room_id;
    event->msg_id = msg_id;
    event->show_grp_read = show_grp_read;
    event->SetError(error);
    Raise(event);
}

void IMBusinessMngr::RaiseUnreadCount(const std::string& room_id)
{
    // The event carries just the room id and listeners read the count from the store, so a
    // held-back announcement loses no number.
    if (!m_unreadHold.Pass(room_id))
        return;
    auto* event = new MsgUnreadCountEvent();
    event->room_id = room_id;
    Raise(event);
}

// The failed state, -1, is written before the event is raised, so a listener that reads the
// message finds it already marked. Db is used rather than DbForSend because the message may still
// be in this thread's queue. The result is reported even when there is no store.
void IMBusinessMngr::FailOwnMsg(const std::string& room_id, const std::string& msg_id,
                                Orvan::ERROR_CODE error)
{
    if (MsgDB* db = Db())
        db->SetMsgRead(msg_id, -1);
    RaiseSendResult(room_id, msg_id, error, false);
}

int IMBusinessMngr::DetailTries(const std::string& room_id)
{
    std::lock_guard<std::mutex> lock(m_triesMutex);
    auto it = m_detailTries.find(room_id);
    return it == m_detailTries.end() ? 0 : it->second;
}

// Zero erases the entry instead of storing it, and DetailTries reads a missing room as 0, so the
// map holds only rooms with a non-zero count. The lock covers one call only: reading a count and
// then setting it is not a single atomic step.
void IMBusinessMngr::SetDetailTries(const std::string& room_id, int tries)
{
    std::lock_guard<std::mutex> lock(m_triesMutex);
    if (tries == 0)
        m_detailTries.erase(room_id);
    else
        m_detailTries[room_id] = tries;
}

// The bulletin HTML.

std::string IMBusinessMngr::BulletinMsgDetail2HtmlCode(const Orvan::BulletinMsgDetail& detail)
{
    return BulletinHtmlCodec::Encode(detail);
}

// Needs an instance, unlike the encoding, because image ids are turned into local paths by
// ImagePath, which asks the data model for them.
Orvan::BulletinMsgDetail IMBusinessMngr::HtmlCode2BulletinMsgDetail(const std::string& html_code)
{
    return BulletinHtmlCodec::Decode(
        html_code, [this](const std::string& id, const std::string& ext) { return ImagePath(id, ext); });
}
