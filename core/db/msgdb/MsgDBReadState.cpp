/*
 * Records who has read what: acknowledgements of own messages, the read marks of rooms and the
 * marks of group members. SetMsgsRead queues its batch, which is then stored either by AddMsgs
 * within its transaction or by a SetMsgsRead call that gets the lock; endPendingReads wakes the
 * waiting callers. When both are needed, the database lock is taken before pendingReadsMutex,
 * never the other way round. Rooms keep their marks and unread counters in a cache as well as in
 * the table, and added messages reach the table through writeRoomStat.
 */
#include "core/db/msgdb/MsgDB.h"

#include "core/base/SQlite3Transaction.h"
#include "core/base/TextNumber.h"
#include "core/db/msgdb/MsgDB_p.h"

#include <sqlite3.h>

#include <chrono>

using MsgDBDetail::Exclusive;
using MsgDBDetail::kGroupRoomType;
using MsgDBDetail::kStoredVersion;
using MsgDBDetail::Shared;

namespace {

// How long read states wait for a message being stored to take them along,
// trying the lock again after each step.
constexpr std::chrono::milliseconds kWaitForWriter{2};
// At 100 microseconds a step, the 2 milliseconds above allow about 20 attempts.
constexpr std::chrono::microseconds kRetryLock{100};
// Own messages in sending whose row numbers are kept; past it, further ones are
// looked up by id when acknowledged.
constexpr size_t kMaxSendingRows = 4096;
// The read value of an own message on its way; FillOwnMsgReadState treats values below 0 as having
// reached nobody.
constexpr int kSending = -2;

} // namespace

int MsgDB::SetMsgRead(const std::string& msgId, int read)
{
    Exclusive guard(lock);
    // The row number is kept only for the first change after sending, and this call goes by id
    // instead.
    forgetSendingRow(msgId);
    // A recalled message (read 2) stays recalled.
    return IsOpen() ? MsgStmt::exec(connection, MsgStmt::Prepared::Cached, MsgSql::kSetMsgReadUnlessRecalled,
                                    read, msgId)
                    : 0;
}

