// Offline messages: the list after login, page-wise details, confirmations and
// read positions reported by the account's other devices.
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperTime.h"
#include "core/base/LogWriter.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/IMDataFactory.h"
#include "core/im/IMDataMsg.h"
#include "core/im/IMJid.h"
#include "core/im/IMOfflineRecords.h"
#include "core/messaging/IMSendWait_p.h"

#include <memory>

namespace {

// Replays messages that arrived while the account was offline and confirms them to the server
// batch by batch. The list after login sets each room's counts and brings a first batch;
// RequestOfflineMsgs then fetches further details for a room. Both kinds of answer run through
// HandleOfflineMsgs, which passes each message to the normal handlers and confirms the batch if
// nothing failed to be stored. The acknowledgement records how far back the room is confirmed and,
// after a detail batch, asks for the next while the local count is above zero. Read positions from
// other devices arrive separately and only move the stored state.
const char kOthers[] = "others";

} // namespace

void IMBusinessMngr::RequestOfflineMsgs(const std::string& room_id)
{
    MsgDB* db = Db();
    // The local count decides whether to ask at all, which is what ends the chain of requests
    // started from HandleOfflineAck.
    if (!db || db->GetRoomOfflineMsgCount(room_id) < 1)
        return;
    auto* data = new IMOfflineDetailData();
    data->requestType = MessageTypeOfJid(room_id);
    data->requestConversation = room_id;
    SendIM(data, kWaitMs);
}

// Returns whether the subtype was known, not whether handling it succeeded: an answer with an
// error code still gives true.
bool IMBusinessMngr::HandleOfflineData(IMDataOffline* data)
{
    if (!data) {
        LogWriter::WriteError("HandleOfflineData, data is null.(dynamic_cast failed)");
        return false;
    }
    switch (data->subType) {
    case 0:
        HandleOfflineList(data);
        return true;
    case 1:
        HandleOfflineDetail(data);
        return true;
    case 2:
        HandleOfflineUpdate(data);
        return true;
    case 3:
        HandleOfflineAck(data);
        return true;
    default:
        return false;
    }
}

void IMBusinessMngr::HandleOfflineList(IMDataOffline* data)
{
    auto* list = dynamic_cast<IMOfflineListData*>(data);
    MsgDB* db = Db();
    if (!list || list->errorCode != 0 || !db)
        return;
    for (IMData::offline_t& summary : list->conversations) {
        // The "others" group is no room, so it gets no count and no announcement. Its messages are
        // replayed all the same.
        if (summary.type != kOthers) {
            db->SetRoomOfflineInfo(summary.conversation, Str2RoomType(summary.type, summary.conversation),
                                   summary.count, summary.unread);
            RaiseUnreadCount(summary.conversation);
            LogWriter::WriteInfor(summary.conversation +
                                  " offline unread count: " + std::to_string(summary.unread));
        }
        HandleOfflineMsgs(summary, false);
    }
}

void IMBusinessMngr::HandleOfflineDetail(IMDataOffline* data)
{
    auto* detail = dynamic_cast<IMOfflineDetailData*>(data);
    if (!detail)
        return;
    // Runs before the error check, so messages that came with the answer are handled even if it
    // carries an error code.
    HandleOfflineMsgs(detail->answer, true);
    if (detail->errorCode != 0) {
        LogWriter::WriteError("Get Offline Detail Error: " + std::to_string(detail->errorCode) + ", " +
                              detail->errorText);
        return;
    }
    MsgDB* db = Db();
    const std::string& room = detail->requestConversation;
    const int local = db ? db->GetRoomOfflineMsgCount(room) : 0;
    // If the local count says 3 while the server has 0, each acknowledgement would ask again for
    // messages that do not exist. Clearing the count breaks that loop.
    if (local > 0 && detail->answer.count == 0) {
        LogWriter::WriteError(
            "Local Offline Count is: " + std::to_string(local) +
            ", when IM Server return 0 offline msgs. Reset local offline count to stop nonsense "
            "requesting next offline msgs.");
        db->ClearRoomOfflineMsgCount(room);
    }
}