// Returns one flag per id, in the order of msgIds, as setStoredMsgRead gives it; the flags are
// false if the commit fails or the database is closed. writerComing may be empty, in which case
// the lock is tried at once.
std::vector<bool> MsgDB::SetMsgsRead(const std::vector<std::string>& msgIds, int read,
                                     const std::function<bool()>& writerComing)
{
    if (msgIds.empty())
        return {};
    // Shared, because the thread that stores the batch may be another one and holds it through the
    // list while this call waits on it.
    auto batch = std::make_shared<ReadBatch>();
    batch->ids = msgIds;
    batch->read = read;
    batch->shown.assign(msgIds.size(), false);
    {
        const std::lock_guard<std::mutex> queue(pendingReadsMutex);
        pendingReads.push_back(batch);
    }
    // While another call has the lock, or a message is about to be stored, that
    // message takes the batch into its own transaction; otherwise this call
    // stores it once the lock is free, or at the latest after a bounded wait.
    const auto deadline = std::chrono::steady_clock::now() + kWaitForWriter;
    for (;;) {
        if (!writerComing || !writerComing()) {
            Exclusive guard(lock, std::try_to_lock);
            if (guard.owns_lock()) {
                // Another thread may have stored the batch already. It kept the lock until
                // endPendingReads was done, so the flags are final by now, and an empty list makes
                // this call return without a transaction.
                storeWaitingReads();
                return batch->shown;
            }
        }
        std::unique_lock<std::mutex> queue(pendingReadsMutex);
        // Waiting releases the mutex, so the storing thread can set stored. The call ends as soon
        // as that happens, or tries the lock again after the step.
        if (pendingReadsStored.wait_for(queue, kRetryLock, [&] { return batch->stored; }))
            return batch->shown;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    // The wait is over, so this blocks for the lock even if writerComing still reports a message.
    Exclusive guard(lock);
    storeWaitingReads();
    return batch->shown;
}

// Needs the exclusive lock. It stores the batches of all waiting callers, not only the one whose
// call got the lock.
void MsgDB::storeWaitingReads()
{
    if (!IsOpen()) {
        ReadBatches dropped;
        {
            const std::lock_guard<std::mutex> queue(pendingReadsMutex);
            dropped.swap(pendingReads);
        }
        // Batches that cannot be stored still have to be ended; their callers then return at once
        // with false flags.
        endPendingReads(dropped, false);
        return;
    }
    {
        // Checked first so that no transaction is opened for nothing. Batches queued after the
        // check are simply taken along by storePendingReads.
        const std::lock_guard<std::mutex> queue(pendingReadsMutex);
        if (pendingReads.empty())
            return;
    }
    SQlite3Transaction transaction(&connection);
    const ReadBatches batches = storePendingReads();
    // The commit runs before the callers are woken, and its result decides whether their flags
    // stand.
    endPendingReads(batches, transaction.commit() == 0);
}

// Runs inside the caller's transaction. The caller must pass the result to endPendingReads after
// the commit, or the waiting threads are not told that their batches were handled.
MsgDB::ReadBatches MsgDB::storePendingReads()
{
    ReadBatches batches;
    {
        const std::lock_guard<std::mutex> queue(pendingReadsMutex);
        // Swapping keeps the mutex for a moment only, so other threads can queue further batches
        // while these are written.
        batches.swap(pendingReads);
    }
    for (const std::shared_ptr<ReadBatch>& batch : batches) {
        // The flags are written without the mutex; waiting callers read them only after stored is
        // set or once they hold the database lock.
        for (size_t i = 0; i < batch->ids.size(); ++i)
            batch->shown[i] = setStoredMsgRead(batch->ids[i], batch->read);
    }
    return batches;
}

// Applies only to own messages in sending, and must be called right after the insert, before
// another one on the connection changes the last row number.
void MsgDB::rememberSendingRow(const Orvan::RoomMsg& msg)
{
    if (msg.from_uid != 0 || msg.read != kSending)
        return;
    // A second insert under the same id sets the number to 0, which makes setStoredMsgRead go by
    // id and so reach every row found for it. With 4096 entries already kept, a new one makes 4097
    // and is taken out again.
    const auto [known, added] = sendingRows.emplace(msg.id, 0);
    if (!added)
        known->second = 0;
    else if (sendingRows.size() > kMaxSendingRows)
        sendingRows.erase(known);
    else
        known->second = sqlite3_last_insert_rowid(connection.handle());
}

void MsgDB::forgetSendingRow(const std::string& msgId)
{
    sendingRows.erase(msgId);
}

// Returns whether the message's version is at least kStoredVersion. The quick way by row number
// passes that version to the statement, so a changed row means true.
bool MsgDB::setStoredMsgRead(const std::string& msgId, int read)
{
    const auto sending = sendingRows.find(msgId);
    if (sending != sendingRows.end()) {
        // Copied out because erasing makes the iterator invalid. The entry serves one
        // acknowledgement, whether or not the update below succeeds.
        const int64_t rowid = sending->second;
        sendingRows.erase(sending);
        // Otherwise (deleted, changed by another program, restored, no longer
        // sending) it is looked up by id below.
        if (rowid != 0 && MsgStmt::exec(connection, MsgStmt::Prepared::Cached, MsgSql::kSetSendingMsgRead,
                                        read, rowid, msgId, kStoredVersion) > 0)
            return true;
    }
    struct Row {
        int64_t rowid;
        int64_t version;
        int64_t read;
    };
    // The rows are collected before they are changed, so no update runs while the query on the
    // same table is still being stepped.
    std::vector<Row> rows;
    MsgStmt::forEachRow(
        connection, MsgStmt::Prepared::Cached, MsgSql::kMsgRowsOfId,
        [&](const SQlite3Row& row) { rows.push_back({row.get_int64(0), row.get_int64(1), row.get_int64(2)}); },
        msgId);
    // A recalled message (read 2) stays recalled; an unchanged row is not rewritten.
    for (const Row& row : rows) {
        // With read 1 asked for, a row at 0 is updated while rows at 1 or 2 are passed over.
        if (row.read != 2 && row.read != read)
            MsgStmt::exec(connection, MsgStmt::Prepared::Cached, MsgSql::kSetMsgReadAtRow, read, row.rowid);
    }
    // The first row found decides for the id; an id without a row gives false.
    return !rows.empty() && rows.front().version >= kStoredVersion;
}

void MsgDB::endPendingReads(const ReadBatches& batches, bool committed)
{
    if (batches.empty())
        return;
    {
        const std::lock_guard<std::mutex> queue(pendingReadsMutex);
        for (const std::shared_ptr<ReadBatch>& batch : batches) {
            if (!committed)
                batch->shown.assign(batch->ids.size(), false);
            // Set under the mutex and after the flags, so a caller that sees stored also sees
            // their final values.
            batch->stored = true;
        }
    }
    // Everyone is woken, since several callers may each wait for a batch of their own; the mutex
    // is free again by then.
    pendingReadsStored.notify_all();
}

// Returns how many messages became read, offline ones included. A room outside the cache or an
// unknown message changes nothing.
int MsgDB::SetRoomRecvedRead(const std::string& id, const std::string& msgId)
{
    Exclusive guard(lock);
    RoomCacheEntry* entry = IsOpen() ? cached(id) : nullptr;
    if (!entry)
        return 0;
    const int64_t time = MsgStmt::queryInt64(connection, MsgSql::kMsgTime, msgId);
    if (time == 0)
        return 0;
    // The old mark is kept because the update below runs from it up to the new time. With a mark
    // of 1000 and a message of 3000 it gets 1000 and 3000, though the entry already says 3000.
    const int64_t mark = entry->last_recved_read;
    if (time > entry->last_recved_read) {
        entry->last_recved_read = time;
        MsgStmt::exec(connection, MsgSql::kSetLastRecvedRead, time, id);
    }
    // Offline unreads have no rows to update, so they are added by hand: 4 of them and 6 changed
    // rows return 10.
    int count = entry->offline_unread_count;
    entry->offline_unread_count = 0;
    count += MsgStmt::exec(connection, MsgSql::kReadReceivedUpTo, id, mark, time);
    entry->unread_count = 0;
    MsgStmt::exec(connection, MsgSql::kSetUnreadCount, 0, id);
    return count;
}

int MsgDB::SetRoomReadBySync(const std::string& id, const std::string& msgId, int64_t syncTime,
                             bool keepOffline)
{
    Exclusive guard(lock);
    RoomCacheEntry* entry = IsOpen() ? cached(id) : nullptr;
    if (!entry)
        return 0;
    int64_t time = MsgStmt::queryInt64(connection, MsgSql::kMsgTime, msgId);
    // When the message is not in this database, the time of the sync stands in for its own.
    if (time == 0)
        time = syncTime;
    MsgStmt::exec(connection, MsgSql::kSetSyncTime, time, id);
    const int64_t mark = entry->last_recved_read;
    if (time > entry->last_recved_read) {
        entry->last_recved_read = time;
        MsgStmt::exec(connection, MsgSql::kSetLastRecvedRead, time, id);
    }
    int count = MsgStmt::exec(connection, MsgSql::kReadReceivedUpTo, id, mark, time);
    // Only the changed rows are subtracted, so later messages stay unread: 5 unread with 3 changed
    // leaves 2. SetRoomRecvedRead sets the counter to 0 instead.
    entry->unread_count -= count;
    MsgStmt::exec(connection, MsgSql::kSetUnreadCount, entry->unread_count, id);
    // With keepOffline the offline unreads stay and are left out of the returned count.
    if (!keepOffline) {
        count += entry->offline_unread_count;
        entry->offline_unread_count = 0;
    }
    return count;
}

int MsgDB::SetMyMsgsReadByPeer(const std::string& id, const std::string& msgId)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return 0;
    const int64_t time = MsgStmt::queryInt64(connection, MsgSql::kMsgTime, msgId);
    return time == 0 ? 0 : MsgStmt::exec(connection, MsgSql::kOwnReadByPeer, id, time);
}

bool MsgDB::SetRoomUserLatestRead(const std::string& id, const IdMap& reads)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return false;
    bool changed = false;
    for (const auto& [jid, msgId] : reads) {
        const int64_t time = MsgStmt::queryInt64(connection, MsgSql::kMsgTime, msgId);
        const uint32_t uid = TextNumber::ToUInt32(jid);
        // A member's mark only moves forward. A message not found has time 0, which does not pass
        // a mark of 0 or more, and a uid without a member row changes nothing.
        if (GetRoomUserLatestRead(id, uid) < time &&
            MsgStmt::exec(connection, MsgSql::kSetMemberLatestRead, time, id, uid) > 0)
            changed = true;
    }
    return changed;
}

int MsgDB::SetMyLatestRead(const std::string& id, uint32_t ownUid)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return 0;
    const int64_t newest = MsgStmt::queryInt64(connection, MsgSql::kOwnLastTime, id);
    // A mark already at or past the newest own message is left alone, which saves a write.
    if (GetRoomUserLatestRead(id, ownUid) >= newest)
        return 0;
    return MsgStmt::exec(connection, MsgSql::kSetMemberLatestRead, newest, id, ownUid);
}

void MsgDB::GetMyMsgsReadState(const std::string& id, Orvan::MsgReadStateMap& states)
{
    Shared guard(lock);
    if (!IsOpen())
        return;
    const std::string own = ownUidText();
    // The ids are gathered first, so the query per message does not run inside this one.
    std::vector<std::string> ids;
    MsgStmt::forEachRow(
        connection, MsgSql::kOwnMsgIds, [&](const SQlite3Row& row) { ids.push_back(row.get_text(0)); }, id);
    for (const std::string& msgId : ids) {
        // Creates the entry even if no other member turns up, so each own message appears in
        // states. Entries already in the map are kept.
        std::map<uint32_t, bool>& members = states[msgId];
        MsgStmt::forEachRow(
            connection, MsgSql::kOwnMsgMemberReads,
            [&](const SQlite3Row& row) { members[row.get_uint(1)] = row.get_int64(2) >= row.get_int64(0); },
            msgId, own);
    }
}