void IMBusinessMngr::HandleOfflineMsgs(IMData::offline_t& summary, bool detail)
{
    // A room's count is read by the listeners at each announcement: a batch
    // of thousands announces it at its first change and with the batch's last.
    struct HeldCounts {
        IMBusinessMngr* mngr;
        // Runs on every way out of the method. End() closes the hold and yields the rooms still to
        // be announced, so each gets its final count after the whole batch.
        ~HeldCounts()
        {
            for (const std::string& room : mngr->m_unreadHold.End())
                mngr->RaiseUnreadCount(room);
        }
    } held{this};
    m_unreadHold.Begin();
    int32_t echo_count = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    // Remembered so that a rise during this batch can be told from failures in earlier ones.
    const uint64_t unstored = m_unstored;
    // Stanzas come newest first; the oldest is handled first.
    for (auto it = summary.messages.rbegin(); it != summary.messages.rend(); ++it) {
        CppStanza* stanza = it->get();
        if (!stanza)
            continue;
        uint64_t stamp = 0;
        ParseTimestamp(stanza, stamp);
        // The first round gives the oldest time and the last round the newest. Stamps of 300, 200
        // and 100 in the list are handled as 100, 200, 300, so start is 100 and end is 300.
        if (it == summary.messages.rbegin())
            start = stamp;
        end = stamp;
        std::unique_ptr<IMData> item(CreateIMDataFromMessage(stanza));
        if (!item) {
            // A message of unknown type or with bad content is logged and skipped. Its time is
            // already part of the range, so one unreadable message does not hold up the
            // confirmation of the rest.
            LogWriter::WriteError("Invalid type message: " + stanza->ToText());
            continue;
        }
        if (!item->ParseStanza(stanza)) {
            LogWriter::WriteError("Parse message failed: " + item->id);
            continue;
        }
        // Must be set before the hand-over, as the handlers can only see from this flag that the
        // message is not live.
        item->offline = true;
        // The handlers only borrow the record; it stays owned by item and is read again just
        // below.
        IMClient::Instance()->HandleIMData(item.get());
        auto* msg = dynamic_cast<IMDataMsg*>(item.get());
        if (msg && msg->echo)
            ++echo_count;
    }
    if (m_unstored != unstored) {
        // Not confirmed: the store offers the batch again at a later sign-in.
        LogWriter::WriteError("Offline batch of " + summary.conversation + " not confirmed, " +
                              std::to_string(m_unstored - unstored) + " of its messages not stored");
    } else if (!summary.messages.empty()) {
        if (summary.type == kOthers) {
            // The "others" group has no single conversation, so it is confirmed by type alone,
            // with no time range or echo count.
            SendOfflineConfirm(summary.type, std::string(), 0, 0, 0, detail);
        } else {
            MsgDB* db = Db();
            int64_t mark = 0;
            // Detail batches reach further back each time, so a new one must start before the last
            // confirmed start. With a mark of 500, a batch starting at 200 is confirmed, while one
            // starting at 500 is a repeat and is only logged. A batch from the login list begins a
            // new run and resets the mark to 0, which means no limit.
            if (db && detail)
                mark = db->GetRoomOfflineMark(summary.conversation);
            else if (db)
                db->SetRoomOfflineMark(summary.conversation, 0);
            if (mark != 0 && static_cast<int64_t>(start) >= mark)
                LogWriter::WriteWarning(
                    "Repeat offack. starttime: " + OHelper::FormatTimeMs(static_cast<int64_t>(start), true) +
                    ", last offack starttime: " + OHelper::FormatTimeMs(mark, true));
            else
                SendOfflineConfirm(summary.type, summary.conversation, start, end, echo_count, detail);
        }
    }
    // Cleared last, because the confirmation above depends on whether the batch had messages.
    summary.messages.clear();
}

// The record carries the complete range and its origin, since HandleOfflineAck reads them back to
// set the mark, ask for the next batch or send the confirmation again.
void IMBusinessMngr::SendOfflineConfirm(const std::string& type, const std::string& conversation,
                                        uint64_t start, uint64_t end, int32_t echo_count, bool detail)
{
    auto* confirm = new IMOfflineConfirmData();
    confirm->conversationType = type;
    confirm->conversation = conversation;
    confirm->startTime = start;
    confirm->endTime = end;
    confirm->echoCount = echo_count;
    confirm->fromDetail = detail;
    SendIM(confirm, kWaitMs);
}

void IMBusinessMngr::HandleOfflineAck(IMDataOffline* data)
{
    auto* confirm = dynamic_cast<IMOfflineConfirmData*>(data);
    if (!confirm)
        return;
    if (confirm->errorCode == 0) {
        // Without an error only a real "ack" counts; anything else must not move the mark.
        if (confirm->type != "ack")
            return;
        MsgDB* db = Db();
        if (!db)
            return;
        // The mark is stored before the next request goes out, so the next batch is compared with
        // this one.
        db->SetRoomOfflineMark(confirm->conversation, static_cast<int64_t>(confirm->startTime));
        if (confirm->fromDetail && db->GetRoomOfflineMsgCount(confirm->conversation) > 0)
            RequestOfflineMsgs(confirm->conversation);
        return;
    }
    // After a timeout the same range is confirmed again. Other errors end here with the mark
    // unchanged.
    if (ImErr2OrvanErr(confirm->errorCode) == Orvan::IM_SERVER_TIMEOUT)
        SendOfflineConfirm(confirm->conversationType, confirm->conversation, confirm->startTime,
                           confirm->endTime, confirm->echoCount, false);
}

void IMBusinessMngr::HandleOfflineUpdate(IMDataOffline* data)
{
    auto* update = dynamic_cast<IMOfflineUpdateData*>(data);
    MsgDB* db = Db();
    if (!update || update->errorCode != 0 || !db)
        return;
    // Another device may have read a conversation this one has never stored, so the room is
    // created first to have something to hold the read position.
    if (!db->IsRoomExist(update->conversation)) {
        Orvan::RoomInfo room;
        room.id = update->conversation;
        room.type = Str2RoomType(update->conversationType, update->conversation);
        db->SaveRoom(room);
    }
    db->SetRoomReadBySync(update->conversation, update->messageId, static_cast<int64_t>(update->timestamp),
                          update->offline);
    // Follows the database update, so that the announced count already reflects what was read
    // elsewhere.
    RaiseUnreadCount(update->conversation);
}