// Adds to reports, for each sender with something new, the id of that sender's newest message and
// records it, so that the next call does not report it again.
void MsgDB::UpdateLatestReadOthers(const std::string& id, IdMap& reports)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return;
    const RoomCacheEntry* entry = cached(id);
    const int64_t mark = entry ? entry->last_recved_read : 0;
    struct Newest {
        uint32_t uid;
        std::string msgId;
        int64_t time;
    };
    std::vector<Newest> newest;
    MsgStmt::forEachRow(
        connection, MsgSql::kNewestPerSender,
        [&](const SQlite3Row& row) {
            newest.push_back({row.get_uint(0), row.get_text(1), row.get_int64(2)});
        },
        id, mark);
    const auto at = ownJid.find('@');
    // The own jid's part from the @ on is reused: with number@host, sender 42 is reported as
    // 42@host. Without an @ the bare number is used.
    const std::string domain = at == std::string::npos ? std::string() : ownJid.substr(at);
    for (const Newest& sender : newest) {
        bool member = false;
        int64_t reported = 0;
        MsgStmt::firstRow(
            connection, MsgSql::kLatestReadOthers,
            [&](const SQlite3Row& row) {
                member = true;
                reported = row.get_int64(0);
            },
            id, sender.uid);
        // Senders who are no longer members are passed over, as are those already reported: a
        // recorded 3000 covers a newest message of 3000.
        if (!member || reported >= sender.time)
            continue;
        reports[std::to_string(sender.uid) + domain] = sender.msgId;
        MsgStmt::exec(connection, MsgSql::kSetLatestReadOthers, sender.time, id, sender.uid);
    }
}

// Repairs the cached times after a message is removed. The queries look for what remains, so the
// row has to be deleted before this is called.
void MsgDB::UpdateRoomStat(const Orvan::RoomMsg& removed, bool newerThanLogin)
{
    Exclusive guard(lock);
    RoomCacheEntry* entry = IsOpen() ? cached(removed.room_id) : nullptr;
    if (!entry)
        return;
    const std::string& id = removed.room_id;
    if (newerThanLogin)
        --entry->load_limit;
    if (entry->last_time == removed.time) {
        const int64_t last = MsgStmt::queryInt64(connection, MsgSql::kRoomLastTime, id);
        // A room left without messages yields 0 and keeps its old last time.
        if (last != 0) {
            entry->last_time = last;
            MsgStmt::exec(connection, MsgSql::kSetStatLastTime, last, id);
        }
    }
    if (entry->recv_last_time == removed.time) {
        // The time comes first, as the id is then looked up by it.
        entry->recv_last_time = MsgStmt::queryInt64(connection, MsgSql::kRoomRecvLastTime, id);
        entry->recv_last_id =
            MsgStmt::queryText(connection, MsgSql::kRoomRecvIdAtTime, id, entry->recv_last_time);
        MsgStmt::exec(connection, MsgSql::kSetStatRecvLastTime, entry->recv_last_time, id);
        MsgStmt::exec(connection, MsgSql::kSetStatRecvLastId, entry->recv_last_id, id);
    }
    if (entry->last_recved_read == removed.time) {
        entry->last_recved_read = MsgStmt::queryInt64(connection, MsgSql::kRoomLastRecvedRead, id);
        MsgStmt::exec(connection, MsgSql::kSetLastRecvedRead, entry->last_recved_read, id);
    }
}

// For callers that already hold the lock; GetRoomType takes it itself.
int MsgDB::ReadRoomType(const std::string& id)
{
    return IsOpen() ? static_cast<int>(
                          MsgStmt::queryInt64(connection, MsgStmt::Prepared::Cached, MsgSql::kRoomType, id))
                    : 0;
}

void MsgDB::UpdateRoomStatAtAdd(const Orvan::RoomMsg& msg)
{
    if (!IsOpen())
        return;
    RoomCacheEntry& entry = roomCache[msg.room_id];
    ++entry.load_limit;
    // A late message does not turn the time back: 4000 after 5000 leaves 5000. At equal times the
    // one added later wins, which below decides whose id is kept.
    if (msg.time >= entry.last_time)
        entry.last_time = msg.time;
    if (msg.from_uid != 0) {
        if (msg.time >= entry.recv_last_time) {
            entry.recv_last_time = msg.time;
            entry.recv_last_id = msg.id;
        }
        if (msg.read == 0)
            ++entry.unread_count;
    }
}

void MsgDB::writeRoomStat(const std::string& id)
{
    const RoomCacheEntry& entry = roomCache[id];
    MsgStmt::exec(connection, MsgStmt::Prepared::Cached, MsgSql::kStatAtAdd, entry.last_time,
                  entry.recv_last_time, entry.recv_last_id, entry.unread_count, id);
}

MsgDB::MemberReads MsgDB::groupMemberReads(const std::string& id)
{
    MemberReads reads;
    // Other kinds of room give an empty list, so FillOwnMsgReadState adds no members to their
    // messages.
    if (ReadRoomType(id) != kGroupRoomType)
        return reads;
    MsgStmt::forEachRow(
        connection, MsgStmt::Prepared::Cached, MsgSql::kOtherMemberReads,
        [&](const SQlite3Row& row) { reads.emplace_back(row.get_uint(0), row.get_int64(1)); }, id,
        ownUidText());
    return reads;
}

void MsgDB::FillOwnMsgReadState(Orvan::RoomMsg& msg, const MemberReads& reads)
{
    // A message still sending or failed has reached nobody.
    if (msg.from_uid != 0 || msg.read < 0)
        return;
    // A mark equal to the message's time counts as read: for a message of 2000, a mark of 2000
    // gives true and 1999 false.
    for (const auto& [uid, latestRead] : reads)
        msg.member_read[uid] = latestRead >= msg.time;
}

int64_t MsgDB::GetRoomUserLatestRead(const std::string& id, uint32_t uid)
{
    return IsOpen() ? MsgStmt::queryInt64(connection, MsgSql::kMemberLatestRead, id, uid) : 0;
}
